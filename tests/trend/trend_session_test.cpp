// SPDX-License-Identifier: GPL-3.0-or-later
// The trend over a real acquisition session on a pseudo-terminal instrument, and opened from
// the main window.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <QAbstractAxis>
#include <QAbstractSeries>
#include <QChart>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/data_files.h"
#include "acquisition/record_assembly.h"
#include "serial/serial_port.h"
#include "session/acquisition_session.h"
#include "session/qt_ticker.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/recording_listener.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_settings.h"
#include "tests/support/waiting.h"
#include "tests/trend/trend_printers.h"
#include "tests/trend/view_session.h"
#include "ui/main_window.h"
#include "ui/trend_chart.h"
#include "ui/trend_window.h"
#include "ui/twips.h"

namespace sorvanta {
namespace {

using test::may25;

template <typename Widget>
Widget* control(const QObject& parent, const char* name) {
    auto* found = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

LocalTime eight(int second) {
    return may25(8, 0, static_cast<std::uint16_t>(second));
}

// A stamped run on a pseudo-terminal instrument aliased as COM1, its data files in a temporary
// directory, its clock standing where the test puts it. The session keeps real time, on the
// line's pace; the trend draws on a ticker the test moves on.
class TrendOverASession : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(com1.aliased()) << com1.error(); }

    [[nodiscard]] Settings stamped_settings() const {
        Settings settings = test::settings_in(data.path(), "e2e");
        settings.stamp_date_time = true;
        settings.stamp_milliseconds = true;
        return settings;
    }

    // A record's line from the instrument at `at`, once the session has shown it.
    void record_at(const LocalTime& at, const std::string& line) {
        clock.set(at);
        ASSERT_TRUE(com1.instrument().write_all(line + "\r\n"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.last_record().ends_with(line); },
                                    test::kPatienceMs));
    }

    test::AliasedInstrument com1;
    test::TempDir data;
    test::FixedClock clock{eight(0)};
    QtTicker line_ticker;
    test::ManualTicker ticker;
    test::RecordingListener shown;
};

TEST_F(TrendOverASession, PlotsTheRunsRecordsAndLeavesItsDataFileAsItWouldBe) {
    AcquisitionSession session(stamped_settings(),
                               SessionOptions{.ticker = &line_ticker, .clock = clock.clock()});
    const SessionObservers::Subscription showing = session.subscribe(shown);
    TrendWindow trend(session, ticker, clock.clock());
    trend.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&trend));
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.port().is_open(); }, test::kPatienceMs));
    ASSERT_TRUE(com1.instrument().write_all("s1\r\ns2\r\ns3\r\n"));
    // The trend takes every record the session hands over.
    const std::vector<std::string> lines{"ST,+0012.500 g", "ST,+0013.000 g", "ST,OL",
                                         "ST,+0011.750 g"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        record_at(eight(10 + static_cast<int>(i)), lines[i]);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return trend.records().history().value_count() == 3; },
                                test::kPatienceMs));
    const std::uint64_t drawn = trend.pictures();
    ASSERT_TRUE(ticker.advance_to_next());
    EXPECT_GT(trend.pictures(), drawn);
    EXPECT_EQ(trend.picture(), (std::vector<TrendPoint>{{millis_of_day(eight(10)), 12.5},
                                                        {millis_of_day(eight(11)), 13},
                                                        {millis_of_day(eight(13)), 11.75}}));
    EXPECT_EQ(control<QLabel>(trend, "lblWithoutNumber")->text(),
              QStringLiteral("Without a number: 1"));

    // The file holds the records as it would without the trend.
    std::string expected = header_line(eight(10), "e2e") + "\r\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        expected += format_stamp(eight(10 + static_cast<int>(i)), true) + "," + lines[i] + "\r\n";
    }
    EXPECT_EQ(test::read_file(session.data_file()), expected);

    // Closed, the trend takes no more; the run goes on.
    trend.close();
    record_at(eight(20), "ST,+0010.000 g");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return test::read_file(session.data_file()).ends_with("ST,+0010.000 g\r\n"); },
        test::kPatienceMs));
    EXPECT_EQ(trend.records().history().value_count(), 3u);
    EXPECT_TRUE(session.stop());
}

// The main window over a session whose records the test hands over.
class TrendFromTheMainWindow : public testing::Test {
  protected:
    TrendFromTheMainWindow() : session(test::settings_in(data.path())) {
        window.attach(session);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    test::TempDir data;
    test::ViewSession session;
    test::ManualTicker ticker;
    MainWindow window{ticker};
};

TEST_F(TrendFromTheMainWindow, TheButtonsStandRightOfTheCaptionLabel) {
    auto* button = control<QPushButton>(window, "cmdTrend");
    auto* monitor = control<QPushButton>(window, "cmdMonitor");
    ASSERT_NE(button, nullptr);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Trend"));
    EXPECT_EQ(monitor->text(), QStringLiteral("Monitor"));
    // The Trend button and the Monitor button share the room the Trend button had alone.
    EXPECT_EQ(button->geometry(), twips_rect(6120, 360, 720, 255));
    EXPECT_EQ(monitor->geometry(), twips_rect(6855, 360, 720, 255));
    EXPECT_FALSE(button->geometry().intersects(monitor->geometry()));
    // Within the room right of the label at its height; the label stays where it was.
    const QRect room(px(6015), px(360), px(7890) - px(6015), px(255));
    EXPECT_TRUE(room.contains(button->geometry()));
    EXPECT_TRUE(room.contains(monitor->geometry()));
    auto* label = control<QLabel>(window, "lbl_title");
    EXPECT_EQ(label->geometry(), twips_rect(1560, 360, 4455, 255));
    EXPECT_FALSE(label->geometry().intersects(button->geometry()));
    // The layout's tab order stays as it was.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(monitor->focusPolicy(), Qt::NoFocus);
}

TEST_F(TrendFromTheMainWindow, ButtonAndCtrlTOpenOneNonModalTrend) {
    // The main window's own view listens from the attaching on.
    constexpr std::size_t kWindowsView = 1;
    EXPECT_EQ(session.views(), kWindowsView);
    QTest::mouseClick(control<QPushButton>(window, "cmdTrend"), Qt::LeftButton);
    TrendWindow* trend = window.trend_window();
    ASSERT_NE(trend, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(trend));
    EXPECT_TRUE(trend->windowTitle().startsWith(QStringLiteral("Trend")));
    // Beside the main window, never over its records.
    EXPECT_FALSE(trend->frameGeometry().intersects(window.frameGeometry()));
    EXPECT_EQ(trend->windowModality(), Qt::NonModal);
    EXPECT_FALSE(trend->isModal());
    EXPECT_EQ(session.views(), kWindowsView + 1);
    // The main window goes on answering with the trend open.
    EXPECT_TRUE(control<QPushButton>(window, "Command1")->isEnabled());

    // Asked again, the same window comes to the front.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(window.trend_window(), trend);
    EXPECT_EQ(session.views(), kWindowsView + 1);

    // Closing it ends its listening, and it goes.
    trend->close();
    EXPECT_EQ(session.views(), kWindowsView);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window.trend_window() == nullptr; }, test::kPatienceMs));

    // Ctrl+T opens a fresh one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
    ASSERT_NE(window.trend_window(), nullptr);
    EXPECT_TRUE(window.trend_window()->isVisible());
    EXPECT_EQ(session.views(), kWindowsView + 1);

    // A session about to go takes the trend with it, and the window's view stops listening.
    window.detach();
    EXPECT_EQ(window.trend_window(), nullptr);
    EXPECT_EQ(session.views(), 0u);
}

// Each trend window goes whole when it closes: its chart, the chart's series and axes with it.
// What a view or a chart might make for itself and drop, out of the test's sight, is for
// LeakSanitizer to find in the sanitizers' build; one window alone can leave a stale pointer
// that hides its leak, many cannot.
TEST_F(TrendFromTheMainWindow, OpenedAndClosedOverAndOverLeavesNothingBehind) {
    constexpr int kCycles = 20;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        QTest::mouseClick(control<QPushButton>(window, "cmdTrend"), Qt::LeftButton);
        const QPointer<TrendWindow> trend = window.trend_window();
        ASSERT_NE(trend, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(trend));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !trend->filling(); }, test::kPatienceMs));
        auto* view = control<TrendChart>(*trend, "trendChart");
        ASSERT_NE(view, nullptr);
        std::vector<QPointer<QObject>> parts{view, view->chart()};
        for (QAbstractSeries* series : view->chart()->series()) {
            parts.emplace_back(series);
        }
        for (QAbstractAxis* axis : view->chart()->axes()) {
            parts.emplace_back(axis);
        }
        ASSERT_EQ(parts.size(), 5u);  // the view, its chart, one series and two axes

        trend->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return trend == nullptr; }, test::kPatienceMs));
        EXPECT_EQ(window.trend_window(), nullptr);
        for (const QPointer<QObject>& part : parts) {
            EXPECT_TRUE(part.isNull()) << "a part of the closed trend is still there";
        }
    }
    // The main window's own view is the only listener left.
    EXPECT_EQ(session.views(), 1u);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "the trend windows left memory behind";
#endif
}

}  // namespace
}  // namespace sorvanta
