// SPDX-License-Identifier: GPL-3.0-or-later
// The trend window on the offscreen platform, over a session whose records the test hands over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/data_files.h"
#include "acquisition/record_assembly.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_settings.h"
#include "tests/support/waiting.h"
#include "tests/trend/trend_printers.h"
#include "tests/trend/view_session.h"
#include "trend/trend_export.h"
#include "trend/trend_view.h"
#include "ui/trend_chart.h"
#include "ui/trend_window.h"

namespace sorvanta {
namespace {

using test::may25;

// Finds a child of the window at any depth by its object name and type. A miss is recorded with
// the name and null is returned: the check is an EXPECT because gtest's ASSERT macros need a
// function that returns void.
template <typename Widget>
Widget* control(const QObject& parent, const char* name) {
    auto* found = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

// A line of a data file as the logger writes it.
std::string stamped_line(const LocalTime& t, const std::string& line) {
    // The flag `true` asks for milliseconds in the stamp, which the test with 200,000 lines needs
    // to give each line a time of its own.
    return format_stamp(t, true) + "," + line + "\r\n";
}

// The file typed into a save dialog, and its Save button pressed.
void choose(QFileDialog& dialog, const QString& path) {
    dialog.selectFile(path);
    // QFileDialog makes its own accept() protected, while QDialog declares it public. It is
    // virtual, so the call through the base class still runs the file dialog's handling of the
    // chosen name.
    static_cast<QDialog&>(dialog).accept();
}

// Takes plain ints so that loop counters can be passed without narrowing at each call; the values
// must fit a clock time, since the casts check nothing.
LocalTime at_second(int hour, int minute, int second) {
    return may25(static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute),
                 static_cast<std::uint16_t>(second));
}

// The trend of a session with its data files in a temporary directory, at 08:01:00 on the day
// the files are of. The window draws on a ticker the test moves on: a picture drawn by its timer
// takes no time of the test's.
class Trend : public testing::Test {
  protected:
    // The settings name the temporary directory, so `data` has to be built before `session`.
    // Members are built in the order they are declared, whatever is written here.
    Trend() : session(test::settings_in(data.path())) {}

    // Returns once the window is on screen and the reading of the files has ended, so records told
    // afterwards meet a history that is already filled. Data files must be written, and a
    // different time set on the clock, before this call. A failed ASSERT here leaves this helper
    // but does not by itself end the test that called it.
    void open() {
        window = std::make_unique<TrendWindow>(session, ticker, clock.clock());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->filling(); }, test::kPatienceMs));
    }

    // The data file of the day, in the directory: its header and `body`.
    void write_day_file(const std::string& name, const std::string& body) {
        // The header bears 07:00:00 whatever the file's name or the times in `body`; the tests
        // tell files apart by name and by the stamps on their lines.
        test::write_file(data.file(name),
                         header_line(at_second(7, 0, 0), "balance") + "\r\n" + body);
    }

    // Moves time on to the next picture drawn by the window's timer; false when none comes.
    bool next_picture() {
        // The count is taken first, then the ticker goes from one due time to the next until the
        // count moves. A tick that draws nothing is passed over, and a ticker with nothing left to
        // run ends the loop. Tests call this after handing over records, since the labels and the
        // picture are brought up to date by drawing.
        const std::uint64_t drawn = window->pictures();
        while (window->pictures() == drawn && ticker.advance_to_next()) {
        }
        return window->pictures() > drawn;
    }

    [[nodiscard]] QString label(const char* name) const {
        return control<QLabel>(*window, name)->text();
    }
    // Covers the whole day rather than the span on show, so a value from 07:30 counts although the
    // window opens on the ten minutes before 08:01.
    [[nodiscard]] TrendStatistics all() const {
        return window->records().history().statistics({0, kMillisPerDay});
    }

    // The order of these members matters. The window is given the session, the ticker and the
    // clock, and being declared last it is destroyed first, while they still exist. The directory
    // comes first and so outlives all of them.
    test::TempDir data;
    test::FixedClock clock{at_second(8, 1, 0)};
    test::ManualTicker ticker;
    test::ViewSession session;
    std::unique_ptr<TrendWindow> window;
};

// Each source has values that would give it away. Ten daily values and the one of 100 make 11; the
// unstamped 5 and 6 would raise the count to 13, and yesterday's 999 would become the maximum.
TEST_F(Trend, FillsFromTodaysStampedFilesAndLeavesUnstampedOnesOut) {
    std::string daily;
    for (int s = 0; s < 10; ++s) {
        daily += stamped_line(at_second(8, 0, s), "ST,+" + std::to_string(s) + ".000 g");
    }
    write_day_file(data_file_name(at_second(8, 0, 0), FileSpan::kDaily), daily);
    write_day_file(data_file_name(at_second(7, 0, 0), FileSpan::kHourly),
                   stamped_line(at_second(7, 30, 0), "ST,+100.000 g"));
    // Stamping was off for an hour: those records hold no time.
    write_day_file(data_file_name(at_second(6, 0, 0), FileSpan::kHourly),
                   "ST,+5.000 g\r\nST,+6.000 g\r\n");
    // Another day's file is none of today's.
    test::write_file(data.file("20050524.txt"),
                     stamped_line(LocalTime{2005, 5, 24, 8, 0, 0, 0}, "ST,+999.000 g"));

    // Built here rather than through open(), because the progress bar has to be connected before
    // the event loop runs and the first progress arrives.
    window = std::make_unique<TrendWindow>(session, ticker, clock.clock());
    auto* bar = control<QProgressBar>(*window, "prgFill");
    std::vector<int> progress;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) { progress.push_back(v); });
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->filling(); }, test::kPatienceMs));

    EXPECT_EQ(all().count, 11u);
    EXPECT_DOUBLE_EQ(all().maximum, 100);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1000);
    // Progress may repeat or skip values but does not go back, even though three files are read
    // one after another; it ends at 1000.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(label("lblMessage"), QStringLiteral("Read 11 values from 3 of today's data files; "
                                                  "2 lines without a stamp left out"));
    EXPECT_EQ(window->records().unit(), "g");
}

// A directory among today's file names is skipped by its name; what was read is still counted.
TEST_F(Trend, AnEntryThatCannotBeReadIsNamedBesideTheCounts) {
    std::string daily;
    for (int s = 0; s < 10; ++s) {
        daily += stamped_line(at_second(8, 0, s), "ST,+" + std::to_string(s) + ".000 g");
    }
    write_day_file(data_file_name(at_second(8, 0, 0), FileSpan::kDaily), daily);
    const std::string directory = data_file_name(at_second(9, 0, 0), FileSpan::kHourly);
    // The directory bears a valid hourly name for today, so the name alone does not rule it out
    // and the attempt to read it fails. The text and number expected below are those Linux gives
    // for EISDIR.
    std::filesystem::create_directories(data.file(directory));

    open();
    EXPECT_EQ(all().count, 10u);
    EXPECT_EQ(label("lblMessage").toStdString(), "Read 10 values from today's data file; " +
                                                     directory + " skipped: Is a directory (21)");
}

// The file holds 0 to 9 and the session tells 8 to 11, so 8 and 9 arrive by both ways. Merged
// rightly there are 12 values with a sum of 66 and a mean of 5.5. Doubling 8 and 9 would give 14
// values and a mean near 5.93; losing 10 and 11 would give 10 values and a mean of 4.5.
TEST_F(Trend, RecordsThatComeWhileTheFilesAreReadAreNeitherLostNorDoubled) {
    std::string daily;
    for (int s = 0; s < 10; ++s) {
        daily += stamped_line(at_second(8, 0, s), "ST,+" + std::to_string(s) + ".000 g");
    }
    write_day_file(data_file_name(at_second(8, 0, 0), FileSpan::kDaily), daily);

    window = std::make_unique<TrendWindow>(session, ticker, clock.clock());
    // Before the event loop runs again, so before the worker's values can be merged: the last two
    // records were written before the worker opened the file and are in it too.
    for (int s = 8; s <= 11; ++s) {
        session.stamped(at_second(8, 0, s), "ST,+" + std::to_string(s) + ".000 g");
    }
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->filling(); }, test::kPatienceMs));
    EXPECT_EQ(all().count, 12u);
    EXPECT_DOUBLE_EQ(all().mean, 5.5);  // 0 to 11, each once
    EXPECT_EQ(all().last, 11);
}

TEST_F(Trend, NoFilesToReadIsSaidSo) {
    open();
    EXPECT_EQ(all().count, 0u);
    EXPECT_EQ(label("lblMessage"), QStringLiteral("No data file of today to read"));
    EXPECT_EQ(label("lblStatistics"), QStringLiteral("No values in the span shown"));
}

// Of five records three hold a number: 12.5, 10 and 11, with a sum of 33.5 and so a mean of
// 11.1667. "OL" and the dashes are counted apart and add no point to the picture.
TEST_F(Trend, ShowsTheSpansFiguresAndCountsRecordsWithoutANumber) {
    open();
    session.stamped(at_second(8, 0, 40), "ST,+0012.500 g");
    session.stamped(at_second(8, 0, 45), "ST,OL");
    session.stamped(at_second(8, 0, 50), "ST,+0010.000 g");
    session.bare(at_second(8, 0, 55), "ST,+0011.000 g");  // stamping turned off meanwhile
    session.stamped(at_second(8, 0, 56), "ST,-----");
    ASSERT_TRUE(next_picture());
    EXPECT_EQ(label("lblStatistics"),
              QStringLiteral("Last 11 g   Min 10   Max 12.5   Mean 11.1667"));
    EXPECT_EQ(label("lblWithoutNumber"), QStringLiteral("Without a number: 2"));
    // The unstamped record stands at 08:00:55, the time its line ended, so a live record keeps its
    // place without a stamp. In a file such a line has no time to go by and is left out.
    EXPECT_EQ(window->picture(),
              (std::vector<TrendPoint>{{millis_of_day(at_second(8, 0, 40)), 12.5},
                                       {millis_of_day(at_second(8, 0, 50)), 10},
                                       {millis_of_day(at_second(8, 0, 55)), 11}}));
    auto* chart = control<TrendChart>(*window, "trendChart");
    EXPECT_EQ(chart->point_count(), 3);
    // value(0) gives null when there is no vertical axis, and the cast gives null for an axis of
    // another kind, so the one check below covers both.
    auto* values = qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->titleText(), QStringLiteral("g"));
    // The values with a twentieth of their spread, 9.875 to 12.625, out to whole steps.
    EXPECT_DOUBLE_EQ(values->min(), 9.5);
    EXPECT_DOUBLE_EQ(values->max(), 13);
    // From 9.5 to 13 in steps of 0.5 there are seven steps, hence eight ticks with both ends
    // counted.
    EXPECT_EQ(values->tickCount(), 8);
}

TEST_F(Trend, AStopOfMinutesBreaksTheLine) {
    open();
    for (int s = 0; s < 10; ++s) {
        session.stamped(at_second(7, 55, s), "ST,+1.000 g");
    }
    // STOP at 07:55:09, START three minutes later.
    for (int s = 10; s < 20; ++s) {
        session.stamped(at_second(7, 58, s), "ST,+2.000 g");
    }
    ASSERT_TRUE(next_picture());
    auto* chart = control<TrendChart>(*window, "trendChart");
    // The break adds no point of its own and drops none: the 20 values are spread over two pieces
    // of line. From 07:55:09 to 07:58:10 is a gap of 181 seconds against one second between
    // neighbours.
    EXPECT_EQ(chart->point_count(), static_cast<qsizetype>(window->picture().size()));
    EXPECT_EQ(chart->line_pieces(), 2);
}

TEST_F(Trend, PauseFreezesThePictureWhileRecordsGoOn) {
    open();
    session.stamped(at_second(8, 0, 50), "ST,+1.000 g");
    ASSERT_TRUE(next_picture());
    const std::vector<TrendPoint> frozen = window->picture();
    const QString figures = label("lblStatistics");
    ASSERT_EQ(frozen.size(), 1u);

    QTest::mouseClick(control<QPushButton>(*window, "cmdPause"), Qt::LeftButton);
    EXPECT_TRUE(window->paused());
    EXPECT_FALSE(window->redrawing());
    const std::uint64_t drawn = window->pictures();
    clock.set(at_second(8, 1, 5));
    session.stamped(at_second(8, 1, 2), "ST,+2.000 g");
    session.stamped(at_second(8, 1, 4), "ST,+3.000 g");
    // Three times the slowest interval, so a timer still running would have fired whatever rate it
    // had chosen. Events are then processed in case a drawing was posted rather than done at once.
    ticker.advance(3 * kSlowestRedraw);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->pictures(), drawn);
    EXPECT_EQ(window->picture(), frozen);
    EXPECT_EQ(label("lblStatistics"), figures);
    EXPECT_EQ(window->records().history().value_count(), 3u);  // taken all the same

    QTest::mouseClick(control<QPushButton>(*window, "cmdPause"), Qt::LeftButton);
    EXPECT_FALSE(window->paused());
    EXPECT_TRUE(window->redrawing());
    // Resuming draws within the click itself: the two records taken during the pause are in the
    // picture without a further tick.
    EXPECT_EQ(window->picture().size(), 3u);
    // The span ends one millisecond after the clock's time: 08:01:05 is 28,865,000 ms into the
    // day, so `to` is 28,865,001.
    EXPECT_EQ(window->shown().to, millis_of_day(at_second(8, 1, 5)) + 1);
}

TEST_F(Trend, SaysWhetherItFollowsOrWhereItStands) {
    open();
    EXPECT_EQ(label("lblFollowing"), QStringLiteral("Following"));
    QTest::mouseClick(control<QPushButton>(*window, "cmdPause"), Qt::LeftButton);
    EXPECT_EQ(label("lblFollowing"), QStringLiteral("Paused at 08:01:00"));
    QTest::mouseClick(control<QPushButton>(*window, "cmdPause"), Qt::LeftButton);
    EXPECT_EQ(label("lblFollowing"), QStringLiteral("Following"));
    // Dragged back half the plot: it stands at the span's right edge, five minutes ago.
    auto* chart = control<TrendChart>(*window, "trendChart");
    const double width = chart->chart()->plotArea().width();
    // The signal carries the distance dragged and the width of the plot, and their ratio sets the
    // move: half of ten minutes is five, so 08:01:00 becomes 07:56:00. Emitting it directly spares
    // the test the rounding to pixels that a real mouse drag brings.
    emit chart->dragged(width / 2, width);
    EXPECT_EQ(label("lblFollowing"), QStringLiteral("Paused at 07:56:00"));
    emit chart->double_clicked();
    EXPECT_EQ(label("lblFollowing"), QStringLiteral("Following"));
}

TEST_F(Trend, SpanButtonsChooseTheSpanFollowingTheNewest) {
    open();
    struct Row {
        const char* button;
        TrendSpan span;
    };
    // Ten minutes stands last because the window opens with that span: clicked first, its button
    // would have nothing to change and the checks would prove little.
    const std::array<Row, 4> rows{{{"optMinute", TrendSpan::kMinute},
                                   {"optHour", TrendSpan::kHour},
                                   {"optDay", TrendSpan::kDay},
                                   {"optTenMinutes", TrendSpan::kTenMinutes}}};
    const DayMillis now = millis_of_day(clock.now());
    for (const Row& row : rows) {
        QTest::mouseClick(control<QPushButton>(*window, row.button), Qt::LeftButton);
        EXPECT_EQ(window->time_axis(), chosen_span(row.span)) << row.button;
        EXPECT_EQ(window->shown(), shown_span(chosen_span(row.span), now)) << row.button;
        EXPECT_TRUE(control<QPushButton>(*window, row.button)->isChecked()) << row.button;
    }
    // Early in the day the hour starts at midnight; the day runs from midnight to now.
    QTest::mouseClick(control<QPushButton>(*window, "optDay"), Qt::LeftButton);
    // At 08:01:00 the day so far is 28,860,000 ms long, so the span is 0 to 28,860,001 rather than
    // a full 24 hours.
    EXPECT_EQ(window->shown(), (TimeSpan{0, now + 1}));
}

TEST_F(Trend, WheelDragAndDoubleClickMoveTheTimeAxis) {
    open();
    auto* chart = control<TrendChart>(*window, "trendChart");
    QWidget* plot = chart->viewport();
    const QRectF area = chart->chart()->plotArea();
    const QPointF middle = area.center();
    const DayMillis now = millis_of_day(clock.now());
    ASSERT_EQ(window->shown(), shown_span(chosen_span(TrendSpan::kTenMinutes), now));

    // An angle of 120 is one notch of an ordinary wheel, turned away from the user. It shortens
    // ten minutes to eight. Though the pointer is at the middle of the plot, the right edge stays
    // at the present, because the window is following.
    QWheelEvent away(middle, chart->mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot, &away);
    EXPECT_EQ(window->shown(), (TimeSpan{now + 1 - 8 * kMillisPerMinute, now + 1}));
    EXPECT_TRUE(window->time_axis().following);
    EXPECT_TRUE(window->redrawing());

    // A drag to the right by a quarter of the plot shows two minutes earlier.
    const QPoint from = middle.toPoint();
    const QPoint to = from + QPoint(static_cast<int>(area.width() / 4), 0);
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(plot, to);
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
    const TimeSpan dragged = window->shown();
    EXPECT_FALSE(window->time_axis().following);
    EXPECT_EQ(dragged.to - dragged.from, 8 * kMillisPerMinute);
    // The cast to int drops part of a pixel, so the end is compared with a tolerance. With a plot
    // 480 pixels wide, for example, eight minutes come to one second a pixel.
    EXPECT_NEAR(dragged.to, now + 1 - 2 * kMillisPerMinute, 2 * kMillisPerSecond);
    // A span put in place stays there and is not drawn on a timer.
    EXPECT_FALSE(window->redrawing());
    clock.set(at_second(8, 2, 0));
    QTest::mouseClick(control<QPushButton>(*window, "cmdPause"), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(*window, "cmdPause"), Qt::LeftButton);
    // The clock has moved on by a minute, yet pausing and resuming leaves a span that was put in
    // place where it was; resuming brings the present back only to a window that was following.
    EXPECT_EQ(window->shown(), dragged);

    QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, from);
    // The double click undoes the zoom as well as the drag: ten minutes again, not eight, and
    // ending at the clock's new time of 08:02:00.
    EXPECT_EQ(window->time_axis(), chosen_span(TrendSpan::kTenMinutes));
    EXPECT_EQ(window->shown(),
              shown_span(chosen_span(TrendSpan::kTenMinutes), millis_of_day(clock.now())));
    EXPECT_TRUE(window->redrawing());
}

TEST_F(Trend, DrawsOnATimerOnlyWhileShownAndFollowing) {
    window = std::make_unique<TrendWindow>(session, ticker, clock.clock());
    EXPECT_FALSE(window->redrawing());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(window->redrawing());
    const std::uint64_t drawn = window->pictures();
    ASSERT_TRUE(next_picture());
    ASSERT_TRUE(next_picture());
    // next_picture() stops at the first change of the count, so a sum of exactly two shows that
    // each drawing tick makes one picture.
    EXPECT_EQ(window->pictures(), drawn + 2);
    window->hide();
    EXPECT_FALSE(window->redrawing());
    window->show();
    EXPECT_TRUE(window->redrawing());
    window->showMinimized();
    // Hiding stops the timer within the call, but the minimised state may reach the window later
    // as an event, so this is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->redrawing(); }, test::kPatienceMs));
}

TEST_F(Trend, AtMidnightTheDayStartsAfresh) {
    // Set before open(), so that the window starts on the 25th and has a day to leave.
    clock.set(at_second(23, 59, 58));
    open();
    session.stamped(at_second(23, 59, 58), "ST,+1.000 g");
    ASSERT_TRUE(next_picture());
    EXPECT_EQ(window->picture().size(), 1u);
    clock.set(LocalTime{2005, 5, 26, 0, 0, 1, 0});
    // No record has come since midnight: the drawing tick itself finds the new date and empties
    // the history, so yesterday's value does not stay on a quiet line.
    ASSERT_TRUE(next_picture());
    EXPECT_EQ(window->records().history().day(), (CalendarDay{2005, 5, 26}));
    EXPECT_TRUE(window->picture().empty());
    // One second after midnight a ten-minute span cannot reach back into yesterday. It is held at
    // 0 and keeps its full length, running ahead of the clock.
    EXPECT_EQ(window->shown(), (TimeSpan{0, 10 * kMillisPerMinute}));
    session.stamped(LocalTime{2005, 5, 26, 0, 0, 1, 0}, "ST,+2.000 g");
    ASSERT_TRUE(next_picture());
    EXPECT_EQ(window->picture(), (std::vector<TrendPoint>{{kMillisPerSecond, 2}}));
}

TEST_F(Trend, AnotherNumberOrSeparatorRefillsFromTheFiles) {
    // A counter, then the reading with a comma before its fraction.
    std::string daily;
    for (int s = 0; s < 4; ++s) {
        // Read with a point, "S003,+0012,500 g" holds the numbers 3, 12 and 500; read with a comma
        // it holds 3 and 12.5, as the comma before the sign still parts two fields.
        daily += stamped_line(at_second(8, 0, s), "S00" + std::to_string(s) + ",+0012,500 g");
    }
    write_day_file(data_file_name(at_second(8, 0, 0), FileSpan::kDaily), daily);
    open();
    EXPECT_DOUBLE_EQ(all().last, 3);  // the counter
    // This record is told to the window but is not in the file. The count of 4 after the refill,
    // rather than 5, shows that the history is built again from the files and not from what was
    // held.
    session.stamped(at_second(8, 0, 30), "S099,+0013,000 g");

    control<QSpinBox>(*window, "spnNumber")->setValue(2);
    EXPECT_EQ(window->records().options().position, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->filling(); }, test::kPatienceMs));
    // "+0012,500" read with a point: the second number is 12, the comma parts two numbers.
    EXPECT_EQ(all().count, 4u);
    EXPECT_DOUBLE_EQ(all().last, 12);

    auto* separator = control<QComboBox>(*window, "cmbSeparator");
    // The entry is found by the value stored with it, not by its caption or place in the list, so
    // rewording or reordering the box leaves the test valid.
    separator->setCurrentIndex(separator->findData(static_cast<int>(DecimalSeparator::kComma)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->filling(); }, test::kPatienceMs));
    EXPECT_EQ(all().count, 4u);
    EXPECT_DOUBLE_EQ(all().last, 12.5);
    session.stamped(at_second(8, 0, 40), "S100,+0013,250 g");
    // Read at once with the new number and separator, with no refill. The label below then writes
    // the value with the chosen comma too.
    EXPECT_DOUBLE_EQ(all().last, 13.25);
    ASSERT_TRUE(next_picture());
    EXPECT_TRUE(label("lblStatistics").startsWith(QStringLiteral("Last 13,25 g")));
}

TEST_F(Trend, FixedLimitsHoldTheValueAxis) {
    open();
    session.stamped(at_second(8, 0, 50), "ST,+5.000 g");
    session.stamped(at_second(8, 0, 55), "ST,+7.000 g");
    ASSERT_TRUE(next_picture());
    auto* chart = control<TrendChart>(*window, "trendChart");
    auto* values = qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(values, nullptr);
    auto* low = control<QLineEdit>(*window, "txtLow");
    auto* high = control<QLineEdit>(*window, "txtHigh");

    // The boxes stay empty until typed into; their hints show the axis's limits.
    EXPECT_EQ(low->text(), QString());
    // The values 5 and 7 have a spread of 2, a twentieth of which is 0.1. That gives 4.9 to 7.1,
    // and out to whole steps of 0.5 it is 4.5 to 7.5.
    EXPECT_EQ(low->placeholderText(), QStringLiteral("4.5"));
    EXPECT_EQ(high->placeholderText(), QStringLiteral("7.5"));
    // Ticking Fixed holds the axis where it stands.
    control<QCheckBox>(*window, "chkFixed")->setChecked(true);
    EXPECT_EQ(low->text(), QString());
    EXPECT_EQ(high->text(), QString());
    EXPECT_DOUBLE_EQ(values->min(), 4.5);
    EXPECT_DOUBLE_EQ(values->max(), 7.5);
    session.stamped(at_second(8, 0, 57), "ST,+70.000 g");
    ASSERT_TRUE(next_picture());
    EXPECT_DOUBLE_EQ(values->max(), 7.5);
    low->setText(QStringLiteral("0"));
    high->setText(QStringLiteral("100,5"));
    // setText() does not send editingFinished, so it is sent by hand. One signal from the upper
    // box is enough for both limits to be read. The comma in "100,5" is taken as a decimal mark
    // although the readings here use a point.
    emit high->editingFinished();
    EXPECT_DOUBLE_EQ(values->min(), 0);
    EXPECT_DOUBLE_EQ(values->max(), 100.5);
    // Ticks at round values within the limits as typed: 0, 20 ... 100.
    EXPECT_EQ(values->tickType(), QValueAxis::TicksDynamic);
    EXPECT_DOUBLE_EQ(values->tickAnchor(), 0);
    EXPECT_DOUBLE_EQ(values->tickInterval(), 20);
    // A box that takes the focus has its text selected, so what is typed replaces it.
    window->activateWindow();
    // Focus takes effect in the active window, hence the activation just before. The Tab reason is
    // passed so that the box sees the focus arrive as it does from the keyboard.
    low->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(low->selectedText(), QStringLiteral("0"));
    session.stamped(at_second(8, 0, 58), "ST,+500.000 g");
    ASSERT_TRUE(next_picture());
    EXPECT_DOUBLE_EQ(values->max(), 100.5);

    // Limits that are no limits: said so, and the axis fits the values meanwhile.
    high->setText(QStringLiteral("-1"));
    emit high->editingFinished();
    EXPECT_EQ(label("lblMessage"), QStringLiteral("The limits are two numbers, the lower first."));
    // With 0 and -1 the lower limit is not first, so the old 100.5 is not kept either: the axis
    // opens up to take in the 500 that was cut off until now.
    EXPECT_GT(values->max(), 500);
    control<QCheckBox>(*window, "chkFixed")->setChecked(false);
    EXPECT_GT(values->max(), 500);
}

TEST_F(Trend, ExportWritesTheSpanShownAsCsvAndPng) {
    open();
    session.stamped(at_second(8, 0, 50), "ST,+5.000 g");
    session.stamped(may25(8, 0, 55, 250), "ST,+7.250 g");
    ASSERT_TRUE(next_picture());
    // Worked out before the saves and before the 9.000 record at 08:00:58, which falls inside the
    // same span. The file equal to this text shows that the export holds the values as they were
    // when save_csv() was called.
    const std::string expected =
        trend_csv(window->records().history(), window->shown(), window->records().unit());
    // Makes sure the expected text holds a real value, so that two empty exports could not pass as
    // equal.
    ASSERT_NE(expected.find("7.25"), std::string::npos);

    window->save_csv(QString::fromStdString(data.file("trend.csv")));
    window->save_png(QString::fromStdString(data.file("trend.png")));
    // The record path goes on while the files are written.
    session.stamped(at_second(8, 0, 58), "ST,+9.000 g");
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->saves() == 2; }, test::kPatienceMs));
    EXPECT_EQ(test::read_file(data.file("trend.csv")), expected);
    // The chart under a band with its title: the date, the span and the unit.
    const QImage png(QString::fromStdString(data.file("trend.png")));
    // A widget's size is in logical pixels and the image's in device pixels; at a ratio of 2 a
    // chart 600 wide is saved 1200 wide.
    const QSize chart = control<TrendChart>(*window, "trendChart")->size() *
                        control<TrendChart>(*window, "trendChart")->devicePixelRatio();
    EXPECT_EQ(png.width(), chart.width());
    ASSERT_GT(png.height(), chart.height());
    bool titled = false;
    // Looks through just the rows the image has beyond the chart's height, the band at the top,
    // and stops at the first dark pixel. The chart's own lines and labels therefore cannot pass
    // for a title.
    for (int y = 0; y < png.height() - chart.height() && !titled; ++y) {
        for (int x = 0; x < png.width() && !titled; ++x) {
            titled = qGray(png.pixel(x, y)) < 128;
        }
    }
    EXPECT_TRUE(titled);
    EXPECT_EQ(label("lblMessage"),
              QStringLiteral("Saved ") + QString::fromStdString(data.file("trend.png")));

    // Where nothing can be written: said so, and nothing is left behind.
    const std::string nowhere = data.file("gone/trend.csv");
    window->save_csv(QString::fromStdString(nowhere));
    // A save that fails is counted as well, so `saves()` tells that an attempt has ended and the
    // message tells how.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->saves() == 3; }, test::kPatienceMs));
    EXPECT_TRUE(label("lblMessage")
                    .startsWith(QStringLiteral("Could not save ") +
                                QString::fromStdString(nowhere) + QStringLiteral(": ")));
    EXPECT_FALSE(test::file_exists(nowhere));
}

TEST_F(Trend, ExportAsksForTheFileWithoutWaitingForTheAnswer) {
    open();
    session.stamped(at_second(8, 0, 50), "ST,+5.000 g");
    QTest::mouseClick(control<QPushButton>(*window, "cmdSaveCsv"), Qt::LeftButton);
    // The click has returned: the dialog stands on its own, answered through its signals.
    auto* dialog = window->findChild<QFileDialog*>(QStringLiteral("dlgSaveCsv"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->selectedFiles().value(0),
              QString::fromStdString(data.file("trend_20050525_080100.csv")));
    // Records go on meanwhile.
    session.stamped(at_second(8, 0, 55), "ST,+6.000 g");
    EXPECT_EQ(window->records().history().value_count(), 2u);
    const QString chosen = QString::fromStdString(data.file("chosen.csv"));
    choose(*dialog, chosen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->saves() == 1; }, test::kPatienceMs));
    // The 6.000 record came while the dialog was open and belongs in the file: the values are
    // taken when the name is accepted, not when the button is clicked.
    EXPECT_EQ(test::read_file(chosen.toStdString()),
              trend_csv(window->records().history(), window->shown(), window->records().unit()));

    // A file that is there is replaced only when the user says so, asked without waiting.
    const auto ask_for = [&](const QString& path) {
        QTest::mouseClick(control<QPushButton>(*window, "cmdSaveCsv"), Qt::LeftButton);
        auto* again = window->findChild<QFileDialog*>(QStringLiteral("dlgSaveCsv"));
        ASSERT_NE(again, nullptr);
        choose(*again, path);
    };
    // A further record makes the next export differ from the file on disk. Without it, a refused
    // and a granted replacement would leave the same bytes and the checks below could not tell
    // them apart.
    session.stamped(at_second(8, 0, 57), "ST,+7.000 g");
    ask_for(chosen);
    QMessageBox* replace = nullptr;
    // The question comes up through the event loop after the dialog is accepted, so the test polls
    // for it; the lambda stores the pointer it finds and uses it as the condition.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (replace = window->findChild<QMessageBox*>(QStringLiteral("msgReplace"))); },
        test::kPatienceMs));
    EXPECT_EQ(replace->text(), chosen + QStringLiteral(" already exists. Replace it?"));
    const std::string before = test::read_file(chosen.toStdString());
    replace->button(QMessageBox::No)->click();
    // That nothing is written has no event to wait for, so the loop runs for a short fixed time in
    // which a wrongly started save could show itself.
    QTest::qWait(100);
    EXPECT_EQ(window->saves(), 1u);
    EXPECT_EQ(test::read_file(chosen.toStdString()), before);

    ask_for(chosen);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (replace = window->findChild<QMessageBox*>(QStringLiteral("msgReplace"))); },
        test::kPatienceMs));
    replace->button(QMessageBox::Yes)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->saves() == 2; }, test::kPatienceMs));
    EXPECT_NE(test::read_file(chosen.toStdString()), before);
    EXPECT_EQ(test::read_file(chosen.toStdString()),
              trend_csv(window->records().history(), window->shown(), window->records().unit()));
}

TEST_F(Trend, ClosingEndsItsListening) {
    open();
    EXPECT_EQ(session.views(), 1u);
    EXPECT_TRUE(window->viewing());
    window->close();
    EXPECT_EQ(session.views(), 0u);
    EXPECT_FALSE(window->viewing());
    EXPECT_FALSE(window->redrawing());
    session.stamped(at_second(8, 0, 59), "ST,+1.000 g");  // told to no listener
    // Closing does not destroy the window, which the fixture owns, so its records can still be
    // read here.
    EXPECT_EQ(window->records().history().value_count(), 0u);
}

TEST_F(Trend, ClosingWhileTheFilesAreReadGivesTheReadingUp) {
    // Enough lines to keep the worker busy for a while.
    std::string daily;
    for (int i = 0; i < 200'000; ++i) {
        daily += stamped_line(LocalTime{2005, 5, 25, 7, static_cast<std::uint16_t>(i / 60'000 % 60),
                                        static_cast<std::uint16_t>(i / 1000 % 60),
                                        static_cast<std::uint16_t>(i % 1000)},
                              "ST,+1.000 g");
    }
    write_day_file(data_file_name(at_second(8, 0, 0), FileSpan::kDaily), daily);
    window = std::make_unique<TrendWindow>(session, ticker, clock.clock());
    window->show();
    window->close();
    // Checked without waiting: close() itself ends the filling, whether or not the worker had got
    // through the file.
    EXPECT_FALSE(window->filling());
    EXPECT_EQ(session.views(), 0u);
    // Destroys the window inside the test, right after the reading was given up, so a worker that
    // holds on to it or blocks its end would show here.
    window.reset();
}

}  // namespace
}  // namespace sorvanta
