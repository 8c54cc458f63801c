#include <gtest/gtest.h>

#include <QCoreApplication>

// One application object for the whole binary: the port's notifiers need an event loop.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
