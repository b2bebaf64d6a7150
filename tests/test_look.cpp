// Every window under every shipped skin, as it is drawn: each text and glyph shows whole and reads
// on what it is drawn on. The colours are taken from the rendered window, so a control that draws
// with colours of its own (or none of the skin's) is caught as well as a skin whose colours clash.
#include "core/Data.h"
#include "forms/UfrmAbout.h"
#include "forms/UfrmAddNew.h"
#include "forms/UfrmOptions.h"
#include "forms/UfrmReminderReview.h"
#include "forms/Unit1.h"
#include "forms/data/DBGrid.h"
#include "skin/SkinData.h"
#include "skin/SkinMessage.h"
#include "skin/SkinNames.h"
#include "tests/support/Fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>

using namespace tockel::test;

namespace {

// The least contrast ratio between a text's colour and its background, as drawn. The skins'
// colours themselves are held to 4.5 (the WCAG level for ordinary text) by the skin test; the
// strokes of a small antialiased glyph may cover no pixel fully, so the ink measured here can fall
// a little short of its colour.
constexpr double MinimumContrast = 4.3;

double luminance(const QColor &c)
{
    const auto channel
        = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What an area of the rendered window shows: its commonest colour is the background, and the
// colour that stands out most from it is the text (the fully covered pixels of its strokes).
struct Sample
{
    QColor back;
    QColor ink;
    double ratio = 1;
};

// With backFromEdge the background is taken from the area's outermost pixels: a picture that
// fills most of a button stands out from the button's face, not from itself.
Sample sample(const QImage &image, const QRect &area, bool backFromEdge = false)
{
    const QRect r = area.intersected(image.rect());
    QHash<QRgb, int> counts;
    QHash<QRgb, int> edge;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb pixel = image.pixel(x, y) | 0xff000000u;
            ++counts[pixel];
            if (y == r.top() || y == r.bottom() || x == r.left() || x == r.right())
                ++edge[pixel];
        }
    }
    Sample s;
    if (backFromEdge) {
        // The edge may run across a gradient: its middle colour by brightness.
        QList<QRgb> ring;
        for (auto it = edge.cbegin(); it != edge.cend(); ++it)
            ring.append(QList<QRgb>(it.value(), it.key()));
        std::sort(ring.begin(), ring.end(), [](QRgb a, QRgb b) {
            return luminance(QColor::fromRgb(a)) < luminance(QColor::fromRgb(b));
        });
        if (!ring.isEmpty())
            s.back = QColor::fromRgb(ring.at(ring.size() / 2));
    } else {
        int most = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > most) {
                most = it.value();
                s.back = QColor::fromRgb(it.key());
            }
        }
    }
    s.ink = s.back;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = contrast(QColor::fromRgb(it.key()), s.back);
        if (ratio > s.ratio) {
            s.ratio = ratio;
            s.ink = QColor::fromRgb(it.key());
        }
    }
    return s;
}

QString plainText(QString text)
{
    // A mnemonic's ampersand is not drawn.
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

// Walks the visible controls of one rendered window and notes every text or glyph that is cut
// or does not read.
class LookCheck
{
public:
    LookCheck(QWidget *window, const QString &where)
        : m_window(window)
        , m_where(where)
    {
        m_image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QStringList problems;

    void run()
    {
        for (QWidget *w : m_window->findChildren<QWidget *>()) {
            if (w->isVisibleTo(m_window) && w->isEnabled())
                checkWidget(w);
        }
    }

private:
    QRect inWindow(QWidget *w, const QRect &r) const
    {
        return QRect(w->mapTo(m_window, r.topLeft()), r.size());
    }

    QString name(QWidget *w, const QString &detail = {}) const
    {
        QString n = m_where + QLatin1Char(' ')
            + (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName());
        return detail.isEmpty() ? n : n + QStringLiteral(" \"") + detail + QLatin1Char('"');
    }

    void readable(QWidget *w, const QRect &local, const QString &what, bool backFromEdge = false)
    {
        const QRect area = inWindow(w, local);
        if (area.width() < 2 || area.height() < 2) {
            problems << name(w, what) + QStringLiteral(": no room to draw");
            return;
        }
        const Sample s = sample(m_image, area, backFromEdge);
        if (s.ratio < MinimumContrast)
            problems << name(w, what)
                    + QStringLiteral(": %1 on %2, contrast %3")
                          .arg(s.ink.name(), s.back.name())
                          .arg(s.ratio, 0, 'f', 2);
    }

    void whole(QWidget *w, bool fits, const QString &what, int need, int have)
    {
        if (!fits)
            problems << name(w, what)
                    + QStringLiteral(": cut, needs %1 has %2").arg(need).arg(have);
    }

    void checkWidget(QWidget *w)
    {
        if (auto *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty())
                return;
            const QString text = plainText(label->text());
            if (label->wordWrap()) {
                const int need = label->heightForWidth(label->width());
                whole(w, need <= label->height(), text, need, label->height());
            } else {
                const int need = label->sizeHint().width();
                whole(w, need <= label->width(), text, need, label->width());
            }
            readable(w, label->contentsRect(), text);
        } else if (auto *radio = qobject_cast<QRadioButton *>(w)) {
            checkIndicatorButton(radio, QStyle::SE_RadioButtonContents);
        } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
            checkIndicatorButton(check, QStyle::SE_CheckBoxContents);
        } else if (auto *push = qobject_cast<QPushButton *>(w)) {
            const QString text = plainText(push->text());
            const int need = push->fontMetrics().horizontalAdvance(text) + 8;
            whole(w, need <= push->width(), text, need, push->width());
            readable(w, push->rect().adjusted(4, 4, -4, -4), text);
        } else if (auto *tool = qobject_cast<QToolButton *>(w)) {
            checkToolButton(tool);
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            checkGroupBox(group);
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            if (!edit->displayText().trimmed().isEmpty())
                readable(w, edit->rect().adjusted(3, 3, -3, -3), edit->displayText());
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            if (!combo->currentText().isEmpty())
                readable(w, combo->rect().adjusted(3, 3, -3, -3), combo->currentText());
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w)) {
            if (!memo->toPlainText().isEmpty()) {
                QWidget *view = memo->viewport();
                const QRect firstLine(0, 0, view->width(), memo->fontMetrics().height() + 4);
                readable(view, firstLine, memo->toPlainText().section(QLatin1Char('\n'), 0, 0));
            }
        } else if (auto *tabs = qobject_cast<QTabBar *>(w)) {
            checkTabBar(tabs);
        } else if (auto *header = qobject_cast<QHeaderView *>(w)) {
            checkHeader(header);
        } else if (auto *grid = qobject_cast<QTableView *>(w)) {
            checkGrid(grid);
        }
    }

    void checkIndicatorButton(QAbstractButton *button, QStyle::SubElement contents)
    {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect text = button->style()->subElementRect(contents, &option, button);
        const QString shown = plainText(button->text());
        const int need = button->sizeHint().width();
        whole(button, need <= button->width(), shown, need, button->width());
        readable(button, text, shown);
    }

    void checkToolButton(QToolButton *tool)
    {
        if (tool->text().isEmpty() && tool->icon().isNull())
            return;
        const QString what = tool->text().isEmpty() ? QStringLiteral("glyph") : tool->text();
        // The small buttons inside an edit carry their picture without a frame.
        const bool framed
            = !tool->parentWidget() || !qobject_cast<QLineEdit *>(tool->parentWidget());
        if (framed) {
            const QSize need = tool->sizeHint();
            whole(tool, need.width() <= tool->width() && need.height() <= tool->height(), what,
                need.width(), tool->width());
        }
        // The caption bar's buttons are drawn flat on the caption: their edge is the caption.
        const bool flat = tool->parentWidget()
            && tool->parentWidget()->objectName() == QLatin1String("bsCaptionBar");
        const int inset = framed && !flat ? 3 : 0;
        readable(tool, tool->rect().adjusted(inset, inset, -inset, -inset), what,
            tool->text().isEmpty());
    }

    void checkGroupBox(QGroupBox *group)
    {
        if (group->title().isEmpty())
            return;
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.lineWidth = 1;
        option.midLineWidth = 0;
        option.textAlignment = group->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title = group->style()->subControlRect(
            QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
        const int need = group->fontMetrics().horizontalAdvance(group->title());
        whole(group, need <= title.width(), group->title(), need, title.width());
        readable(group, title, group->title());
    }

    void checkTabBar(QTabBar *tabs)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            const QRect tab = tabs->tabRect(i);
            const QString text = plainText(tabs->tabText(i));
            const int need = tabs->fontMetrics().horizontalAdvance(text) + 6;
            whole(tabs, need <= tab.width(), text, need, tab.width());
            readable(tabs, tab.adjusted(3, 3, -3, -3), text);
        }
    }

    void checkHeader(QHeaderView *header)
    {
        if (header->orientation() != Qt::Horizontal)
            return;
        QAbstractItemModel *model = header->model();
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            const QString text = model->headerData(section, Qt::Horizontal).toString();
            if (text.isEmpty())
                continue;
            const QRect cell(header->sectionViewportPosition(section), 0,
                header->sectionSize(section), header->height());
            const int need = header->fontMetrics().horizontalAdvance(text) + 8;
            whole(header, need <= cell.width(), text, need, cell.width());
            readable(header->viewport(), cell.adjusted(3, 2, -3, -2), text);
        }
    }

    void checkGrid(QTableView *grid)
    {
        QAbstractItemModel *model = grid->model();
        if (!model)
            return;
        QStyleOptionViewItem option;
        option.initFrom(grid);
        option.widget = grid;
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                if (grid->isColumnHidden(column))
                    continue;
                const QModelIndex index = model->index(row, column);
                const QString text = index.data().toString();
                const QRect cell = grid->visualRect(index);
                if (text.isEmpty() || !grid->viewport()->rect().contains(cell))
                    continue;
                const int need = grid->itemDelegate()->sizeHint(option, index).width();
                whole(grid, need < cell.width() + 1, text, need, cell.width());
                readable(grid->viewport(), cell.adjusted(2, 1, -2, -1), text);
            }
        }
    }

    QWidget *m_window;
    QString m_where;
    QImage m_image;
};

QString shippedSkin(const QString &name)
{
    return QFileInfo(schemaPath()).absolutePath() + QStringLiteral("/skins/") + name
        + QStringLiteral("/skin.ini");
}

// The application folder with the named skin chosen (none: the plain look) and a few reminders.
void prepare(AppFolderFixture &app, const QString &skin)
{
    if (skin.isEmpty()) {
        app.writeFile(QStringLiteral("cfg.ini"), "[Skin]\nSkin=None\n");
    } else {
        QFile shipped(shippedSkin(skin));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        app.writeFile(
            QStringLiteral("skins/") + skin + QStringLiteral("/skin.ini"), shipped.readAll());
        app.writeFile(QStringLiteral("cfg.ini"), "[Skin]\nSkin=" + skin.toUtf8() + "\n");
    }
    app.exec("insert into TaskAlarm(Title,Task,AlarmTime) "
             "values('Dentist','Bring the card','2024-03-05 16:00:00')");
    app.exec("insert into TaskAlarm(Title,Task,AlarmTime) "
             "values('Meeting','Room 4','2026-12-18 09:05:00')");
    for (const char *table : { "Everyday", "AlarmTaskWeek", "AlarmTaskMonth" })
        app.exec(QStringLiteral("insert into %1(Title,Task,AlarmTime) "
                                "values('Water the plants','Both rooms','2026-12-18 09:05:00')")
                     .arg(QLatin1String(table)));
    app.exec("insert into AlarmTaskYear(Title,Task,AlarmDate) "
             "values('Birthday','Call Anna','2026-12-28 20:58:58')");
}

QStringList checkWindow(QWidget *window, const QString &where)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return { where + QStringLiteral(": never shown") };
    // Let the layouts of the frame and caption bar settle before the window is drawn.
    QTest::qWait(50);
    LookCheck check(window, where);
    check.run();
    return check.problems;
}

} // namespace

class TestLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyWindowReadsWhole_data();
    void everyWindowReadsWhole();
    void dropDownsShowEightRows_data();
    void dropDownsShowEightRows();
    void calendarShowsEveryWeek_data();
    void calendarShowsEveryWeek();
    void frequencyItemsShareOneFont_data();
    void frequencyItemsShareOneFont();
    void pickerDialogToolButtonsKeepTheirSize_data();
    void pickerDialogToolButtonsKeepTheirSize();
};

namespace {

// The rows of the look tests that do not walk every skin: the plain look, a light and a dark one.
void addLooks()
{
    QTest::addColumn<QString>("skin"); // empty: no skin, the plain look
    QTest::addRow("plain") << QString();
    QTest::addRow("Lime") << QStringLiteral("Lime");
    QTest::addRow("BYStyle") << QStringLiteral("BYStyle");
}

} // namespace

void TestLook::everyWindowReadsWhole_data()
{
    QTest::addColumn<QString>("skin");
    for (const QString &name : skinNames())
        QTest::addRow("%s", qPrintable(name)) << name;
}

void TestLook::everyWindowReadsWhole()
{
    QFETCH(QString, skin);
    FakeSeams seams;
    AppFolderFixture app;
    prepare(app, skin);
    QStringList problems;

    {
        TFormOptions options(nullptr);
        QCOMPARE(options.bsSkinData1->Empty(), skin.isEmpty());
        problems << checkWindow(&options, QStringLiteral("Options"));
    }
    {
        TFormAddNew addNew;
        addNew.bsSkinEdit1->setText(QStringLiteral("Dentist"));
        addNew.bsSkinMemo21->setPlainText(QStringLiteral("Bring the card"));
        addNew.LabeledEditRmdVoice->setText(QStringLiteral("/home/anna/bell.wav"));
        addNew.ComboBox1->setCurrentIndex(2);
        addNew.ComboBox2->setCurrentIndex(30);
        problems << checkWindow(&addNew, QStringLiteral("Add"));
    }
    {
        TFormReminderReview review;
        review.FormCreate();
        for (int sheet = 0; sheet < review.bsSkinPageControl1->count(); ++sheet) {
            review.bsSkinPageControl1->setCurrentIndex(sheet);
            problems << checkWindow(&review, QStringLiteral("Review sheet %1").arg(sheet + 1));
        }
    }
    {
        TAboutBox about;
        problems << checkWindow(&about, QStringLiteral("About"));
    }
    {
        TForm2 today;
        today.FormCreate();
        problems << checkWindow(&today, QStringLiteral("Today"));
    }
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        problems << checkWindow(box, QStringLiteral("Message"));
        static_cast<QDialog *>(box)->accept();
    });
    showSkinnedMessage({ QStringLiteral("Lunch with Anna\r\nAt the usual place."),
        tockel::MessageIcon::Information, { tockel::okButton(), tockel::cancelButton() },
        skin.isEmpty() ? QString() : shippedSkin(skin) });

    QVERIFY(seams.messages.shown.isEmpty());
    if (!problems.isEmpty())
        QFAIL(qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestLook::dropDownsShowEightRows_data()
{
    addLooks();
}

// The skin list (54 names), the weekdays and the 31 days open as a list of about eight rows
// below the field, with a scroll bar where there are more, never as a column of every entry.
void TestLook::dropDownsShowEightRows()
{
    QFETCH(QString, skin);
    FakeSeams seams;
    AppFolderFixture app;
    prepare(app, skin);
    TFormOptions options(nullptr);
    TFormAddNew addNew;
    options.show();
    addNew.show();
    QVERIFY(QTest::qWaitForWindowExposed(&addNew));
    struct Case
    {
        QComboBox *combo;
        int items;
    };
    for (const Case &c : { Case { options.bsSkinComboBox1, 54 }, Case { addNew.ComboBox1, 7 },
             Case { addNew.ComboBox2, 31 } }) {
        QComboBox *combo = c.combo;
        QCOMPARE(combo->count(), c.items);
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        QTRY_VERIFY(view->isVisible());
        const int rowHeight = view->sizeHintForRow(0);
        QVERIFY(rowHeight > 0);
        const int rows = qRound(double(view->viewport()->height()) / rowHeight);
        const QString name = combo->objectName();
        QVERIFY2(rows <= 8 && rows >= std::min(c.items, 7),
            qPrintable(QStringLiteral("%1 shows %2 rows").arg(name).arg(rows)));
        // The list drops below the field, not over it.
        QVERIFY2(view->window()->geometry().top() >= combo->mapToGlobal(QPoint(0, 0)).y(),
            qPrintable(name));
        const auto *bar = static_cast<QAbstractScrollArea *>(view)->verticalScrollBar();
        QCOMPARE(bar->isVisible(), c.items > 8);
        combo->hidePopup();
    }
}

void TestLook::calendarShowsEveryWeek_data()
{
    addLooks();
}

// The date editors' drop-down calendar shows its six week rows whole.
void TestLook::calendarShowsEveryWeek()
{
    QFETCH(QString, skin);
    FakeSeams seams;
    AppFolderFixture app;
    prepare(app, skin);
    TFormAddNew addNew;
    addNew.show();
    QVERIFY(QTest::qWaitForWindowExposed(&addNew));
    for (QDateEdit *editor : { addNew.DateTimePicker1, addNew.DateTimePicker5 }) {
        // A press on the drop-down button at the right end opens the calendar.
        QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier,
            QPoint(editor->width() - 6, editor->height() / 2));
        QCalendarWidget *calendar = editor->calendarWidget();
        QTRY_VERIFY(calendar->isVisible());
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
        QVERIFY(calendar->width() >= 200);
        QVERIFY(calendar->height() >= 150);
        auto *days = calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(days);
        // Row 0 names the weekdays, rows 1 to 6 are the weeks.
        const int last = days->model()->rowCount() - 1;
        QCOMPARE(last, 6);
        const int bottom = days->rowViewportPosition(last) + days->rowHeight(last);
        QVERIFY2(days->rowViewportPosition(0) >= 0 && bottom <= days->viewport()->height(),
            qPrintable(QStringLiteral("%1 ends at %2 of %3")
                           .arg(editor->objectName())
                           .arg(bottom)
                           .arg(days->viewport()->height())));
        calendar->window()->hide();
    }
}

void TestLook::frequencyItemsShareOneFont_data()
{
    addLooks();
}

// The five frequency items are written in one font, and each fits before its editors.
void TestLook::frequencyItemsShareOneFont()
{
    QFETCH(QString, skin);
    FakeSeams seams;
    AppFolderFixture app;
    prepare(app, skin);
    TFormAddNew addNew;
    addNew.show();
    QVERIFY(QTest::qWaitForWindowExposed(&addNew));
    const QList<QAbstractButton *> items = addNew.RadioGroup1Items->buttons();
    QCOMPARE(items.size(), 5);
    for (QAbstractButton *item : items) {
        QCOMPARE(item->font(), items.first()->font());
        QCOMPARE(item->fontInfo().pixelSize(), items.first()->fontInfo().pixelSize());
        QVERIFY2(item->sizeHint().width() <= item->width(), qPrintable(item->text()));
        // It ends before the first editor of its row.
        const int end = item->mapTo(addNew.bsSkinPanel2, QPoint(item->width(), 0)).x();
        QVERIFY2(end <= 327, qPrintable(item->text()));
    }
    // The one font is no smaller than it needs to be: the longest text would not fit a size up.
    QFont larger = items.first()->font();
    larger.setPixelSize(larger.pixelSize() + 1);
    const QString longest = QStringLiteral("Every Year At The Same Day and Time of");
    QVERIFY(QFontMetrics(larger).horizontalAdvance(longest) > items.last()->width() - 26
        || items.first()->font().pixelSize() == addNew.font().pixelSize());
}

void TestLook::pickerDialogToolButtonsKeepTheirSize_data()
{
    // Without a skin the pickers keep the platform's own look.
    QTest::addColumn<QString>("skin");
    QTest::addRow("Lime") << QStringLiteral("Lime");
    QTest::addRow("BYStyle") << QStringLiteral("BYStyle");
    QTest::addRow("Win9X") << QStringLiteral("Win9X");
}

// The file and folder pickers open inside the skinned dialogs and take their style sheet: their
// tool buttons keep room for their pictures.
void TestLook::pickerDialogToolButtonsKeepTheirSize()
{
    QFETCH(QString, skin);
    FakeSeams seams;
    AppFolderFixture app;
    prepare(app, skin);
    TFormOptions options(nullptr);
    options.show();
    QFileDialog picker(&options, QString(), app.folder());
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    int checked = 0;
    for (QToolButton *button : picker.findChildren<QToolButton *>()) {
        if (!button->isVisible() || button->icon().isNull())
            continue;
        ++checked;
        // Room for the whole picture with the button's frame and a margin around it.
        const QSize need = button->iconSize() + QSize(6, 6);
        QVERIFY2(need.width() <= button->width() && need.height() <= button->height(),
            qPrintable(QStringLiteral("%1 needs %2x%3, has %4x%5")
                           .arg(button->objectName())
                           .arg(need.width())
                           .arg(need.height())
                           .arg(button->width())
                           .arg(button->height())));
    }
    QVERIFY(checked >= 4);
}

QTEST_MAIN(TestLook)
#include "test_look.moc"
