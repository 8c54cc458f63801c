// SPDX-License-Identifier: GPL-3.0-or-later
// The program as wired puts its records on the disk: within a while of their arrival during a
// run, and all of them by the time its loop has ended at END. Seen through the file-system seam,
// which notes every sync and how long the file was.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/reliability/reliability_fixture.h"

namespace sorvanta {
namespace {

class OnDisk : public test::ReliabilityTest {
  public:
    // Whether the last sync of the day file put all of it on the disk.
    [[nodiscard]] bool day_file_synced() const {
        struct stat info {};
        const std::vector<test::FaultyFileSystem::Sync> syncs = files.syncs_of(day_file());
        return ::stat(day_file().c_str(), &info) == 0 && !syncs.empty() &&
               syncs.back().size == info.st_size;
    }
};

TEST_F(OnDisk, RecordsAreSyncedDuringTheRunAndAllOfThemByTheEnd) {
    start_run().feed(std::string(test::kPreamble) + test::numbered_lines("L", 1, 20));
    until_shown_last(test::numbered("L", 20));
    // While the line is quiet, with no STOP: the worker syncs by itself.
    then([this] { return day_file_synced(); });
    feed(test::numbered_lines("L", 21, 40));
    until_shown_last(test::numbered("L", 40));
    ASSERT_TRUE(play()) << "stuck at step " << script.step();

    // END came right after L40: the loop returned only once the disk had it.
    EXPECT_TRUE(day_file_synced());
    EXPECT_EQ(files.syncs_of(data.path()).size(), 1u);  // the day file's entry, once
    EXPECT_EQ(disk().records, test::after_first(test::numbered_records("L", 1, 40)));
}

}  // namespace
}  // namespace sorvanta
