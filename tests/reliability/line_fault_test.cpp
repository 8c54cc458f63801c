// SPDX-License-Identifier: GPL-3.0-or-later
// Faults of the line: an instrument that hangs up in the middle of a line and another one
// plugged in on the same COM number, and a megabyte of random bytes at full speed.

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/record_assembly.h"
#include "tests/reliability/reliability_fixture.h"
#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

class LineFault : public test::ReliabilityTest {};

std::vector<std::string> stamped(const std::string& stamp, std::vector<std::string> records) {
    for (std::string& record : records) {
        record = stamp + "," + record;
    }
    return records;
}

TEST_F(LineFault, HangUpMidLineKeepsEveryFinishedLine) {
    Settings settings = session.settings();
    settings.stamp_date_time = true;
    session.set_settings(settings);
    // Synchronisation takes the first line ends one byte a tick, and no more than these.
    constexpr std::size_t kSyncBytes = std::string_view("s1\r\ns2\r\ns3\r\n").size();
    // Longer than that, so a component that holds all but kSyncBytes holds every whole line.
    const std::string half = "HALF-A-LINE-WITHOUT-ITS-END";
    const std::string sent =
        std::string(test::kPreamble) + test::numbered_lines("L", 1, 300) + half;
    int held_at_hang_up = 0;
    start_run()
        .feed(sent)
        // The line goes while the loop is still synchronising, and everything else waits in the
        // component's buffer, which outlives the hang-up. (The kernel passes a write on in
        // pieces; what it has not passed on when the line goes, it discards.)
        .then([&] {
            held_at_hang_up = static_cast<int>(port.waiting());
            return phase() == SessionPhase::kInitializing &&
                   held_at_hang_up >= static_cast<int>(sent.size() - kSyncBytes);
        })
        .act([this] { ASSERT_TRUE(com1.unplug()) << com1.error(); })
        .then([this] { return events.label == "Com1 : Disconnection detected"; });
    until_shown_last("L000300").act([this] {
        stop();
        plug_in_instrument();
        clock.set(test::may25(10, 5, 0));
    });
    // Same entry of the loop: the new run's first record is written.
    start_run().feed("s1\r\ns2\r\ns3\r\n" + test::numbered_lines("M", 1, 200));
    until_shown_last("M000200").act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    const test::FilesOnDisk on_disk = disk();
    EXPECT_EQ(on_disk.problem, "");
    std::vector<std::string> expected =
        stamped("2005/05/25,10:00:00", test::after_first(test::numbered_records("L", 1, 300)));
    const std::vector<std::string> second =
        stamped("2005/05/25,10:05:00", test::numbered_records("M", 1, 200));
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(test::first_difference(expected, on_disk.records), "");

    EXPECT_EQ(events.beeps, 1);  // the disconnection, reported once
    EXPECT_TRUE(events.messages.empty());
    EXPECT_TRUE(session.kept().empty());
    EXPECT_FALSE(port.is_open());
}

// An instrument that sends megabytes without a line end: the line becomes a record at every
// mebibyte, and the files hold every byte, in order, the last part ended by the CR that came.
TEST_F(LineFault, LongLineIsSplitAtTheBoundWithEveryByteInTheFile) {
    constexpr std::size_t kBound = LineAssembler::kLongestLine;
    std::string payload(3 * kBound + kBound / 2, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i) {
        payload[i] = static_cast<char>('!' + i % 90);  // printable: all kept
    }
    std::jthread instrument_thread;
    start_run()
        .act([&] {
            instrument_thread = std::jthread([&] {
                EXPECT_TRUE(
                    instrument().write_all(std::string(test::kPreamble) + payload + "\rZZEND\r\n",
                                           std::chrono::seconds(60)));
            });
        })
        .then([this] { return events.last_record().ends_with("ZZEND"); })
        .act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    const test::FilesOnDisk on_disk = disk();
    EXPECT_EQ(on_disk.problem, "");
    ASSERT_EQ(on_disk.records.size(), 6u);
    EXPECT_EQ(on_disk.records[0], "FIRST");
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(on_disk.records[i].size(), kBound) << "record " << i;
    }
    EXPECT_EQ(on_disk.records[4].size(), kBound / 2);
    EXPECT_EQ(on_disk.records[1] + on_disk.records[2] + on_disk.records[3] + on_disk.records[4],
              payload);
    EXPECT_EQ(on_disk.records[5], "ZZEND");
    EXPECT_TRUE(events.messages.empty());
}

struct RandomCase {
    const char* name;
    bool line_ends;  // CR bytes among the random ones
};

void PrintTo(const RandomCase& c, std::ostream* os) {
    *os << c.name;
}

class RandomBytes : public LineFault, public testing::WithParamInterface<RandomCase> {};

TEST_P(RandomBytes, MegabyteAtFullSpeedGivesExactlyTheRecordsOfItsLines) {
    constexpr std::size_t kBytes = std::size_t{1} << 20;
    std::mt19937 random(20050525);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string noise(kBytes, '\0');
    for (char& c : noise) {
        do {
            c = static_cast<char>(byte(random));
        } while (!GetParam().line_ends && c == '\r');
    }
    // The unfinished last line of the noise ends here, and one known record follows.
    const std::string delivered = std::string(test::kPreamble) + noise + "\r" + "ZZEND\r\n";

    std::jthread instrument_thread;
    start_run()
        .act([&] {
            instrument_thread = std::jthread(
                [&] { EXPECT_TRUE(instrument().write_all(delivered, std::chrono::seconds(60))); });
        })
        .then([this] { return events.last_record().ends_with("ZZEND"); })
        .act([this] { stop(); });
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    const std::vector<std::string> expected = test::expected_records(delivered);
    ASSERT_EQ(expected.front(), "FIRST");
    ASSERT_EQ(expected.back(), "ZZEND");
    if (!GetParam().line_ends) {
        ASSERT_EQ(expected.size(), 3u);  // FIRST, the whole noise as one record, then ZZEND
    }
    expect_records_on_disk(expected);
    EXPECT_TRUE(events.messages.empty());
    EXPECT_EQ(events.beeps, 0);
}

INSTANTIATE_TEST_SUITE_P(Noise, RandomBytes,
                         testing::Values(RandomCase{"WithLineEnds", true},
                                         RandomCase{"WithoutLineEnds", false}),
                         test::case_name<RandomCase>);

}  // namespace
}  // namespace sorvanta
