// The about box: its controls, the version line and its skin.
#include "app/TheGlobal.h"
#include "forms/UfrmAbout.h"
#include "skin/SkinData.h"
#include "tests/support/Fakes.h"

#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace tockel::test;

// Every test builds its own FakeSeams and AppFolderFixture before the box. Message boxes then land
// in seams.messages instead of on screen. The box looks up its skin under the fixture's folder, as
// app.path in skinComesFromTheSettings shows.
class TestAbout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsAndTheirTexts_data();
    void controlsAndTheirTexts();
    void layout();
    void versionLineIsBuiltAnewEachTime();
    void okCloses();
    void skinComesFromTheSettings_data();
    void skinComesFromTheSettings();
    void pictureHasSixteenColours();
};

// One row per control: its object name, the object name of the widget it must sit in, and the text
// it must show. An empty text means the text is not compared.
void TestAbout::controlsAndTheirTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addRow("panel") << "bsSkinPanel1"
                           << "clientArea" << QString();
    QTest::addRow("picture") << "ProgramIcon"
                             << "bsSkinPanel1" << QString();
    QTest::addRow("name") << "ProductName"
                          << "bsSkinPanel1"
                          << "Tockel";
    QTest::addRow("version") << "Version"
                             << "bsSkinPanel1" << QString();
    QTest::addRow("notice") << "Notice"
                            << "bsSkinPanel1" << QString();
    QTest::addRow("OK") << "bsSkinButton1"
                        << "clientArea"
                        << "&OK";
}

// Each control is there with its text, whole inside its parent.
void TestAbout::controlsAndTheirTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    FakeSeams seams;
    AppFolderFixture app(false);
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    // The client area is fixed to the exact pixel size. The containment checks below rely on the
    // panel and button fitting inside it.
    QCOMPARE(box.clientSize(), QSize(298, 213));
    auto *control = box.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // The geometry is in the parent's coordinates. So the control must lie within the rectangle
    // from the origin to the parent's size. A control that spills past its panel's edge fails
    // here.
    QVERIFY(QRect(QPoint(0, 0), control->parentWidget()->size()).contains(control->geometry()));
    if (!text.isEmpty())
        QCOMPARE(control->property("text").toString(), text);
    // This check runs on every row: the notice is filled in when the box is built, whichever
    // control the row is about.
    QVERIFY(!box.Notice->text().isEmpty());
    // No message box may be asked for while the box is built. shown records every box the fakes
    // were asked to show.
    QVERIFY(seams.messages.shown.isEmpty());
}

// The picture at the panel's top left, the name and the version beside it, one under the other,
// the notice under the picture; nothing in the panel covers anything else; OK under the panel, in
// the middle of the box.
void TestAbout::layout()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    TAboutBox box;
    const QRect picture = box.ProgramIcon->geometry();
    const QRect name = box.ProductName->geometry();
    const QRect version = box.Version->geometry();
    const QRect notice = box.Notice->geometry();
    // The 16-pixel bound keeps the picture near the corner without fixing its exact position.
    QVERIFY(picture.left() < 16 && picture.top() < 16);
    QVERIFY(name.left() > picture.right() && version.left() > picture.right());
    QVERIFY(version.top() > name.bottom());
    // The name must start above the picture's middle and the version above its bottom. Together
    // these keep both lines beside the picture rather than under it.
    QVERIFY(name.top() < picture.center().y() && version.top() < picture.bottom());
    QVERIFY(notice.top() > picture.bottom());
    const QList<QRect> inPanel { picture, name, version, notice };
    // Each pair is compared once, since j starts after i. The failure text names the two indexes,
    // for example "1 3" for the name and the notice.
    for (int i = 0; i < inPanel.size(); ++i)
        for (int j = i + 1; j < inPanel.size(); ++j)
            QVERIFY2(!inPanel[i].intersects(inPanel[j]),
                qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
    const QRect ok = box.bsSkinButton1->geometry();
    QVERIFY(ok.top() > box.bsSkinPanel1->geometry().bottom());
    // Centred within 2 pixels to allow rounding. With a client width of 298 the button's centre x
    // must lie between 147 and 151.
    QVERIFY(qAbs(ok.center().x() - box.clientSize().width() / 2) <= 2);
}

void TestAbout::versionLineIsBuiltAnewEachTime()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    // The expected line is the word "Version" joined straight to GetVersionText(), with no space
    // or separator between them.
    const QString expected = QStringLiteral("Version") + GetVersionText();
    // Three dots means four dot-separated parts in the version text.
    QVERIFY(GetVersionText().count(QLatin1Char('.')) == 3);
    TAboutBox first;
    QCOMPARE(first.Version->text(), expected);
    // Building a second box and then reading the first again checks that a new box neither changes
    // the first box's line nor adds to it.
    TAboutBox second;
    QCOMPARE(second.Version->text(), expected);
    QCOMPARE(first.Version->text(), expected);
}

void TestAbout::okCloses()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    TAboutBox box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.bsSkinButton1->click();
    // The OK button accepts the dialog, so result() reports Accepted and the box is hidden.
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(!box.isVisible());
}

void TestAbout::skinComesFromTheSettings_data()
{
    QTest::addColumn<QByteArray>("settings"); // empty: no settings file
    QTest::addColumn<QString>("skin");
    QTest::addColumn<bool>("skinned");
    // With no settings file the box falls back to Autumn. A skin named in the settings but absent
    // from the folder still gives its path as FileName. But it leaves the skin data empty and sets
    // no style sheet.
    QTest::addRow("no settings file") << QByteArray() << QStringLiteral("Autumn") << true;
    QTest::addRow("Lime") << QByteArray("[Skin]\nSkin=Lime\n") << QStringLiteral("Lime") << true;
    QTest::addRow("skin not shipped")
        << QByteArray("[Skin]\nSkin=Gone\n") << QStringLiteral("Gone") << false;
}

void TestAbout::skinComesFromTheSettings()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, skin);
    QFETCH(bool, skinned);
    FakeSeams seams;
    AppFolderFixture app(false);
    // Copies the two skins kept beside the schema file into the fixture's skins folder. So Autumn
    // and Lime exist there and Gone does not.
    for (const QString &name : { QStringLiteral("Autumn"), QStringLiteral("Lime") }) {
        QFile shipped(QFileInfo(schemaPath()).absolutePath() + QStringLiteral("/skins/") + name
            + QStringLiteral("/skin.ini"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        app.writeFile(
            QStringLiteral("skins/") + name + QStringLiteral("/skin.ini"), shipped.readAll());
    }
    if (!settings.isEmpty())
        app.writeFile(QStringLiteral("cfg.ini"), settings);
    TAboutBox box;
    QCOMPARE(box.bsSkinData1->FileName(),
        app.path(QStringLiteral("skins/") + skin + QStringLiteral("/skin.ini")));
    QCOMPARE(!box.bsSkinData1->Empty(), skinned);
    QCOMPARE(box.styleSheet().isEmpty(), !skinned);
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestAbout::pictureHasSixteenColours()
{
    // A static call, so no fixture or seams are needed to read the picture.
    const QImage picture = TAboutBox::programPicture();
    QCOMPARE(picture.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Fully transparent pixels are skipped, so the count covers only painted colours.
            // Between 4 and 16 distinct colours must remain.
            if (qAlpha(picture.pixel(x, y)) != 0)
                colours.insert(picture.pixel(x, y));
        }
    }
    QVERIFY(colours.size() >= 4);
    QVERIFY(colours.size() <= 16);
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"
