// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/record_assembly.h"
#include "tests/support/case_name.h"
#include "tests/support/fixed_clock.h"

namespace sorvanta {
namespace {

using test::FixedClock;
using test::may25;

// One byte of the line, with the time at which it arrives.
struct Arrival {
    std::string chunk;
    LocalTime at;
};

// Feeds the chunks through record assembly as the loop does and returns the records built.
std::vector<std::string> assemble(StampFlags flags, const std::vector<Arrival>& arrivals,
                                  LineEnd end = LineEnd::kCr) {
    FixedClock clock(may25(0, 0, 0));
    LineAssembler line(end);
    std::vector<std::string> records;
    for (const Arrival& a : arrivals) {
        clock.set(a.at);
        if (auto record = line.take(a.chunk, clock.clock(), flags)) {
            records.push_back(std::move(*record));
        }
    }
    return records;
}

// Chunks of one byte each, all arriving at the same time t, one second apart from t onwards.
std::vector<Arrival> bytes_from(const std::string& bytes, LocalTime t) {
    std::vector<Arrival> arrivals;
    for (char c : bytes) {
        arrivals.push_back({std::string(1, c), t});
        t.second = static_cast<std::uint16_t>(t.second + 1);
    }
    return arrivals;
}

TEST(ChunkClassification, OnlyCrOrCrLfEndALine) {
    EXPECT_TRUE(is_line_end("\r"));
    EXPECT_TRUE(is_line_end("\r\n"));
    for (const char* chunk : {"\n", "\n\r", "A", "", "\r\r", " \r", "\r\n\n"}) {
        EXPECT_FALSE(is_line_end(chunk)) << testing::PrintToString(std::string(chunk));
    }
}

TEST(StampText, FixedFormatZeroPadded) {
    EXPECT_EQ(format_stamp(may25(4, 47, 0, 85), false), "2005/05/25,04:47:00");
    EXPECT_EQ(format_stamp(may25(4, 47, 0, 85), true), "2005/05/25,04:47:00.085");
    EXPECT_EQ(format_stamp(LocalTime{999, 1, 2, 3, 4, 5, 6}, true), "0999/01/02,03:04:05.006");
    EXPECT_EQ(format_stamp(LocalTime{2026, 12, 31, 23, 59, 59, 999}, true),
              "2026/12/31,23:59:59.999");

    const FixedClock clock(may25(4, 47, 0, 85));
    EXPECT_EQ(read_stamp(clock.clock(), true), "2005/05/25,04:47:00.085");
    EXPECT_EQ(read_stamp(clock.clock(), false), "2005/05/25,04:47:00");
}

struct AssemblyCase {
    const char* name;
    std::string bytes;
    bool stamp_date_time;
    bool stamp_milliseconds;
    std::vector<std::string> records;
};

void PrintTo(const AssemblyCase& c, std::ostream* out) {
    *out << c.name;
}

// Bytes arrive one per second from 04:47:00, so a stamp tells which byte it was taken at.
class RecordAssembly : public testing::TestWithParam<AssemblyCase> {};

TEST_P(RecordAssembly, BuildsTheRecords) {
    const AssemblyCase& c = GetParam();
    const StampFlags flags{.stamp_date_time = c.stamp_date_time,
                           .stamp_milliseconds = c.stamp_milliseconds};
    EXPECT_EQ(assemble(flags, bytes_from(c.bytes, may25(4, 47, 0, 85))), c.records);
}

std::string all_high_bytes() {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b) {
        bytes += static_cast<char>(b);
    }
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordAssembly,
    testing::Values(
        AssemblyCase{"LfAfterCrIsDropped", "AB\r\n", false, false, {"AB"}},
        // A tab keeps an instrument's fields apart: 12.5<TAB>13.4 is never the number 12.513.4.
        AssemblyCase{"TabAndDleKept", "12.5\t13.4\x10\r", false, false, {"12.5\t13.4\x10"}},
        AssemblyCase{"CodesUpTo15DroppedFrom16Kept",
                     std::string("\x00\x01\x0e\x0f\x10\x1f\x7f", 7) + "\r",
                     false,
                     false,
                     {"\x10\x1f\x7f"}},
        AssemblyCase{"LoneLfNeverEndsALine", "A\nB\r", false, false, {"AB"}},
        AssemblyCase{"CommaAndSpaceKeptAsTheyCame", " a, b \r", false, false, {" a, b "}},
        AssemblyCase{"ControlOnlyLineStampingOff", "\x0c\r", false, false, {""}},
        // The dropped codes still take the stamp; the record is that stamp and a comma.
        AssemblyCase{"ControlOnlyLineStampingOn", "\x0c\r", true, false, {"2005/05/25,04:47:00,"}},
        // The LF after a CR renews the stamp; the stamp that stays is the first kept byte's.
        AssemblyCase{"StampIsFirstKeptCharacterNotLineEnd",
                     "A\r\n\x0b"
                     "B\r",
                     true,
                     false,
                     {"2005/05/25,04:47:00,A", "2005/05/25,04:47:04,B"}},
        AssemblyCase{
            "MilliSecondsWhenBothFlagsOn", "A\r", true, true, {"2005/05/25,04:47:00.085,A"}},
        AssemblyCase{"MilliSecondsAloneGiveTheBareLine", "A\r", false, true, {"A"}},
        AssemblyCase{
            "HighBytesPassUnchanged", all_high_bytes() + "\r", false, false, {all_high_bytes()}},
        // Two CRs in a row: the empty line gets a stamp of its own, taken at its line end.
        AssemblyCase{"EmptyLineGetsItsOwnStamp",
                     "A\r\r",
                     true,
                     false,
                     {"2005/05/25,04:47:00,A", "2005/05/25,04:47:02,"}},
        AssemblyCase{"EmptyLineStampingOffIsEmpty", "A\r\r", false, false, {"A", ""}}),
    sorvanta::test::case_name<AssemblyCase>);

// The same bytes under each line end: what becomes a record with CR, with LF, and with either.
struct LineEndCase {
    const char* name;
    std::string bytes;
    bool stamped;
    std::vector<std::string> cr, lf, cr_or_lf;
};

void PrintTo(const LineEndCase& c, std::ostream* out) {
    *out << c.name;
}

class LineEndChoice : public testing::TestWithParam<LineEndCase> {};

TEST_P(LineEndChoice, EndsTheLinesItNames) {
    const LineEndCase& c = GetParam();
    const StampFlags flags{.stamp_date_time = c.stamped, .stamp_milliseconds = false};
    for (const auto& [end, records] : {std::pair{LineEnd::kCr, c.cr}, std::pair{LineEnd::kLf, c.lf},
                                       std::pair{LineEnd::kCrOrLf, c.cr_or_lf}}) {
        EXPECT_EQ(assemble(flags, bytes_from(c.bytes, may25(4, 47, 0)), end), records)
            << "line end " << static_cast<int>(end);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndChoice,
    testing::Values(
        LineEndCase{"CrLf", "A\r\nB\r\n", false, {"A", "B"}, {"A", "B"}, {"A", "B"}},
        // A CR is a control code where LF ends the lines: dropped, the line goes on.
        LineEndCase{"CrAlone", "A\rB\rC\n", false, {"A", "B"}, {"ABC"}, {"A", "B", "C"}},
        LineEndCase{"LfAlone", "A\nB\nC\r", false, {"ABC"}, {"A", "B"}, {"A", "B", "C"}},
        LineEndCase{"LfCr", "A\n\rB\n\r", false, {"A", "B"}, {"A", "B"}, {"A", "B"}},
        // CR, CR LF, LF: the pair is one line end, each lone one another.
        LineEndCase{"EmptyLines", "A\r\r\n\n", false, {"A", ""}, {"A", ""}, {"A", "", ""}},
        LineEndCase{"Mixed",
                    "A\rB\nC\r\nD\n\rE",
                    false,
                    {"A", "BC", "D"},
                    {"AB", "C", "D"},
                    {"A", "B", "C", "D"}},
        // The LF that completes CR LF only renews the stamp: the empty line after it is stamped
        // then (:02), not at its own line end (:03), as it is where LF alone ends lines.
        LineEndCase{"PairRenewsTheStamp",
                    "A\r\n\n",
                    true,
                    {"2005/05/25,04:47:00,A"},
                    {"2005/05/25,04:47:00,A", "2005/05/25,04:47:03,"},
                    {"2005/05/25,04:47:00,A", "2005/05/25,04:47:02,"}}),
    sorvanta::test::case_name<LineEndCase>);

// A line end begin() chooses holds from then on, with nothing of an earlier line left.
TEST(RecordAssembly, BeginChoosesTheLineEndAndForgetsTheLine) {
    const FixedClock clock(may25(1, 0, 0));
    LineAssembler line;
    EXPECT_FALSE(line.take("A", clock.clock(), StampFlags{}));
    line.begin(LineEnd::kLf);
    EXPECT_TRUE(line.kept().empty());
    EXPECT_FALSE(line.take("B", clock.clock(), StampFlags{}));
    EXPECT_FALSE(line.take("\r", clock.clock(), StampFlags{}));
    EXPECT_EQ(line.take("\n", clock.clock(), StampFlags{}), "B");
    // The synchronisation counts as take() does: CR then LF is one line end with either.
    line.begin(LineEnd::kCrOrLf);
    EXPECT_TRUE(line.skip("\r"));
    EXPECT_FALSE(line.skip("\n"));
    EXPECT_TRUE(line.skip("\n"));
}

TEST(RecordAssembly, MultiByteChunkIsKeptOrDroppedByItsFirstByte) {
    const std::vector<Arrival> arrivals = {{"AB", may25(1, 0, 0)},
                                           {"\x01"
                                            "C",
                                            may25(1, 0, 1)},
                                           {"\r\n", may25(1, 0, 2)}};
    EXPECT_EQ(assemble(StampFlags{}, arrivals), std::vector<std::string>{"AB"});
}

// A line that reaches the bound without a line end becomes a record there; the rest is the next
// line, stamped when its first byte came. No byte is lost.
TEST(RecordAssembly, LineAtTheBoundBecomesARecordAndTheRestGoesOn) {
    FixedClock clock(may25(1, 0, 0));
    const StampFlags stamped{.stamp_date_time = true, .stamp_milliseconds = false};
    LineAssembler line;
    std::vector<std::string> records;
    const std::size_t bound = LineAssembler::kLongestLine;
    for (std::size_t i = 0; i < bound + 5; ++i) {
        clock.set(may25(1, 0, i < bound ? 0 : 7));
        if (auto record = line.take(std::string(1, static_cast<char>('a' + i % 26)), clock.clock(),
                                    stamped)) {
            records.push_back(std::move(*record));
        }
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].size(), std::string("2005/05/25,01:00:00,").size() + bound);
    EXPECT_EQ(records[0].substr(0, 21), "2005/05/25,01:00:00,a");
    EXPECT_EQ(line.kept().size(), 5u);
    const auto rest = line.take("\r", clock.clock(), stamped);
    ASSERT_TRUE(rest);
    std::string expected_rest;
    for (std::size_t i = bound; i < bound + 5; ++i) {
        expected_rest += static_cast<char>('a' + i % 26);
    }
    EXPECT_EQ(*rest, "2005/05/25,01:00:07," + expected_rest);
}

TEST(RecordAssembly, ClearForgetsTheLineBeingReceived) {
    FixedClock clock(may25(1, 0, 0));
    const StampFlags stamped{.stamp_date_time = true, .stamp_milliseconds = false};
    LineAssembler line;
    EXPECT_FALSE(line.take("A", clock.clock(), stamped));
    EXPECT_EQ(line.kept(), "A");
    line.clear();
    EXPECT_TRUE(line.kept().empty());
    clock.set(may25(1, 0, 9));
    // The line end after the clear is an empty line with a stamp of its own.
    EXPECT_EQ(line.take("\r", clock.clock(), stamped), "2005/05/25,01:00:09,");
}

// A record with the time its stamp shows.
struct Assembled {
    std::string text;
    LocalTime stamp_time;

    friend bool operator==(const Assembled&, const Assembled&) = default;
};

void PrintTo(const Assembled& a, std::ostream* out) {
    *out << testing::PrintToString(a.text) << " @" << a.stamp_time.second << "."
         << a.stamp_time.millisecond;
}

// A stream of reads: each read's bytes and the moment it was read. The first lines may be
// dropped as the loop drops the rest of a line after the port reopened.
struct Reads {
    std::vector<std::string> blocks;
    std::vector<LocalTime> at;
    bool drop_first_line = false;
};

// What the loop made of the reads one byte at a time, each byte a chunk of its own.
std::vector<Assembled> byte_by_byte(const Reads& reads, LineEnd end, StampFlags flags) {
    FixedClock clock(may25(0, 0, 0));
    LineAssembler line(end);
    bool drop = reads.drop_first_line;
    std::vector<Assembled> records;
    for (std::size_t r = 0; r < reads.blocks.size(); ++r) {
        clock.set(reads.at[r]);
        for (const char byte : reads.blocks[r]) {
            const std::string_view chunk(&byte, 1);
            if (drop) {
                drop = !line.skip(chunk);
            } else if (auto record = line.take(chunk, clock.clock(), flags)) {
                records.push_back({std::move(*record), line.stamp_time()});
            }
        }
    }
    return records;
}

// The same reads, a read at a time.
std::vector<Assembled> read_by_read(const Reads& reads, LineEnd end, StampFlags flags) {
    FixedClock clock(may25(0, 0, 0));
    LineAssembler line(end);
    bool drop = reads.drop_first_line;
    std::vector<Assembled> records;
    for (std::size_t r = 0; r < reads.blocks.size(); ++r) {
        clock.set(reads.at[r]);
        std::string_view bytes = reads.blocks[r];
        while (!bytes.empty()) {
            if (drop) {
                drop = !line.skip_bytes(bytes);
            } else if (auto record = line.take_bytes(bytes, clock.clock(), flags)) {
                records.push_back({std::move(*record), line.stamp_time()});
            }
        }
    }
    return records;
}

// Random reads of bytes an instrument may send: line ends of every kind, dropped codes, tabs,
// text and bytes above 127, read in blocks of 1 to 40 bytes, each read some milliseconds after
// the last, so stamps fall within a second and across one.
Reads random_reads(unsigned seed) {
    std::mt19937 random(seed);
    const std::string alphabet("AB9 \t\r\n\r\n\x01\x0f\x10\x80\xff", 15);
    Reads reads;
    reads.drop_first_line = seed % 2 == 1;
    LocalTime at = may25(23, 59, 58, 0);
    for (int r = 0; r < 400; ++r) {
        std::string block(std::uniform_int_distribution<std::size_t>(1, 40)(random), ' ');
        for (char& byte : block) {
            byte = alphabet[std::uniform_int_distribution<std::size_t>(
                0, alphabet.size() - 1)(random)];
        }
        reads.blocks.push_back(std::move(block));
        const unsigned ms =
            at.millisecond + std::uniform_int_distribution<unsigned>(0, 120)(random);
        at.millisecond = static_cast<std::uint16_t>(ms % 1000);
        at.second = static_cast<std::uint16_t>(at.second + ms / 1000);
        reads.at.push_back(at);
    }
    return reads;
}

// Taking a read's bytes at once gives exactly what taking them one by one gives: the same
// records, the same stamps, under every line end and stamp setting.
TEST(ReadAtOnce, GivesTheRecordsOfOneByteAtATime) {
    for (unsigned seed = 1; seed <= 24; ++seed) {
        const Reads reads = random_reads(seed);
        for (const LineEnd end : {LineEnd::kCr, LineEnd::kLf, LineEnd::kCrOrLf}) {
            for (const StampFlags flags : {StampFlags{}, StampFlags{true, false},
                                           StampFlags{true, true}, StampFlags{false, true}}) {
                const auto expected = byte_by_byte(reads, end, flags);
                ASSERT_FALSE(expected.empty());
                for (const Assembled& record : expected) {
                    if (flags.stamp_date_time) {
                        // A stamp reused within its second still shows its own milliseconds.
                        ASSERT_EQ(record.text.substr(0, stamp_size(flags.stamp_milliseconds)),
                                  format_stamp(record.stamp_time, flags.stamp_milliseconds));
                    }
                }
                ASSERT_EQ(read_by_read(reads, end, flags), expected)
                    << "seed " << seed << ", line end " << static_cast<int>(end) << ", stamps "
                    << flags.stamp_date_time << flags.stamp_milliseconds;
            }
        }
    }
}

// Lines around the bound, in reads of 8 KiB: cut where the bound falls, a line end right after
// the cut, dropped codes and an LF that pairs with the CR before the cut.
TEST(ReadAtOnce, CutsALongLineWhereOneByteAtATimeDoes) {
    const std::size_t bound = LineAssembler::kLongestLine;
    std::string stream = "A\r\n";
    stream += std::string(bound - 1, 'x') + "\x01" + "yz\r\n";  // cut after the y
    stream += std::string(bound, 'q') + "\r\n";                 // the CR ends an empty line
    stream += std::string(2 * bound + 3, 'w') + "\n\r";
    Reads reads;
    LocalTime at = may25(4, 0, 0, 0);
    for (std::size_t from = 0; from < stream.size(); from += 8192) {
        reads.blocks.push_back(stream.substr(from, 8192));
        at.millisecond = static_cast<std::uint16_t>((at.millisecond + 7) % 1000);
        reads.at.push_back(at);
    }
    for (const LineEnd end : {LineEnd::kCr, LineEnd::kLf, LineEnd::kCrOrLf}) {
        const StampFlags flags{true, true};
        const auto expected = byte_by_byte(reads, end, flags);
        ASSERT_GE(expected.size(), 5u);
        EXPECT_EQ(read_by_read(reads, end, flags), expected) << static_cast<int>(end);
    }
}

}  // namespace
}  // namespace sorvanta
