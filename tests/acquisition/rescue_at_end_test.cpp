// SPDX-License-Identifier: GPL-3.0-or-later
// Records still kept at END after the last try go to the rescue file, once, in order, and one
// line says where; records the last try wrote go nowhere else.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/acquisition_loop.h"
#include "acquisition/rescue_file.h"
#include "tests/acquisition/loop_fixture.h"
#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

using test::LoopFixture;
using test::may25;
using test::read_file;

// END comes at 10:30:15, so the rescue file is named after the loop's clock at that moment.
const LocalTime kEndAt = may25(10, 30, 15);

struct RescueCase {
    const char* name;
    // Before R2 and R3 arrive, and before END.
    std::function<void(LoopFixture&)> fail, before_end;
    std::string data_file;    // 20050525.txt in the data directory after END ("": none)
    std::string rescued;      // the rescue file ("": none is made)
    bool rescue_made = true;  // whether the rescue directory can be made
};

void PrintTo(const RescueCase& c, std::ostream* os) {
    *os << c.name;
}

void directory_away(LoopFixture& f) {
    std::filesystem::rename(f.dir.file("data"), f.dir.file("away"));
}
void directory_back(LoopFixture& f) {
    std::filesystem::rename(f.dir.file("away"), f.dir.file("data"));
}
void nothing(LoopFixture&) {}

class Rescue : public testing::Test, public LoopFixture {
  protected:
    Rescue() {
        std::filesystem::create_directory(data);
        settings.data_directory = data;
    }

    [[nodiscard]] std::vector<std::string> rescue_files() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(rescue_dir, ec)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    const std::string data = dir.file("data");
    const std::string rescue_dir = dir.file("share/sorvanta");
};

class RescueAtEnd : public Rescue, public testing::WithParamInterface<RescueCase> {};

TEST_P(RescueAtEnd, RecordsTheLastTryLeavesGoToTheRescueFileOnce) {
    const RescueCase& c = GetParam();
    if (!c.rescue_made) {
        test::write_file(dir.file("share"), "a file where the directory would go");
    }
    loop().rescue_kept_in(rescue_dir);

    start_receiving();
    feed("FIRST\r\n");
    c.fail(*this);
    feed("R2\r\nR3\r\n");
    EXPECT_EQ(loop().kept().size(), 2u);
    c.before_end(*this);
    clock.set(kEndAt);
    ASSERT_TRUE(stop());
    end();

    EXPECT_EQ(read_file(data + "/20050525.txt"), c.data_file);
    const std::string rescue_file = rescue_dir + "/kept-20050525_103015.txt";
    if (c.rescued.empty()) {
        EXPECT_EQ(rescue_files(), std::vector<std::string>{});
    } else {
        EXPECT_EQ(rescue_files(), std::vector<std::string>{"kept-20050525_103015.txt"});
        EXPECT_EQ(read_file(rescue_file), c.rescued);
    }
    const std::size_t records = c.rescued == "R3\r\n" ? 1 : 2;
    const std::string count =
        records == 1 ? "sorvanta: 1 record that could not be written to the data files"
                     : "sorvanta: 2 records that could not be written to the data files";
    const std::vector<std::string> expected_lines =
        !c.rescue_made
            ? std::vector<std::string>{count + " were lost: " + rescue_dir + ": Not a directory"}
        : c.rescued.empty() ? std::vector<std::string>{}
                            : std::vector<std::string>{count + " went to " + rescue_file};
    EXPECT_EQ(events.rescue_reports, expected_lines);
    // No box at END: the one of the spell of data-file failures alone.
    EXPECT_EQ(events.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, RescueAtEnd,
    testing::Values(
        RescueCase{"DataDirectoryStillGone", directory_away, nothing, "", "R2\r\nR3\r\n"},
        // The last try gets R2 out and R3 only in part: R3 alone is rescued, cut back from the
        // data file.
        RescueCase{"DiskFullPartWayThroughTheLastTry",
                   [](LoopFixture& f) { f.files.disk_full = true; },
                   [](LoopFixture& f) {
                       f.files.disk_full = false;
                       f.files.bytes_before_full = 5;  // "R2\r\n" and one byte of R3
                   },
                   LoopFixture::header() + "FIRST\r\nR2\r\n", "R3\r\n"},
        RescueCase{"LastTryWritesThemAll", directory_away, directory_back,
                   LoopFixture::header() + "FIRST\r\nR2\r\nR3\r\n", ""},
        RescueCase{"RescueDirectoryCannotBeMade", directory_away, nothing, "", "", false}),
    test::case_name<RescueCase>);

TEST_F(RescueAtEnd, NothingKeptMakesNoFileAndSaysNothing) {
    loop().rescue_kept_in(rescue_dir);
    start_receiving();
    feed("FIRST\r\nR2\r\n");
    end();

    EXPECT_EQ(read_file(data + "/20050525.txt"), header() + "FIRST\r\nR2\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("share")));
    EXPECT_EQ(events.rescue_reports, std::vector<std::string>{});
}

// END without STOP (after it, RescueAtEnd): what is still kept gets its last try and then the
// rescue file.
struct EndFromCase {
    const char* name;
    std::function<void(LoopFixture&)> before_end;  // after R2 and R3 were kept
    AcquisitionLoop::Phase phase;
};

void PrintTo(const EndFromCase& c, std::ostream* os) {
    *os << c.name;
}

class RescueAtEndFrom : public Rescue, public testing::WithParamInterface<EndFromCase> {};

TEST_P(RescueAtEndFrom, KeptRecordsGoToTheRescueFile) {
    loop().rescue_kept_in(rescue_dir);
    start_receiving();
    feed("FIRST\r\n");
    directory_away(*this);
    feed("R2\r\nR3\r\n");
    GetParam().before_end(*this);
    ASSERT_EQ(loop().phase(), GetParam().phase);
    clock.set(kEndAt);
    end();

    const std::string rescue_file = rescue_dir + "/kept-20050525_103015.txt";
    EXPECT_EQ(read_file(rescue_file), "R2\r\nR3\r\n");
    EXPECT_EQ(events.rescue_reports,
              std::vector<std::string>{
                  "sorvanta: 2 records that could not be written to the data files went to " +
                  rescue_file});
    EXPECT_EQ(events.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(States, RescueAtEndFrom,
                         testing::Values(EndFromCase{"Receiving",
                                                     [](LoopFixture& f) { f.feed("half a li"); },
                                                     AcquisitionLoop::Phase::kReceiving},
                                         EndFromCase{"Synchronising",
                                                     [](LoopFixture& f) {
                                                         ASSERT_TRUE(f.stop());
                                                         ASSERT_TRUE(f.start());
                                                         f.feed("s1\r\n");
                                                     },
                                                     AcquisitionLoop::Phase::kSynchronising}),
                         test::case_name<EndFromCase>);

}  // namespace
}  // namespace sorvanta
