// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Records a test leaves kept at END go to the rescue file of the user's data directory: here
// one of this test program's own, not the real one of whoever runs the tests. Nothing is made
// there unless a test rescues something, and it goes when the program ends.
std::string& test_data_home() {
    static std::string path = (std::filesystem::temp_directory_path() /
                               ("sorvanta-test-data-" + std::to_string(::getpid())))
                                  .string();
    return path;
}

// The settings file and the COM aliases likewise: a Close of the Setting window writes the
// settings, which must never land in the real configuration of whoever runs the tests. Tests
// that look at aliases or settings set a directory of their own.
std::string& test_config_home() {
    static std::string path = (std::filesystem::temp_directory_path() /
                               ("sorvanta-test-config-" + std::to_string(::getpid())))
                                  .string();
    return path;
}

// And the publishing positions: a window started on settings that name a broker keeps one.
std::string& test_state_home() {
    static std::string path = (std::filesystem::temp_directory_path() /
                               ("sorvanta-test-state-" + std::to_string(::getpid())))
                                  .string();
    return path;
}

void remove_test_homes() {
    std::error_code ignored;
    std::filesystem::remove_all(test_data_home(), ignored);
    std::filesystem::remove_all(test_config_home(), ignored);
    std::filesystem::remove_all(test_state_home(), ignored);
}

}  // namespace

// One application object for each test program, on the offscreen platform: the widgets, the
// headless window's timer and the serial component's notifiers all need an event loop on this
// thread, and no display is needed.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Tests that end the program run in a fresh copy of this binary, not in a fork of a
    // process that already has the window system's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_DATA_HOME", test_data_home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", test_config_home().c_str(), 1);
    setenv("XDG_STATE_HOME", test_state_home().c_str(), 1);
    std::atexit(remove_test_homes);
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvanta"));
    return RUN_ALL_TESTS();
}
