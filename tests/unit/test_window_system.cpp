// CanPlaceWindows says truly whether the window system puts a window where the program asks
// and reports that position back. Run on the offscreen platform by CTest, and on Wayland under
// weston by tests/e2e/test_wayland.sh.
#include <QTest>
#include <QWidget>

#include "platform/shell/WindowSystem.h"
#include "tests/support/TestMain.h"

class WindowSystemTest : public QObject {
    Q_OBJECT

  private slots:
    void placedWindowReportsItsPosition() {
        const QPoint asked(191, 113);
        QWidget window;
        window.resize(300, 200);
        window.move(asked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const bool placed = window.pos() == asked;
        qInfo("platform %s: asked for (191, 113), reads (%d, %d)",
              qPrintable(QGuiApplication::platformName()), window.pos().x(), window.pos().y());
        QCOMPARE(CanPlaceWindows(), placed);
    }
};

QUILLET_TEST_MAIN(WindowSystemTest)
#include "test_window_system.moc"
