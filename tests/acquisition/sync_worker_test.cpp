// SPDX-License-Identifier: GPL-3.0-or-later
// The sync worker puts the records of the data files on the disk: within a second, at most once a
// second, on request, and at the end; never holding up a record, and only the file that took
// them. Seen through the file-system seam, which notes every sync and how long the file was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/data_files.h"
#include "acquisition/sync_worker.h"
#include "tests/support/case_name.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/recording_listener.h"
#include "tests/support/temp_dir.h"
#include "tests/support/waiting.h"

namespace sorvanta {
namespace {

using namespace std::chrono_literals;
using test::may25;
using Sync = test::FaultyFileSystem::Sync;

// Polls until `done` holds, for as long as a test ever waits; false when it never did.
bool eventually(const std::function<bool()>& done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatienceMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

off_t size_of(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Data files in a temporary directory, reached through the seam, written as the acquisition loop
// writes them; the worker is made by each test.
class SyncFixture : public testing::Test {
  protected:
    SyncFixture() : clock(may25(10, 0, 0)) {
        state.data_directory = dir.path();
        state.comment = "Vartu";
    }

    void use(std::unique_ptr<SyncWorker> made) {
        worker = std::move(made);
        channel = std::make_unique<DataChannel>(files, worker.get());
    }
    // One record, as the loop stores it: open_data_file, the line, the close.
    void store(const std::string& record) {
        ASSERT_TRUE(open_data_file(state, data_file, *channel, notices, clock.clock()(), 0));
        ASSERT_EQ(channel->write_line(record), 0);
        channel->close();
    }
    [[nodiscard]] std::string day_file() const { return dir.file("20050525.txt"); }
    // Whether the last sync of the file put all of it on the disk.
    [[nodiscard]] bool all_synced(const std::string& path) const {
        const std::vector<Sync> syncs = files.syncs_of(path);
        return !syncs.empty() && syncs.back().size == size_of(path);
    }

    test::TempDir dir;
    Settings state;
    std::string data_file;  // the data file open_data_file chose last
    test::FixedClock clock;
    test::FaultyFileSystem files;
    test::RecordingListener events;
    SessionObservers observers;
    SessionObservers::Subscription listening = observers.subscribe(events);
    FailureNotices notices{observers};
    // Declared after the file system, so they go first.
    std::unique_ptr<SyncWorker> worker;
    std::unique_ptr<DataChannel> channel;
};

// --- On its own thread, in real time ---------------------------------------------------------

class SyncWorkerThread : public SyncFixture {
  protected:
    SyncWorkerThread() { use(std::make_unique<SyncWorker>(files)); }
};

// A line that goes quiet after one record: the record is synced all the same, and the directory
// with the file it made, once.
TEST_F(SyncWorkerThread, OneRecordIsSyncedWithTheDirectoryOfTheFileItMade) {
    const auto written = std::chrono::steady_clock::now();
    store("A");
    ASSERT_TRUE(eventually([&] { return all_synced(day_file()); }));
    RecordProperty("first_sync_ms",
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      files.syncs_of(day_file()).back().at - written)
                                      .count()));
    ASSERT_TRUE(eventually([&] { return files.syncs_of(dir.path()).size() == 1; }));

    store("B");
    ASSERT_TRUE(eventually([&] { return all_synced(day_file()); }));
    EXPECT_EQ(files.syncs_of(dir.path()).size(), 1u);  // the file was there already
}

// Records every few milliseconds: a sync at most once a second, and all of them synced in the
// end. Sync times are those the seam saw return, so a slow machine only spreads them further.
TEST_F(SyncWorkerThread, RecordsFlowingInAreSyncedAtMostOnceASecond) {
    const auto until = std::chrono::steady_clock::now() + 2200ms;
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        store("R" + std::to_string(i));
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(eventually([&] { return all_synced(day_file()); }));

    const std::vector<Sync> syncs = files.syncs_of(day_file());
    RecordProperty("syncs", static_cast<int>(syncs.size()));
    for (std::size_t i = 1; i < syncs.size(); ++i) {
        EXPECT_GE(syncs[i].at - syncs[i - 1].at, SyncWorker::kInterval) << "sync " << i;
        EXPECT_GE(syncs[i].size, syncs[i - 1].size);
    }
}

// A sync that takes its time (a slow SD card) holds up no record, and the wait at a run's end
// lasts until the disk has them all.
TEST_F(SyncWorkerThread, SlowSyncHoldsUpNoRecordAndTheWaitForItEndsWhenItIsDone) {
    files.hold_syncs(true);
    store("A");
    ASSERT_TRUE(eventually([&] { return files.held_syncs() == 1; }));
    for (int i = 0; i < 200; ++i) {
        store("R" + std::to_string(i));
    }
    std::string expected = header_line(may25(10, 0, 0), "Vartu") + "\r\nA\r\n";
    for (int i = 0; i < 200; ++i) {
        expected += "R" + std::to_string(i) + "\r\n";
    }
    EXPECT_EQ(test::read_file(day_file()), expected);

    std::atomic<bool> waited = false;
    std::thread run_end([&] {
        worker->sync_now_and_wait();
        waited = true;
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(waited) << "the wait ended while the sync was still held";
    files.hold_syncs(false);
    run_end.join();
    EXPECT_TRUE(all_synced(day_file()));
}

// At the end: what waits for its second is synced before finish() returns, and a file that takes
// records after it is synced at once.
TEST_F(SyncWorkerThread, FinishSyncsWhatWaitsAndAfterItEveryFileAtOnce) {
    store("A");
    store("B");
    worker->finish();
    EXPECT_TRUE(all_synced(day_file()));
    EXPECT_EQ(files.syncs_of(dir.path()).size(), 1u);

    store("C");
    EXPECT_TRUE(all_synced(day_file()));
    worker->finish();  // a second time changes nothing
}

// --- Driven, at the times a test gives -------------------------------------------------------

class SyncWorkerDriven : public SyncFixture {
  protected:
    SyncWorkerDriven() {
        use(std::make_unique<SyncWorker>(files, SyncWorker::Driven{}, [this] { return now; }));
    }
    // The worker's last turn, when it ends, asks for `now`: it ends while `now` is still there.
    ~SyncWorkerDriven() override {
        channel.reset();
        worker.reset();
    }
    // The worker's turn now; the number of syncs it made.
    std::size_t turn() {
        const std::size_t before = files.syncs().size();
        (void)worker->sync_due(now);
        return files.syncs().size() - before;
    }

    SyncWorker::TimePoint now = SyncWorker::TimePoint(std::chrono::hours(1));
};

TEST_F(SyncWorkerDriven, RunEndSyncsWithoutWaitingForTheSecond) {
    store("A");
    EXPECT_EQ(turn(), 2u);  // the file, and the directory it was made in
    now += 100ms;
    store("B");
    EXPECT_EQ(turn(), 0u);  // within the second of the last sync
    worker->sync_now();
    EXPECT_EQ(turn(), 1u);
    EXPECT_TRUE(all_synced(day_file()));
    now += 2s;
    EXPECT_EQ(turn(), 0u);  // nothing new
}

// The worker syncs the very file that took the records, through the channel's descriptor:
// whatever stands at its name instead is left alone, and nothing waits for a FIFO.
struct InsteadCase {
    const char* name;
    std::function<void(const std::string& path, const test::TempDir& dir)> put;
};

void PrintTo(const InsteadCase& c, std::ostream* os) {
    *os << c.name;
}

class SyncWorkerNameTaken : public SyncWorkerDriven,
                            public testing::WithParamInterface<InsteadCase> {};

TEST_P(SyncWorkerNameTaken, SyncsNothingElse) {
    store("A");
    const std::string away = dir.file("away.txt");
    std::filesystem::rename(day_file(), away);
    GetParam().put(day_file(), dir);
    now += 5s;
    EXPECT_EQ(turn(), 2u);  // the file, and the directory it was made in
    EXPECT_TRUE(all_synced(away));
    struct stat info {};
    ASSERT_EQ(::stat(away.c_str(), &info), 0);
    for (const Sync& sync : files.syncs()) {
        if (sync.kind == Sync::Kind::kData) {
            EXPECT_EQ(sync.file, FileId::of(info));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Instead, SyncWorkerNameTaken,
    testing::Values(InsteadCase{"AnotherFile",
                                [](const std::string& path, const test::TempDir&) {
                                    test::write_file(path, "x\r\n");
                                }},
                    InsteadCase{"FifoWithoutAReader",
                                [](const std::string& path, const test::TempDir&) {
                                    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                }},
                    InsteadCase{"LinkToTheFile",
                                [](const std::string& path, const test::TempDir& dir) {
                                    std::filesystem::create_symlink(dir.file("away.txt"), path);
                                }}),
    test::case_name<InsteadCase>);

// A writer that keeps its file open and shares its descriptor: the worker syncs through it,
// whatever the name leads to meanwhile, and the descriptor stays open until both have let it go.
TEST_F(SyncWorkerDriven, ASharedDescriptorIsSyncedThroughItAndClosedByItsLastHolder) {
    store("A");
    EXPECT_EQ(turn(), 2u);
    const int fd = files.open(day_file().c_str(), O_WRONLY | O_APPEND, 0);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);
    SyncWorker::SharedDescriptor held = SyncWorker::share_descriptor(files, fd);
    ASSERT_EQ(::write(fd, "B\r\n", 3), 3);
    worker->took_records(day_file(), FileId::of(info), false, held);
    const std::string away = dir.file("away.txt");
    std::filesystem::rename(day_file(), away);  // the name leads nowhere now
    held.reset();                               // the writer is done with it
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "closed while the worker holds it";

    now += 5s;
    EXPECT_EQ(turn(), 1u);
    EXPECT_TRUE(all_synced(away));
    EXPECT_EQ(files.syncs_of(away).back().size, size_of(away));
    now += 5s;
    EXPECT_EQ(turn(), 0u);  // nothing new: the worker lets the file go
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "left open by its last holder";
}

// A model of a power cut: records come in bursts, alone and after quiet spells, into two files
// (hourly files across the full hour), and the worker takes its turn every millisecond. Cut the
// power at any millisecond, and what the syncs have put on the disk by then holds every record
// written a second or more before.
TEST_F(SyncWorkerDriven, PowerCutAtAnyMomentKeepsEveryRecordASecondOld) {
    state.file_span = FileSpan::kHourly;
    clock.set(may25(10, 59, 55));
    std::vector<int> at_ms;  // when each record is written
    for (int t = 0; t < 500; t += 10) {
        at_ms.push_back(t);  // a burst
    }
    at_ms.push_back(1700);  // one alone
    for (int t = 3000; t < 6000; t += 7) {
        at_ms.push_back(t);  // a steady line, across the full hour at 4500
    }
    at_ms.push_back(6400);
    at_ms.push_back(8000);  // one alone, then quiet

    struct Written {
        FileId file;
        off_t end;  // the file's length once the record was in
        int at_ms;
    };
    std::vector<Written> written;
    using Key = std::pair<dev_t, ino_t>;
    const auto key = [](FileId id) { return Key{id.device, id.inode}; };
    std::map<Key, off_t> on_disk;  // what a power cut leaves of each file
    std::map<Key, off_t> needed;   // what it must leave: the records a second old or more
    std::map<Key, std::vector<int>> sync_times;
    const SyncWorker::TimePoint start = now;
    std::size_t next = 0;
    std::size_t old = 0;  // records written a second ago or more
    std::size_t syncs_seen = 0;
    for (int t = 0; t <= 10000; ++t) {
        now = start + std::chrono::milliseconds(t);
        if (t == 4500) {
            clock.set(may25(11, 0, 0));
        }
        for (; next < at_ms.size() && at_ms[next] == t; ++next) {
            store("R" + std::to_string(next));
            struct stat info {};
            ASSERT_EQ(::stat(data_file.c_str(), &info), 0);
            written.push_back({FileId::of(info), info.st_size, t});
        }
        (void)worker->sync_due(now);
        const std::vector<Sync> syncs = files.syncs();
        for (; syncs_seen < syncs.size(); ++syncs_seen) {
            if (syncs[syncs_seen].kind == Sync::Kind::kData) {
                on_disk[key(syncs[syncs_seen].file)] = syncs[syncs_seen].size;
                sync_times[key(syncs[syncs_seen].file)].push_back(t);
            }
        }
        // The power is cut now.
        for (; old < written.size() && written[old].at_ms <= t - 1000; ++old) {
            needed[key(written[old].file)] = written[old].end;
        }
        for (const auto& [file, end] : needed) {
            ASSERT_GE(on_disk[file], end) << "power cut at " << t << " ms";
        }
    }

    ASSERT_EQ(sync_times.size(), 2u);
    for (const auto& [file, times] : sync_times) {
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], 1000) << "at " << times[i] << " ms";
        }
    }
    EXPECT_TRUE(all_synced(dir.file("20050525_10.txt")));
    EXPECT_TRUE(all_synced(dir.file("20050525_11.txt")));
    // Each new file's directory entry, once.
    EXPECT_EQ(files.syncs_of(dir.path()).size(), 2u);
}

}  // namespace
}  // namespace sorvanta
