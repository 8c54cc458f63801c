// SPDX-License-Identifier: GPL-3.0-or-later
// The screen's pace: a stream of changes is shown at most ten times a second, the newest state
// each time; a change that comes alone is shown at once.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "tests/support/manual_ticker.h"
#include "ui/screen_pace.h"

namespace sorvanta {
namespace {

using namespace std::chrono_literals;

class ScreenPaceTest : public testing::Test {
  protected:
    // A change of the state shown: the newest value.
    void change(int value) {
        state = value;
        pace.changed();
    }

    test::ManualTicker ticker;
    int state = 0;
    std::vector<int> shown;  // the state at each showing
    std::vector<test::ManualTicker::TimePoint> shown_at;
    ScreenPace pace{ticker, [this] {
                        shown.push_back(state);
                        shown_at.push_back(ticker.now());
                    }};
};

// A change every millisecond for two seconds: at most ten showings a second, none closer than a
// frame apart, and the last change is shown once the frame is over.
TEST_F(ScreenPaceTest, StreamIsShownTenTimesASecondAtMost) {
    for (int i = 1; i <= 2000; ++i) {
        change(i);
        ticker.advance(1ms);
    }
    ticker.advance(ScreenPace::kFrame);
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(shown.size(), 21u);
    EXPECT_GE(shown.size(), 19u);
    for (std::size_t i = 1; i < shown_at.size(); ++i) {
        EXPECT_GE(shown_at[i] - shown_at[i - 1], ScreenPace::kFrame);
        EXPECT_GT(shown[i], shown[i - 1]);
    }
    EXPECT_EQ(shown.back(), 2000);
}

// Changes further apart than a frame are each shown the moment they come, in order.
TEST_F(ScreenPaceTest, SlowChangesAreEachShownAtOnce) {
    std::vector<int> expected;
    for (int i = 1; i <= 20; ++i) {
        change(i);
        expected.push_back(i);
        ASSERT_EQ(shown, expected);
        ticker.advance(ScreenPace::kFrame + 10ms);
    }
    EXPECT_EQ(shown, expected);
}

// show_now() shows what is pending at once (the run stops), and nothing when nothing is.
TEST_F(ScreenPaceTest, ShowNowShowsWhatIsPending) {
    change(1);
    change(2);
    EXPECT_EQ(shown, std::vector<int>{1});
    pace.show_now();
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));
    pace.show_now();
    ticker.advance(ScreenPace::kFrame);
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace sorvanta
