#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>

// Widget tests run on the offscreen platform with one application object for the process.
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
