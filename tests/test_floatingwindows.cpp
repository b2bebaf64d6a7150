// Windows held at their size from showing to their first exposure (what makes tiling Wayland
// compositors float them), then given back their own limits.
#include "app/FloatingWindows.h"

#include <QApplication>
#include <QDialog>
#include <QShowEvent>
#include <QTest>

namespace {

// Records the size limits the window has when its own show event comes, after the filters.
class Probe : public QWidget
{
public:
    // Passing no parent makes the widget a window of its own whenever the flags ask for one; with
    // Qt::Widget it stays a plain widget until it is given a parent.
    explicit Probe(Qt::WindowFlags flags)
        : QWidget(nullptr, flags)
    {
    }
    QSize minimumAtShow;
    QSize maximumAtShow;
    int shows = 0;

protected:
    // The limits are read before the base handler runs. The counter lets each test check that
    // exactly one show event arrived per show().
    void showEvent(QShowEvent *event) override
    {
        minimumAtShow = minimumSize();
        maximumAtShow = maximumSize();
        ++shows;
        QWidget::showEvent(event);
    }
};

} // namespace

class TestFloatingWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void pinnedUntilExposed_data();
    void pinnedUntilExposed();
    void pinnedAgainWhenShownAgain();
    void childWidgetsAreLeftAlone();
};

// With pinning off, even a dialog keeps its own limits. A tool tip is left alone even with pinning
// on.
void TestFloatingWindows::pinnedUntilExposed_data()
{
    QTest::addColumn<bool>("pinning");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("pinned");
    QTest::addRow("dialog") << true << int(Qt::Dialog) << true;
    QTest::addRow("frameless dialog") << true << int(Qt::Dialog | Qt::FramelessWindowHint) << true;
    QTest::addRow("window") << true << int(Qt::Window) << true;
    QTest::addRow("popup menu") << true << int(Qt::Popup) << true;
    QTest::addRow("tool tip") << true << int(Qt::ToolTip) << false;
    QTest::addRow("not on wayland") << false << int(Qt::Dialog) << false;
}

// The minimum is 100x80 and the size 300x200. A pinned window shows with both limits at 300x200;
// an unpinned one shows with 100x80 and QWIDGETSIZE_MAX.
void TestFloatingWindows::pinnedUntilExposed()
{
    QFETCH(bool, pinning);
    QFETCH(int, flags);
    QFETCH(bool, pinned);
    FloatingWindows floating(pinning);
    Probe window { Qt::WindowFlags(flags) };
    window.setMinimumSize(100, 80);
    window.resize(300, 200);
    window.show();
    QCOMPARE(window.shows, 1);
    if (pinned) {
        QCOMPARE(window.minimumAtShow, QSize(300, 200));
        QCOMPARE(window.maximumAtShow, QSize(300, 200));
    } else {
        QCOMPARE(window.minimumAtShow, QSize(100, 80));
        QCOMPARE(window.maximumAtShow, QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    }
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Its own limits come back after the first frame: it can be resized as before.
    QTRY_COMPARE(window.minimumSize(), QSize(100, 80));
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(window.size(), QSize(300, 200));
}

// Hiding and showing again pins to the size at the new show (250x170), not the first one. The
// minimum, never set, comes back as 0x0.
void TestFloatingWindows::pinnedAgainWhenShownAgain()
{
    FloatingWindows floating(true);
    Probe window { Qt::Dialog };
    window.resize(240, 160);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    window.hide();
    window.resize(250, 170);
    window.show();
    QCOMPARE(window.shows, 2);
    QCOMPARE(window.maximumAtShow, QSize(250, 170));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QCOMPARE(window.minimumSize(), QSize(0, 0));
}

void TestFloatingWindows::childWidgetsAreLeftAlone()
{
    FloatingWindows floating(true);
    QDialog dialog;
    dialog.resize(300, 200);
    // The dialog becomes the child's parent, owns it and deletes it. The child is shown along with
    // the dialog and must keep its unbounded maximum.
    auto *child = new Probe(Qt::Widget);
    child->setParent(&dialog);
    child->resize(50, 40);
    dialog.show();
    QCOMPARE(child->shows, 1);
    QCOMPARE(child->maximumAtShow, QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

QTEST_MAIN(TestFloatingWindows)
#include "test_floatingwindows.moc"
