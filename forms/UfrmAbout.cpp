/*
 * Builds the about dialog in code: a styled frame with a painted program picture and three
 * plain-text labels, plus an OK button that accepts the dialog. The constructor places every
 * widget at fixed pixel spots, then runs FormCreate through tockel::guarded. FormCreate appends
 * GetVersionText() to the Version label and loads the skin named in the settings. programPicture
 * is static and paints its own icon, so no image file is read.
 */
#include "forms/UfrmAbout.h"

#include "forms/FormSkin.h"

#include "app/TheGlobal.h"
#include "platform/StandardErrorBox.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace {

// Plain-text format shows markup-like characters literally, and adjustSize sizes the label to its
// text at the given spot.
QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    l->move(left, top);
    l->adjustSize();
    return l;
}

} // namespace

TAboutBox::TAboutBox(QWidget *parent)
    : TSkinnedForm(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setCenteredOnScreen(true);
    setClientSize(298, 213);
    QWidget *client = clientArea();

    bsSkinPanel1 = new QFrame(client);
    bsSkinPanel1->setObjectName(QStringLiteral("bsSkinPanel1"));
    bsSkinPanel1->setFrameShape(QFrame::StyledPanel);
    bsSkinPanel1->setGeometry(16, 8, 273, 150);

    ProgramIcon = new QLabel(bsSkinPanel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 65, 57);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(QPixmap::fromImage(programPicture()));

    ProductName = label(bsSkinPanel1, "ProductName", QStringLiteral("Tockel"), 78, 12);
    Version = label(bsSkinPanel1, "Version", QStringLiteral("Version"), 80, 36);
    Notice = label(bsSkinPanel1, "Notice",
        QStringLiteral("Reminders on time, and a new desktop\n"
                       "picture now and then.\n"
                       "Free software: use it, share it."),
        8, 80);

    bsSkinButton1 = new QPushButton(QStringLiteral("&OK"), client);
    bsSkinButton1->setObjectName(QStringLiteral("bsSkinButton1"));
    bsSkinButton1->setGeometry(112, 176, 75, 25);
    bsSkinButton1->setDefault(true);
    connect(bsSkinButton1, &QPushButton::clicked, this,
        [this] { tockel::guarded([this] { bsSkinButton1Click(); }); });

    tockel::guarded([this] { FormCreate(); });
}

void TAboutBox::FormCreate()
{
    // adjustSize is needed again because the label was sized for its shorter starting text.
    Version->setText(Version->text() + GetVersionText());
    Version->adjustSize();
    loadSkin(skinFileFromSettings());
}

void TAboutBox::bsSkinButton1Click()
{
    accept();
}

QImage TAboutBox::programPicture()
{
    // The sixteen colours of the classic palette: a calendar page with a clock in front.
    static const QRgb colors[16] = { 0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080,
        0xff800080, 0xff008080, 0xffc0c0c0, 0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
        0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff };
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        // The page, its red binding and the rings.
        p.fillRect(3, 5, 22, 22, QColor(colors[15]));
        p.setPen(QColor(colors[0]));
        p.drawRect(3, 5, 21, 21);
        p.fillRect(4, 6, 20, 5, QColor(colors[9]));
        p.fillRect(7, 3, 2, 5, QColor(colors[8]));
        p.fillRect(18, 3, 2, 5, QColor(colors[8]));
        // Dates on the page.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column)
                p.fillRect(6 + column * 4, 13 + row * 4, 2, 2, QColor(colors[4]));
        }
        // The clock.
        p.setBrush(QColor(colors[11]));
        p.setPen(QColor(colors[0]));
        // The 15 x 15 circle spans 15 to 30, overlapping the page's lower right corner, which ends
        // at 25, 27.
        p.drawEllipse(15, 15, 15, 15);
        p.setPen(QColor(colors[1]));
        p.drawLine(22, 22, 22, 17);
        p.drawLine(22, 22, 26, 22);
    }
    // Keep it to the sixteen colours (and transparency), as an icon of that kind would be.
    QList<QRgb> table(std::begin(colors), std::end(colors));
    table.append(qRgba(0, 0, 0, 0));
    // Threshold dither maps each pixel to the nearest table entry without spreading error, and the
    // result returns as ARGB32 holding only those colours.
    return picture.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither)
        .convertToFormat(QImage::Format_ARGB32);
}
