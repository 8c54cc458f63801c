#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>

// One application object for each test program, on the offscreen platform: the widgets, the
// headless window's timer and the serial component's notifiers all need an event loop on this
// thread, and no display is needed.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Tests that end the program run in a fresh copy of this binary, not in a fork of a
    // process that already has the window system's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvanta"));
    return RUN_ALL_TESTS();
}
