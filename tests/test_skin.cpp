// The skin engine: the shipped skins, invalid skins, the skinned frame, the skinned message box,
// the plain popup menu and the calculator field.
#include "core/CalendarClass.h"
#include "skin/BusinessSkinForm.h"
#include "skin/PlainPopupMenu.h"
#include "skin/SkinCalcEdit.h"
#include "skin/SkinData.h"
#include "skin/SkinMessage.h"
#include "skin/SkinNames.h"
#include "skin/SkinnedForm.h"
#include "tests/support/Fakes.h"
#include "tests/support/ModalHelper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <sys/stat.h>
#include <unistd.h>

using namespace tockel::test;

namespace {

// The shipped skins sit in a skins folder beside the file from schemaPath(); the trailing slash
// lets shippedSkin append a name directly.
QString shippedSkinsFolder()
{
    return QFileInfo(schemaPath()).absolutePath() + QStringLiteral("/skins/");
}

QString shippedSkin(const QString &name)
{
    return shippedSkinsFolder() + name + QStringLiteral("/skin.ini");
}

// sRGB relative luminance: each channel is linearised, then the channels are weighted 0.2126,
// 0.7152 and 0.0722, so white gives 1.0 and black gives 0.
double luminance(const QColor &c)
{
    const auto channel
        = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Ratio of the lighter to the darker luminance, each plus 0.05, so the order of the arguments does
// not matter. White on black gives 1.05 / 0.05 = 21, and a colour on itself gives 1.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Looks the button up by object name anywhere under the form and returns null when none matches;
// callers that click the result directly rely on the button existing.
QToolButton *captionButton(TSkinnedForm &form, const char *name)
{
    return form.findChild<QToolButton *>(QString::fromLatin1(name));
}

} // namespace

class TestSkin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shippedFoldersMatchTheList();
    void shippedSkinLoadsReadably_data();
    void shippedSkinLoadsReadably();
    void shippedSkinsAreDistinct();
    void skinsFollowTheirNames_data();
    void skinsFollowTheirNames();
    void skinFileFoundInAnyCase_data();
    void skinFileFoundInAnyCase();
    void invalidSkinGivesPlainLook_data();
    void invalidSkinGivesPlainLook();
    void hostileSkinFileGivesPlainLook_data();
    void hostileSkinFileGivesPlainLook();
    void clientAreaKeepsItsSize_data();
    void clientAreaKeepsItsSize();
    void rollUpFoldsAndUnfolds();
    void captionShowsTheTitle();
    void closeButtonRejects();
    void maximizeAndRestore();
    void draggingTheCaptionMovesTheWindow();
    void skinnedMessageBox_data();
    void skinnedMessageBox();
    void skinnedMessageShowsTextPlain();
    void skinnedMessageHasCloseButtonAlone();
    void plainPopupMenuLook();
    void calculatorComputesIntoTheField();
    void arrowKeysStepTheNumber();
};

void TestSkin::shippedFoldersMatchTheList()
{
    // The list must hold 54 names, start with Animate and include the calendar's default skin
    // name.
    QCOMPARE(skinNames().size(), 54);
    QCOMPARE(skinNames().first(), QStringLiteral("Animate"));
    QVERIFY(skinNames().contains(QString::fromLatin1(TCalendar::DefaultSkinName)));
    const QStringList folders
        = QDir(shippedSkinsFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Comparing as sets ignores order and requires each listed skin to have a folder on disk and
    // each folder to be listed.
    QCOMPARE(QSet<QString>(folders.begin(), folders.end()),
        QSet<QString>(skinNames().begin(), skinNames().end()));
}

void TestSkin::shippedSkinLoadsReadably_data()
{
    QTest::addColumn<QString>("name");
    // One row per shipped skin, named after it, so a failure names the skin.
    for (const QString &name : skinNames())
        QTest::addRow("%s", qPrintable(name)) << name;
}

void TestSkin::shippedSkinLoadsReadably()
{
    QFETCH(QString, name);
    TbsSkinData skin;
    skin.LoadFromFile(shippedSkin(name));
    QVERIFY(!skin.Empty());
    QVERIFY(!skin.styleSheet().isEmpty());
    const TbsSkinLook &l = skin.look();
    QCOMPARE(l.name, name);

    struct Pair
    {
        const char *what;
        QColor text;
        QColor back;
    };
    // Each pair puts a text colour over a background it is drawn on in the skinned look.
    const QList<Pair> pairs = {
        { "label on window", l.windowText, l.window },
        { "label on panel", l.windowText, l.panel },
        { "button on face", l.buttonText, l.face },
        { "button on light face", l.buttonText, l.faceLight },
        { "button on dark face", l.buttonText, l.faceShadow },
        { "edit", l.editText, l.edit },
        { "grid alternate row", l.editText, l.altRow },
        { "selection", l.highlightText, l.highlight },
        { "caption start", l.captionText, l.caption },
        { "caption end", l.captionText, l.captionEnd },
    };
    for (const Pair &pair : pairs) {
        const double ratio = contrast(pair.text, pair.back);
        // 4.5 is the least ratio allowed. Black on white gives 21 and passes; a failure reports
        // the pair, the ratio to two decimals and both colours as #rrggbb.
        if (ratio < 4.5)
            QFAIL(qPrintable(QStringLiteral("%1: contrast %2 of %3 on %4")
                                 .arg(QString::fromLatin1(pair.what))
                                 .arg(ratio, 0, 'f', 2)
                                 .arg(pair.text.name(), pair.back.name())));
    }
    // The style sheet carries the skin's own colours.
    QVERIFY(skin.styleSheet().contains(l.window.name()));
    // QColor::name() gives lower-case #rrggbb, so the style sheet must spell these colours in that
    // form.
    QVERIFY(skin.styleSheet().contains(l.highlight.name()));
}

void TestSkin::shippedSkinsAreDistinct()
{
    QSet<QString> sheets;
    QSet<QString> palettes;
    for (const QString &name : skinNames()) {
        TbsSkinData skin;
        skin.LoadFromFile(shippedSkin(name));
        sheets.insert(skin.styleSheet());
        const TbsSkinLook &l = skin.look();
        // The five colour names joined form one key per skin, so two skins differing only in
        // colours outside these five would count as the same.
        palettes.insert(l.window.name() + l.face.name() + l.caption.name() + l.captionEnd.name()
            + l.highlight.name());
    }
    // Set sizes equal to the list size mean no two skins produced the same style sheet or the same
    // five-colour key.
    QCOMPARE(sheets.size(), skinNames().size());
    QCOMPARE(palettes.size(), skinNames().size());
}

void TestSkin::skinsFollowTheirNames_data()
{
    QTest::addColumn<QString>("name");
    // Hues are QColor HSV degrees from 0 to 359; grey rows ignore the bounds.
    QTest::addColumn<int>("hueFrom");
    QTest::addColumn<int>("hueTo");
    QTest::addColumn<bool>("grey");
    // Hue of the caption bar (or, for grey skins, its lack of colour).
    QTest::addRow("Autumn warm") << QStringLiteral("Autumn") << 0 << 45 << false;
    QTest::addRow("Lime green") << QStringLiteral("Lime") << 70 << 110 << false;
    QTest::addRow("WinXPBlue blue") << QStringLiteral("WinXPBlue") << 200 << 240 << false;
    QTest::addRow("Orange orange") << QStringLiteral("Orange") << 20 << 45 << false;
    QTest::addRow("E-Mergency red") << QStringLiteral("E-Mergency") << 0 << 10 << false;
    QTest::addRow("Metal grey") << QStringLiteral("Metal") << 0 << 0 << true;
    QTest::addRow("GrayZone grey") << QStringLiteral("GrayZone") << 0 << 0 << true;
}

void TestSkin::skinsFollowTheirNames()
{
    QFETCH(QString, name);
    QFETCH(int, hueFrom);
    QFETCH(int, hueTo);
    QFETCH(bool, grey);
    TbsSkinData skin;
    skin.LoadFromFile(shippedSkin(name));
    const QColor caption = skin.look().caption;
    if (grey) {
        // Grey skins need both caption and face below 0.08 saturation; the caption's name is
        // printed on failure.
        QVERIFY2(caption.hsvSaturationF() < 0.08, qPrintable(caption.name()));
        QVERIFY(skin.look().face.hsvSaturationF() < 0.08);
    } else {
        // Both bounds are inclusive. QColor gives a hue of -1 for colourless values, which fails
        // the range, and the saturation above 0.4 keeps near-grey captions out.
        QVERIFY2(
            caption.hsvHue() >= hueFrom && caption.hsvHue() <= hueTo, qPrintable(caption.name()));
        QVERIFY(caption.hsvSaturationF() > 0.4);
    }
}

void TestSkin::skinFileFoundInAnyCase_data()
{
    QTest::addColumn<QString>("asked"); // below the temporary folder
    QTest::addColumn<QString>("found"); // empty: not found, the skin stays plain
    QTest::addColumn<bool>("decoy"); // a folder "LIME" holding another skin lies beside "Lime"
    // With the decoy beside it, a path spelt exactly as on disk picks its own folder and not the
    // case-folded twin.
    QTest::addRow("as written") << "skins/Lime/skin.ini"
                                << "skins/Lime/skin.ini" << true;
    QTest::addRow("folder in lower case") << "skins/lime/skin.ini"
                                          << "skins/Lime/skin.ini" << false;
    QTest::addRow("every part in capitals") << "SKINS/LIME/SKIN.INI"
                                            << "skins/Lime/skin.ini" << false;
    // Asking for LIME with the decoy present finds LIME, which holds the Metal text, so the exact
    // folder is preferred over Lime.
    QTest::addRow("exact folder preferred") << "skins/LIME/skin.ini"
                                            << "skins/LIME/skin.ini" << true;
    // When no file matches in any case, findFile returns the asked path unchanged, as the
    // comparison below expects.
    QTest::addRow("no such skin") << "skins/Neon/skin.ini" << QString() << false;
    QTest::addRow("no such file") << "skins/lime/other.ini" << QString() << false;
}

// Skin names come from a system that ignores letter case in file names: "lime" loads Lime.
void TestSkin::skinFileFoundInAnyCase()
{
    QFETCH(QString, asked);
    QFETCH(QString, found);
    QFETCH(bool, decoy);
    QTemporaryDir dir;
    QFile lime(shippedSkin(QStringLiteral("Lime")));
    QVERIFY(lime.open(QIODevice::ReadOnly));
    const QByteArray limeText = lime.readAll();
    QFile metal(shippedSkin(QStringLiteral("Metal")));
    QVERIFY(metal.open(QIODevice::ReadOnly));
    const QByteArray metalText = metal.readAll();
    QList<std::pair<QString, QByteArray>> folders { { QStringLiteral("Lime"), limeText } };
    if (decoy)
        folders.append({ QStringLiteral("LIME"), metalText });
    // Writes the Lime text into skins/Lime and, on decoy rows, the Metal text into skins/LIME
    // inside the temporary folder.
    for (const auto &[folder, text] : folders) {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("skins/") + folder));
        QFile out(dir.filePath(QStringLiteral("skins/") + folder + QStringLiteral("/skin.ini")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    const QString path = dir.filePath(asked);
    QCOMPARE(TbsSkinData::findFile(path), found.isEmpty() ? path : dir.filePath(found));

    TbsSkinData skin;
    skin.LoadFromFile(path);
    // FileName keeps the path as asked, not the one findFile resolved.
    QCOMPARE(skin.FileName(), path);
    QCOMPARE(skin.Empty(), found.isEmpty());
    // The look's name shows which file was read: a found path containing LIME is the Metal copy,
    // and any other is Lime.
    if (!found.isEmpty())
        QCOMPARE(skin.look().name,
            found.contains(QLatin1String("LIME")) ? QStringLiteral("Metal")
                                                  : QStringLiteral("Lime"));
}

void TestSkin::invalidSkinGivesPlainLook_data()
{
    QTest::addColumn<QString>("file"); // name of the file under the temporary folder
    QTest::addColumn<QByteArray>("content"); // empty: no file is written
    QTest::addRow("missing file") << QStringLiteral("skins/Nope/skin.ini") << QByteArray();
    // A null path, checked by the loader like any other path that names no file.
    QTest::addRow("empty path") << QString() << QByteArray();
    // "skins" is the folder made by the test itself, so this row loads a directory.
    QTest::addRow("a folder") << QStringLiteral("skins") << QByteArray();
    // Subtracting 1 drops the terminating zero while keeping the zero bytes inside the text.
    static const char junk[] = "\x00\xff\x13[Col\x00ors]\nWindow=\x01";
    QTest::addRow("binary junk") << QStringLiteral("skin.ini") << QByteArray(junk, sizeof junk - 1);
    QTest::addRow("other ini file")
        << QStringLiteral("skin.ini") << QByteArray("[WallPaper]\nDIR=system\n");
    QByteArray valid;
    {
        // The valid text is the shipped Autumn file, read inside a block so the QFile closes
        // before the variants are built.
        QFile autumn(shippedSkin(QStringLiteral("Autumn")));
        QVERIFY(autumn.open(QIODevice::ReadOnly));
        valid = autumn.readAll();
    }
    QByteArray badColour = valid;
    badColour.replace("Highlight=#", "Highlight=zz");
    QTest::addRow("colour that is no colour") << QStringLiteral("skin.ini") << badColour;
    QByteArray named = valid;
    // A colour given by name rather than in # form must make the whole skin invalid.
    named.replace("Edit=#fffbf3", "Edit=red");
    QTest::addRow("colour by name") << QStringLiteral("skin.ini") << named;
    QByteArray missingKey = valid;
    // Renaming one key leaves a required colour missing, which must void the skin as a whole.
    missingKey.replace("CaptionText=", "CaptionTxt=");
    QTest::addRow("a colour missing") << QStringLiteral("skin.ini") << missingKey;
}

void TestSkin::invalidSkinGivesPlainLook()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    FakeSeams seams;
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("skins"));
    // An empty file column gives a null path rather than the temporary folder's own path.
    const QString path = file.isEmpty() ? QString() : dir.filePath(file);
    if (!content.isEmpty()) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }

    TSkinnedForm form;
    // Autumn is loaded first so the checks below prove the bad load clears a look that was set,
    // not one that was never there.
    form.bsSkinData1->LoadFromFile(shippedSkin(QStringLiteral("Autumn")));
    QVERIFY(!form.styleSheet().isEmpty());
    form.bsSkinData1->LoadFromFile(path);
    QVERIFY(form.bsSkinData1->Empty());
    QVERIFY(form.bsSkinData1->styleSheet().isEmpty());
    QVERIFY(form.styleSheet().isEmpty());
    QCOMPARE(form.bsSkinData1->FileName(), path);
    // A default-constructed QPalette gives the application's palette, so the form must be back to
    // the unskinned window colour.
    QCOMPARE(form.palette().color(QPalette::Window), QPalette().color(QPalette::Window));
    // No row may show a message; the fake seams record any message shown.
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestSkin::hostileSkinFileGivesPlainLook_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("pipe") << QStringLiteral("pipe");
    QTest::addRow("link to /dev/zero") << QStringLiteral("zero");
    QTest::addRow("sparse file of 16 GiB") << QStringLiteral("huge");
}

// A skin file that would block the reader or never end: the plain look, at once, no message.
void TestSkin::hostileSkinFileGivesPlainLook()
{
    QFETCH(QString, kind);
    FakeSeams seams;
    QTemporaryDir dir;
    // The path is encoded to the local file-system bytes the POSIX calls below take.
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("skin.ini")));
    // A FIFO with no writer: opening it for reading blocks until a writer appears, which never
    // happens here.
    if (kind == u"pipe")
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    else if (kind == u"zero")
        QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
    else {
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 16 << 30 is 17179869184 bytes, beyond a 32-bit int, hence the qint64. resize extends the
        // file without writing data, so it is 16 GiB long but takes little disk.
        QVERIFY(file.resize(qint64(16) << 30));
    }

    TSkinnedForm form;
    form.bsSkinData1->LoadFromFile(shippedSkin(QStringLiteral("Autumn")));
    form.bsSkinData1->LoadFromFile(QFile::decodeName(path));
    QVERIFY(form.bsSkinData1->Empty());
    QVERIFY(form.styleSheet().isEmpty());
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestSkin::clientAreaKeepsItsSize_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addRow("plain") << QString();
    QTest::addRow("Autumn") << QStringLiteral("Autumn");
    QTest::addRow("WinX") << QStringLiteral("WinX");
    QTest::addRow("Win9X") << QStringLiteral("Win9X");
    QTest::addRow("futuraIII") << QStringLiteral("futuraIII");
}

void TestSkin::clientAreaKeepsItsSize()
{
    QFETCH(QString, skin);
    TSkinnedForm form;
    form.setClientSize(321, 207);
    // An empty skin name loads an empty path, which gives the plain look.
    form.bsSkinData1->LoadFromFile(skin.isEmpty() ? QString() : shippedSkin(skin));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The client area keeps the 321 by 207 set before the skin loaded, whatever the skin's borders
    // and caption.
    QCOMPARE(form.clientArea()->size(), QSize(321, 207));
    // The window is the client size plus the frame the skin form reports, since the window is
    // frameless and draws its own frame.
    QCOMPARE(form.size(), QSize(321, 207) + form.bsBusinessSkinForm1->frameExtent());
    // The plain look's caption bar is 22 pixels high; skinned looks take the height from the skin.
    const int captionHeight = skin.isEmpty() ? 22 : form.bsSkinData1->look().captionHeight;
    QCOMPARE(form.bsBusinessSkinForm1->captionBar()->height(), captionHeight);
    QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
}

void TestSkin::rollUpFoldsAndUnfolds()
{
    TSkinnedForm form;
    form.setClientSize(300, 200);
    form.bsSkinData1->LoadFromFile(shippedSkin(QStringLiteral("Autumn")));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize unfolded = form.size();
    QToolButton *rollUp = captionButton(form, "bsRollUpButton");
    QVERIFY(rollUp);

    rollUp->click();
    QVERIFY(form.bsBusinessSkinForm1->rolledUp());
    QVERIFY(!form.clientArea()->isVisible());
    const TbsSkinLook &look = form.bsSkinData1->look();
    // Rolled up, only the caption and the top and bottom borders remain, and the width is
    // unchanged.
    QCOMPARE(form.height(), look.captionHeight + 2 * look.borderWidth);
    QCOMPARE(form.width(), unfolded.width());

    rollUp->click();
    QVERIFY(!form.bsBusinessSkinForm1->rolledUp());
    QVERIFY(form.clientArea()->isVisible());
    QCOMPARE(form.size(), unfolded);
    // Events are processed so the client area's layout settles before its size is checked.
    QApplication::processEvents();
    QCOMPARE(form.clientArea()->size(), QSize(300, 200));
}

void TestSkin::captionShowsTheTitle()
{
    TSkinnedForm form;
    form.setWindowTitle(QStringLiteral("Options"));
    QCOMPARE(form.bsBusinessSkinForm1->captionLabel()->text(), QStringLiteral("Options"));
    form.setWindowTitle(QStringLiteral("<b>About</b>"));
    // The label shows the title as plain text, so "<b>About</b>" appears with its tags rather than
    // in bold.
    QCOMPARE(form.bsBusinessSkinForm1->captionLabel()->text(), QStringLiteral("<b>About</b>"));
    QCOMPARE(form.bsBusinessSkinForm1->captionLabel()->textFormat(), Qt::PlainText);
    for (const char *name : { "bsSystemMenuButton", "bsMinimizeButton", "bsMaximizeButton",
             "bsRollUpButton", "bsCloseButton" })
        QVERIFY2(captionButton(form, name), name);
    // The business skin form is found under the object name matching its member name.
    QCOMPARE(form.findChild<TbsBusinessSkinForm *>(QStringLiteral("bsBusinessSkinForm1")),
        form.bsBusinessSkinForm1);
}

void TestSkin::closeButtonRejects()
{
    TSkinnedForm form;
    form.setClientSize(200, 100);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The result is preset to Accepted so the check below proves the close button set Rejected.
    form.setResult(QDialog::Accepted);
    captionButton(form, "bsCloseButton")->click();
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(!form.isVisible());
}

void TestSkin::maximizeAndRestore()
{
    TSkinnedForm form;
    form.setClientSize(200, 100);
    form.bsSkinData1->LoadFromFile(shippedSkin(QStringLiteral("Metal")));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize normal = form.size();
    QToolButton *maximize = captionButton(form, "bsMaximizeButton");
    maximize->click();
    // QTRY_VERIFY polls until its timeout, because the window system may apply maximize and
    // restore later.
    QTRY_VERIFY(form.isMaximized());
    QTRY_VERIFY(form.clientArea()->width() > 200);
    maximize->click();
    QTRY_VERIFY(!form.isMaximized());
    QTRY_COMPARE(form.size(), normal);
    // Once restored, the client area is back to exactly the size set before maximizing.
    QCOMPARE(form.clientArea()->size(), QSize(200, 100));
}

void TestSkin::draggingTheCaptionMovesTheWindow()
{
    TSkinnedForm form;
    form.setClientSize(200, 100);
    form.move(100, 100);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint start = form.pos();
    QWidget *bar = form.bsBusinessSkinForm1->captionBar();
    const QPoint local(bar->width() / 2, bar->height() / 2);
    const QPoint global = bar->mapToGlobal(local);
    const QPoint delta(37, 24);
    // The events go straight to the caption bar with sendEvent, which delivers them at once, so no
    // event loop is needed.
    QMouseEvent press(
        QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    // During a move the event's own button is NoButton while the held buttons still include the
    // left one, as for a real drag.
    QMouseEvent move(QEvent::MouseMove, local + delta, global + delta, Qt::NoButton, Qt::LeftButton,
        Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, local + delta, global + delta, Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    // The window must move by exactly the mouse's offset, 37 to the right and 24 down.
    QCOMPARE(form.pos(), start + delta);
}

void TestSkin::skinnedMessageBox_data()
{
    using tockel::MessageButton;
    QTest::addColumn<QList<MessageButton>>("buttons");
    QTest::addColumn<QString>("press");
    // The answer is the index in the buttons list of the button pressed.
    QTest::addColumn<int>("answer");
    const QList<MessageButton> ok { tockel::okButton() };
    const QList<MessageButton> okCancel { tockel::okButton(), tockel::cancelButton() };
    // The reminder box to come: more buttons need nothing but the request.
    const QList<MessageButton> reminder { tockel::okButton(), { QStringLiteral("Snooze") },
        { QStringLiteral("Stop sound") } };
    QTest::addRow("OK alone") << ok << QStringLiteral("bsSkinMessageOk") << 0;
    QTest::addRow("OK of two") << okCancel << QStringLiteral("bsSkinMessageOk") << 0;
    QTest::addRow("Cancel") << okCancel << QStringLiteral("bsSkinMessageCancel") << 1;
    // Closing the frame answers with the Cancel button's index, 1, when there is one.
    QTest::addRow("frame close") << okCancel << QStringLiteral("bsCloseButton") << 1;
    QTest::addRow("a third button") << reminder << QStringLiteral("bsSkinMessageButton2") << 2;
    // With no Cancel in the list, closing the frame answers 0, the index of OK.
    QTest::addRow("frame close without Cancel") << reminder << QStringLiteral("bsCloseButton") << 0;
}

void TestSkin::skinnedMessageBox()
{
    QFETCH(QList<tockel::MessageButton>, buttons);
    QFETCH(QString, press);
    QFETCH(int, answer);
    QString sheet;
    QStringList shown;
    // The callback runs once the box is shown modally. It records the style sheet and the push
    // buttons' texts, then clicks the button named by the row, which ends the box.
    whenModalShown([&](QWidget *modal) {
        auto *box = qobject_cast<TSkinnedForm *>(modal);
        QVERIFY(box);
        sheet = box->styleSheet();
        for (const QPushButton *button : box->clientArea()->findChildren<QPushButton *>())
            shown << button->text();
        QAbstractButton *button = box->findChild<QAbstractButton *>(press);
        QVERIFY(button);
        button->click();
    });
    const tockel::MessageAnswer result = showSkinnedMessage({ QStringLiteral("Time to go"),
        tockel::MessageIcon::None, buttons, shippedSkin(QStringLiteral("Lime")) });
    QCOMPARE(result.button, answer);
    QStringList texts;
    for (const tockel::MessageButton &button : buttons)
        texts << button.text;
    // The client area must show exactly the requested buttons, in the requested order.
    QCOMPARE(shown, texts);
    TbsSkinData lime;
    lime.LoadFromFile(shippedSkin(QStringLiteral("Lime")));
    // The box must carry the same style sheet that loading the Lime skin directly produces.
    QCOMPARE(sheet, lime.styleSheet());
}

void TestSkin::skinnedMessageShowsTextPlain()
{
    QString text;
    // AutoText and "unset" are starting values the box must overwrite, so a callback that never
    // runs fails the checks.
    Qt::TextFormat format = Qt::AutoText;
    QString sheet = QStringLiteral("unset");
    whenModalShown([&](QWidget *modal) {
        auto *box = qobject_cast<TSkinnedForm *>(modal);
        QVERIFY(box);
        auto *label = box->findChild<QLabel *>(QStringLiteral("bsSkinMessageText"));
        QVERIFY(label);
        text = label->text();
        format = label->textFormat();
        sheet = box->styleSheet();
        box->accept();
    });
    QTemporaryDir dir;
    showSkinnedMessage(
        { QStringLiteral("<i>Title</i>\r\nline two\rline three"), tockel::MessageIcon::Information,
            { tockel::okButton() }, dir.filePath(QStringLiteral("no-skin.ini")) });
    // Both CRLF and a lone CR become "\n", and the markup stays as literal text.
    QCOMPARE(text, QStringLiteral("<i>Title</i>\nline two\nline three"));
    QCOMPARE(format, Qt::PlainText);
    QVERIFY(sheet.isEmpty());
}

// A message box is answered or closed: its caption has the close button alone, and a double
// click on it does not roll it up.
void TestSkin::skinnedMessageHasCloseButtonAlone()
{
    QStringList shown;
    // rolledUp starts true so the check fails if the timer callback never runs.
    bool rolledUp = true;
    // A zero-delay single shot fires once the modal box's event loop is running, when the box is
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<TSkinnedForm *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (const char *name : { "bsSystemMenuButton", "bsMinimizeButton", "bsMaximizeButton",
                 "bsRollUpButton", "bsCloseButton" }) {
            QToolButton *button = captionButton(*box, name);
            QVERIFY2(button, name);
            if (button->isVisible())
                shown << QString::fromLatin1(name);
        }
        QWidget *bar = box->bsBusinessSkinForm1->captionBar();
        // The double click lands 20 pixels in, halfway down the bar, clear of the close button at
        // the far end.
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, bar->height() / 2));
        rolledUp = box->bsBusinessSkinForm1->rolledUp();
        captionButton(*box, "bsCloseButton")->click();
    });
    const tockel::MessageRequest request { QStringLiteral("Time to go"),
        tockel::MessageIcon::Warning, { tockel::okButton(), tockel::cancelButton() },
        shippedSkin(QStringLiteral("Vox")) };
    // Closing from the frame must not count as accepted.
    QVERIFY(!tockel::accepted(request, showSkinnedMessage(request)));
    QCOMPARE(shown, QStringList { QStringLiteral("bsCloseButton") });
    QVERIFY(!rolledUp);

    // Other windows keep all five.
    TSkinnedForm form;
    form.setClientSize(200, 100);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const char *name : { "bsSystemMenuButton", "bsMinimizeButton", "bsMaximizeButton",
             "bsRollUpButton", "bsCloseButton" })
        QVERIFY2(captionButton(form, name)->isVisible(), name);
}

void TestSkin::plainPopupMenuLook()
{
    QMenu menu;
    QAction *first = menu.addAction(QStringLiteral("Add A New Reminder"));
    menu.addSeparator();
    QMenu *sub = menu.addMenu(QStringLiteral("More"));
    QAction *inner = sub->addAction(QStringLiteral("Inner"));
    QAction *last = menu.addAction(QStringLiteral("exit"));
    applyPlainPopupMenuLook(&menu);
    QCOMPARE(menu.font().family(), QStringLiteral("Arial"));
    QCOMPARE(menu.font().pixelSize(), 14);
    QVERIFY(menu.styleSheet().isEmpty());
    menu.ensurePolished();
    menu.adjustSize();
    // After polishing and sizing, each top-level row is 20 pixels high.
    QCOMPARE(menu.actionGeometry(first).height(), 20);
    QCOMPARE(menu.actionGeometry(last).height(), 20);
    sub->adjustSize();
    // The submenu, made before the look was applied, also gets the 14-pixel font and 20-pixel
    // rows.
    QCOMPARE(sub->actionGeometry(inner).height(), 20);
    QCOMPARE(sub->font().pixelSize(), 14);
}

void TestSkin::calculatorComputesIntoTheField()
{
    TbsSkinCalcEdit edit;
    edit.setText(QStringLiteral("7"));
    edit.showCalculator();
    QVERIFY(edit.calculator()->isVisible());
    const auto press = [&](const char *key) {
        auto *button = edit.calculator()->findChild<QPushButton *>(
            QStringLiteral("bsCalcKey") + QString::fromLatin1(key));
        QVERIFY2(button, key);
        button->click();
    };
    // 7 * 12 - 4 = 80, then / 0 leaves it alone.
    for (const char *key : { "*", "1", "2", "-", "4", "=", "/", "0", "OK" })
        press(key);
    QCOMPARE(edit.text(), QStringLiteral("80"));
    // OK writes the result into the field and hides the calculator.
    QVERIFY(!edit.calculator()->isVisible());
}

void TestSkin::arrowKeysStepTheNumber()
{
    TbsSkinCalcEdit edit;
    edit.setText(QStringLiteral("10"));
    // Each Up adds one and each Down subtracts one: 10 goes to 11, then back through 10 to 9.
    QTest::keyClick(&edit, Qt::Key_Up);
    QCOMPARE(edit.text(), QStringLiteral("11"));
    QTest::keyClick(&edit, Qt::Key_Down);
    QTest::keyClick(&edit, Qt::Key_Down);
    QCOMPARE(edit.text(), QStringLiteral("9"));
    // Text that is no number stays as typed: reading it is where it gets reported.
    edit.setText(QStringLiteral("abc"));
    QTest::keyClick(&edit, Qt::Key_Up);
    QCOMPARE(edit.text(), QStringLiteral("abc"));
}

// QTEST_MAIN builds a QApplication, which these tests need because they show widgets and windows.
QTEST_MAIN(TestSkin)
#include "test_skin.moc"
