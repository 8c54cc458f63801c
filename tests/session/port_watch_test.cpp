// SPDX-License-Identifier: GPL-3.0-or-later
// The one wait for a port's device, the session's after a pull and the logger's at its start: a
// look once a second only while watching, on a ticker the test moves on, over device paths in a
// temporary directory.
#include "session/port_watch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/manual_ticker.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

using std::chrono::milliseconds;

class Watch : public testing::Test {
  protected:
    void plug_in() { test::write_file(device, ""); }

    test::TempDir dir;
    std::string device = dir.file("ttyUSB0");
    bool over = false;
    bool takes = true;  // what the next taking says
    int taken = 0;
    test::ManualTicker ticker;
    PortWatch watch{ticker, PortWatch::Hooks{
                                .over = [this] { return over; },
                                .device = [this] { return device; },
                                .take =
                                    [this] {
                                        ++taken;
                                        return takes;
                                    },
                            }};
};

TEST_F(Watch, ADeviceThereIsTakenAtOnceAndNothingIsWatched) {
    plug_in();
    EXPECT_TRUE(watch.take_or_watch());
    EXPECT_EQ(taken, 1);
    EXPECT_FALSE(watch.watching());
    EXPECT_TRUE(ticker.running().empty());
}

TEST_F(Watch, AMissingDeviceIsLookedForOnceASecondQuietlyUntilItIsThere) {
    EXPECT_FALSE(watch.take_or_watch());
    EXPECT_TRUE(watch.watching());
    EXPECT_EQ(ticker.running(), std::vector<milliseconds>{PortWatch::kLookInterval});
    ticker.advance(milliseconds(999));
    EXPECT_EQ(watch.looks(), 0);
    ticker.advance(milliseconds(1) + 2 * PortWatch::kLookInterval);
    EXPECT_EQ(watch.looks(), 3);
    EXPECT_EQ(taken, 0);

    plug_in();
    ticker.advance(PortWatch::kLookInterval);
    EXPECT_EQ(watch.looks(), 4);
    EXPECT_EQ(taken, 1);
    EXPECT_FALSE(watch.watching());
    // A watch at rest wakes nothing.
    EXPECT_TRUE(ticker.running().empty());
    ticker.advance(std::chrono::hours(1));
    EXPECT_EQ(watch.looks(), 4);
}

TEST_F(Watch, ADeviceNotTakenIsLookedForAgain) {
    plug_in();
    takes = false;  // busy, or gone again
    EXPECT_TRUE(watch.take_or_watch());
    EXPECT_EQ(taken, 1);
    EXPECT_TRUE(watch.watching());
    ticker.advance(PortWatch::kLookInterval);
    EXPECT_EQ(taken, 2);
    takes = true;
    ticker.advance(PortWatch::kLookInterval);
    EXPECT_EQ(taken, 3);
    EXPECT_FALSE(watch.watching());
}

TEST_F(Watch, BeginWaitsAnIntervalForTheFirstLook) {
    plug_in();
    watch.begin();
    EXPECT_EQ(taken, 0);
    ticker.advance(PortWatch::kLookInterval - milliseconds(1));
    EXPECT_EQ(taken, 0);
    ticker.advance(milliseconds(1));
    EXPECT_EQ(taken, 1);
}

TEST_F(Watch, AWaitOverEndsTheWatchWithoutTakingTheDevice) {
    watch.begin();
    plug_in();
    over = true;
    ticker.advance(PortWatch::kLookInterval);
    EXPECT_EQ(watch.looks(), 1);
    EXPECT_EQ(taken, 0);
    EXPECT_FALSE(watch.watching());
}

TEST_F(Watch, NoDeviceToLookForLetsTheLookPass) {
    watch.begin();
    plug_in();
    const std::string there = device;
    device.clear();  // the port is not ready to be taken yet
    ticker.advance(3 * PortWatch::kLookInterval);
    EXPECT_EQ(watch.looks(), 3);
    EXPECT_EQ(taken, 0);
    device = there;
    ticker.advance(PortWatch::kLookInterval);
    EXPECT_EQ(taken, 1);
}

TEST_F(Watch, EndStopsTheLooks) {
    watch.begin();
    ticker.advance(PortWatch::kLookInterval);
    watch.end();
    plug_in();
    ticker.advance(10 * PortWatch::kLookInterval);
    EXPECT_EQ(watch.looks(), 1);
    EXPECT_EQ(taken, 0);
}

// A device the system is still setting up is there before it is ours to open: it gets one more
// look, then it is taken whatever it is, and the taking says what is wrong.
TEST_F(Watch, ADeviceNotOursYetGetsOneMoreLook) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may open anything: no device is ever not ours";
    }
    watch.begin();
    plug_in();
    ASSERT_EQ(::chmod(device.c_str(), 0), 0);
    ticker.advance(PortWatch::kLookInterval);
    EXPECT_EQ(taken, 0);
    ticker.advance(PortWatch::kLookInterval);
    EXPECT_EQ(taken, 1);
}

TEST(PortWatchThere, ANameThatLeadsNowhereIsNoDevice) {
    const test::TempDir dir;
    EXPECT_FALSE(PortWatch::there(""));
    EXPECT_FALSE(PortWatch::there(dir.file("ttyUSB9")));
    EXPECT_TRUE(PortWatch::there(dir.path()));
    ASSERT_EQ(::symlink(dir.file("gone").c_str(), dir.file("link").c_str()), 0);
    EXPECT_FALSE(PortWatch::there(dir.file("link")));
}

}  // namespace
}  // namespace sorvanta
