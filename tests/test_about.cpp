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

class TestAbout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsStandWhereTheyShould_data();
    void controlsStandWhereTheyShould();
    void versionLineIsBuiltAnewEachTime();
    void okCloses();
    void skinComesFromTheSettings_data();
    void skinComesFromTheSettings();
    void pictureHasSixteenColours();
};

void TestAbout::controlsStandWhereTheyShould_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry"); // empty size: only the place counts
    QTest::addColumn<QString>("text");
    QTest::addRow("panel") << QStringLiteral("bsSkinPanel1") << QStringLiteral("clientArea")
                           << QRect(16, 8, 273, 150) << QString();
    QTest::addRow("picture") << QStringLiteral("ProgramIcon") << QStringLiteral("bsSkinPanel1")
                             << QRect(8, 8, 65, 57) << QString();
    QTest::addRow("name") << QStringLiteral("ProductName") << QStringLiteral("bsSkinPanel1")
                          << QRect(78, 12, 0, 0) << QStringLiteral("Tockel");
    QTest::addRow("version") << QStringLiteral("Version") << QStringLiteral("bsSkinPanel1")
                             << QRect(80, 36, 0, 0) << QString();
    QTest::addRow("notice") << QStringLiteral("Notice") << QStringLiteral("bsSkinPanel1")
                            << QRect(8, 80, 0, 0) << QString();
    QTest::addRow("OK") << QStringLiteral("bsSkinButton1") << QStringLiteral("clientArea")
                        << QRect(112, 176, 75, 25) << QStringLiteral("&OK");
}

void TestAbout::controlsStandWhereTheyShould()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    FakeSeams seams;
    AppFolderFixture app(false);
    TAboutBox box;
    QCOMPARE(box.windowTitle(), QStringLiteral("About"));
    QCOMPARE(box.clientSize(), QSize(298, 213));
    auto *control = box.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->pos(), geometry.topLeft());
    if (!geometry.size().isEmpty())
        QCOMPARE(control->size(), geometry.size());
    if (!text.isEmpty())
        QCOMPARE(control->property("text").toString(), text);
    // Every text fits inside the panel.
    if (parent == QLatin1String("bsSkinPanel1"))
        QVERIFY(QRect(QPoint(0, 0), box.bsSkinPanel1->size()).contains(control->geometry()));
    QVERIFY(!box.Notice->text().isEmpty());
    QVERIFY(seams.messages.shown.isEmpty());
}

void TestAbout::versionLineIsBuiltAnewEachTime()
{
    FakeSeams seams;
    AppFolderFixture app(false);
    const QString expected = QStringLiteral("Version") + GetVersionText();
    QVERIFY(GetVersionText().count(QLatin1Char('.')) == 3);
    TAboutBox first;
    QCOMPARE(first.Version->text(), expected);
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
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(!box.isVisible());
}

void TestAbout::skinComesFromTheSettings_data()
{
    QTest::addColumn<QByteArray>("settings"); // empty: no settings file
    QTest::addColumn<QString>("skin");
    QTest::addColumn<bool>("skinned");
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
    const QImage picture = TAboutBox::programPicture();
    QCOMPARE(picture.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) != 0)
                colours.insert(picture.pixel(x, y));
        }
    }
    QVERIFY(colours.size() >= 4);
    QVERIFY(colours.size() <= 16);
}

QTEST_MAIN(TestAbout)
#include "test_about.moc"
