// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "acquisition/record_assembly.h"
#include "tests/support/fixed_clock.h"
#include "trend/trend_records.h"

namespace sorvanta {
namespace {

using test::may25;

// A stamped record as the session hands it over; the strings live as long as the event.
struct Record {
    std::string stamp;
    std::string text;
    LocalTime ended;
    // Its line ended at the moment of its stamp.
    [[nodiscard]] RecordEvent event() const {
        return {.text = text, .stamp = stamp, .line_ended = ended, .at = ended};
    }
};

Record balance(int second, const std::string& line) {
    const LocalTime t = may25(8, 0, static_cast<std::uint16_t>(second));
    const std::string stamp = format_stamp(t, true);
    return {stamp, stamp + "," + line, t};
}

// Values 0 to 9 at 08:00:00 to 08:00:09 in the files, as a filling worker would leave them.
TrendHistory filled_ten() {
    TrendHistory files;
    for (int s = 0; s < 10; ++s) {
        files.push(may25(8, 0, static_cast<std::uint16_t>(s)), s);
    }
    return files;
}

TEST(TrendRecords, RecordsInTheFilesAndTakenLiveCountOnce) {
    TrendRecords records(ValueOptions{});
    // The view was added at 08:00:07; the worker opened the files after 08:00:09 had been
    // written, so the last three records are in both.
    for (int s = 7; s <= 10; ++s) {
        records.take(balance(s, "ST,+" + std::to_string(s) + ".000 g").event());
    }
    records.merge_filled(filled_ten(), FillResult{.values = 10, .unit = "g"});
    const TrendStatistics all = records.history().statistics({0, kMillisPerDay});
    EXPECT_EQ(all.count, 11u);
    EXPECT_DOUBLE_EQ(all.mean, 5.0);  // 0 to 10, each once
    EXPECT_EQ(all.last, 10);
}

TEST(TrendRecords, WithoutRecordsMeanwhileTheFilesGiveEverything) {
    TrendRecords records(ValueOptions{});
    records.history().advance_to(may25(8, 0, 30));  // the window drew before the files came
    records.merge_filled(filled_ten(), FillResult{.values = 10, .without_value = 2, .unit = "kg"});
    EXPECT_EQ(records.history().value_count(), 10u);
    EXPECT_EQ(records.without_value(), 2u);
    EXPECT_EQ(records.unit(), "kg");  // nothing taken live: the files' unit
}

TEST(TrendRecords, CountsRecordsWithoutANumberAndKeepsTheNewestUnit) {
    TrendRecords records(ValueOptions{.position = 2, .separator = DecimalSeparator::kComma});
    records.take(balance(1, "ST,OL").event());
    records.take(balance(2, "S1,+12,5 g").event());
    records.take(balance(3, "S1").event());
    records.merge_filled(TrendHistory{}, FillResult{.without_value = 4, .unit = "kg"});
    EXPECT_EQ(records.without_value(), 6u);
    EXPECT_EQ(records.unit(), "g");
    EXPECT_EQ(records.history().statistics({0, kMillisPerDay}).last, 12.5);
}

TEST(TrendRecords, FilesOfADayGoneAddNothing) {
    TrendRecords records(ValueOptions{});
    // Midnight passed while the files were read: the live history holds the new day.
    records.take(Record{"", "+1.0 g", LocalTime{2005, 5, 26, 0, 0, 1, 0}}.event());
    records.merge_filled(filled_ten(), FillResult{.values = 10, .unit = "g"});
    EXPECT_EQ(records.history().value_count(), 1u);
}

}  // namespace
}  // namespace sorvanta
