#include <gtest/gtest.h>

#include <QCoreApplication>

// One application object for the whole binary: the headless window's timer and the serial
// component's notifiers need an event loop on this thread.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
