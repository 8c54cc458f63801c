// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/directory_watch.h"

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/manual_ticker.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

constexpr int kWithin = 2000;  // ms: a change is seen well within this

// /dev/serial/by-id as it comes and goes with USB adapters: missing at first, made nested,
// removed with the last adapter and made again. The kernel's notifications come as they come;
// the settling after them is moved on by hand, and takes its full time.
class WatchedDirectories : public testing::Test {
  protected:
    // Waits for `done`, moving time on to each settling as soon as one waits.
    bool soon(const std::function<bool()>& done) {
        return QTest::qWaitFor(
            [&] {
                const auto before = ticker.now();
                if (ticker.advance_to_next()) {
                    EXPECT_EQ(ticker.now() - before, DirectoryWatch::kSettle);
                }
                return done();
            },
            kWithin);
    }
    bool told_after(int before) {
        return soon([&] { return told > before; });
    }
    bool watching(std::size_t directories) {
        return soon([&] { return watch.watched().size() == directories; });
    }

    static std::string made(const std::string& directory) {
        std::filesystem::create_directory(directory);
        return directory;
    }

    test::TempDir root;
    const std::string top = made(root.file("dev"));  // there before the watch, as /dev is
    const std::string middle = top + "/serial";
    const std::string bottom = middle + "/by-id";
    int told = 0;
    test::ManualTicker ticker;
    DirectoryWatch watch{{top, middle, bottom}, ticker, [this] { ++told; }};
};

TEST_F(WatchedDirectories, MissingDirectoriesAreWatchedOnceMade) {
    EXPECT_EQ(watch.watched(), std::vector<std::string>{top});
    std::filesystem::create_directories(bottom);
    EXPECT_TRUE(told_after(0));
    ASSERT_TRUE(watching(3)) << watch.watched().size();

    // An entry in the deepest one, made after it was taken up, is told of.
    const int before = told;
    test::write_file(bottom + "/usb-Adapter-if00-port0", "");
    EXPECT_TRUE(told_after(before));
}

TEST_F(WatchedDirectories, DirectoriesRemovedAndMadeAgainAreWatchedAgain) {
    std::filesystem::create_directories(bottom);
    ASSERT_TRUE(watching(3));
    std::filesystem::remove_all(middle);
    ASSERT_TRUE(watching(1));

    std::filesystem::create_directories(bottom);
    ASSERT_TRUE(watching(3));
    const int before = told;
    test::write_file(bottom + "/usb-Adapter-if00-port0", "");
    EXPECT_TRUE(told_after(before));
}

TEST_F(WatchedDirectories, EntriesComingAndGoingAreTold) {
    int before = told;
    test::write_file(top + "/ttyUSB0", "");
    EXPECT_TRUE(told_after(before));
    before = told;
    std::filesystem::remove(top + "/ttyUSB0");
    EXPECT_TRUE(told_after(before));
}

}  // namespace
}  // namespace sorvanta
