/*
 * Runs the acquisition loop against a scripted host, port, clock and file layer, and checks the
 * display, the day's file, phases, message boxes and the log of port calls. start_run() and send()
 * only queue steps, as do the calls on host.script; play() carries them out in order, so a check
 * on a state in between must sit inside act(). start(), stop() and end() take effect at once, from
 * within such a step. Two rules shape the expected values: three line ends are skipped after each
 * START, and the first record since the loop was entered is shown but not written.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/acquisition_loop.h"
#include "acquisition/texts.h"
#include "tests/loop/loop_fixture.h"
#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

using test::kSyncLines;
using test::may25;
using test::read_file;

// The parameterised classes below add WithParamInterface to this one; TestWithParam would bring in
// testing::Test a second time.
class Loop : public testing::Test, public test::LoopFixture {};

// Drops the tick number of each entry, for tests that compare what was shown and in which order,
// but not when.
std::vector<std::string> texts(const std::vector<std::pair<int, std::string>>& history) {
    std::vector<std::string> out;
    for (const auto& entry : history) {
        out.push_back(entry.second);
    }
    return out;
}

// --- Synchronisation --------------------------------------------------------------------------

struct SyncCase {
    const char* name;
    const char* preamble;  // all of it is skipped
};

void PrintTo(const SyncCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopSync : public Loop, public testing::WithParamInterface<SyncCase> {};

TEST_P(LoopSync, NothingUpToTheThirdLineEndReachesFileOrDisplay) {
    // Three line ends already waiting when the port opens are thrown away before counting.
    port.on_open = [this] { port.arrive("W1\rW2\rW3\r"); };
    // If W1 to W3 were counted, the preamble's lines would already be records and turn up in
    // displays ahead of FIRST.
    start_run();
    send(GetParam().preamble);
    send("FIRST\r\nSECOND\r\n");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    EXPECT_EQ(texts(host.displays), (std::vector<std::string>{"FIRST", "FIRST\r\nSECOND"}));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "SECOND\r\n");
    // The first thing done with the open port is discarding what waits.
    ASSERT_GE(port.log.size(), 2u);
    EXPECT_EQ(port.log[0], "open");
    EXPECT_EQ(port.log[1], "discard");
    EXPECT_EQ(texts(host.phases),
              (std::vector<std::string>{"Initialize...", "RcvData...", "Stop..."}));
}

// Each preamble holds exactly three CRs. In LfDoesNotCount they follow c, e and f, so the lone LFs
// after a, b and d must not bring the end forward. Where a preamble ends in CR LF, the LF comes
// after the count is complete and must not show up in front of FIRST.
INSTANTIATE_TEST_SUITE_P(
    Preambles, LoopSync,
    testing::Values(SyncCase{"CrLf", "s1\r\ns2\r\ns3\r\n"}, SyncCase{"CrOnly", "s1\rs2\rs3\r"},
                    SyncCase{"EmptyLines", "\r\r\r"},
                    // A lone LF is a line character, not a line end.
                    SyncCase{"LfDoesNotCount", "a\nb\nc\r\nd\ne\r\nf\r\n"},
                    SyncCase{"ControlAndHighBytes", "\t\x01\xff\r\x10\x7f\r\x80\r"}),
    test::case_name<SyncCase>);

TEST_F(Loop, SynchronisationTakesOneChunkPerTickThenReceivingTakesThemBackToBack) {
    start_run();
    int arrived_at = 0;
    host.script.act([&] {
        // The tick is noted in the same step that makes the input arrive, and everything arrives
        // in one piece, so the ticks counted later are spent on taking chunks and not on waiting
        // for the sender.
        arrived_at = host.ticks();
        port.arrive(std::string(kSyncLines) + "FIRST\r\nSECOND\r\nTHIRD\r\n");
    });
    host.script.then([this] { return port.waiting() == 0; });
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    ASSERT_EQ(host.phases.size(), 3u);
    ASSERT_EQ(host.phases[1].second, "RcvData...");
    // Eleven chunks up to and including the third CR, one per tick.
    EXPECT_GE(host.phases[1].first - arrived_at, 10);
    // The three records waiting together are taken within one tick, without waiting for the
    // timer between them.
    ASSERT_EQ(host.displays.size(), 3u);
    // The first and the last record share the tick of the phase change, so the second lies on it
    // too.
    EXPECT_EQ(host.displays[0].first, host.phases[1].first);
    EXPECT_EQ(host.displays[2].first, host.phases[1].first);
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "SECOND\r\nTHIRD\r\n");
}

TEST_F(Loop, RecordWithNothingMoreWaitingIsFollowedByATickWait) {
    start_run();
    send(std::string(kSyncLines));
    send("A\r");
    send("B\r");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());
    EXPECT_EQ(host.quick_passes, 0);
    ASSERT_EQ(host.displays.size(), 2u);
    // Each record was sent on its own, so the port is empty after A and B is taken on a later
    // tick, unlike the three waiting together above.
    EXPECT_LT(host.displays[0].first, host.displays[1].first);
}

// --- First record, display ---------------------------------------------------------------------

TEST_F(Loop, FirstRecordSinceEntryIsShownNotWrittenButItsFileIsCreated) {
    start_run();
    send(std::string(kSyncLines));
    send("A\r\n");
    host.script.act([this] {
        stop();
        EXPECT_EQ(file_on(may25(10, 0, 0)), header());
        EXPECT_EQ(host.path_panel_history, std::vector<std::string>{dir.file("20050525.txt")});
    });
    // STOP and START within the same entry: the first record of the new run is written.
    start_run();
    send(std::string(kSyncLines));
    send("B\r\n");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "B\r\n");
    // The second run starts with an empty display: B alone, not A and B.
    EXPECT_EQ(texts(host.displays), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(init_calls, 2);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(Loop, EleventhRecordReplacesTheDisplay) {
    std::string lines;
    std::vector<std::string> records;
    for (int i = 1; i <= 12; ++i) {
        records.push_back("R" + std::to_string(100 + i));
        lines += records.back() + "\r\n";
    }
    start_run();
    send(std::string(kSyncLines));
    send(lines);
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    ASSERT_EQ(host.displays.size(), 12u);
    // displays[9] is R101 to R110 joined by CR LF, with no line end after the last. The eleventh
    // record does not push R101 out but clears the lot and stands alone.
    std::string ten = records[0];
    for (int i = 1; i < 10; ++i) {
        ten += "\r\n" + records[static_cast<std::size_t>(i)];
    }
    EXPECT_EQ(host.displays[9].second, ten);
    EXPECT_EQ(host.displays[10].second, "R111");
    EXPECT_EQ(host.displays[11].second, "R111\r\nR112");

    // Starts at index 1, as R101 is shown but not written; starting the display over must not cost
    // the file a record.
    std::string expected = header();
    for (std::size_t i = 1; i < records.size(); ++i) {
        expected += records[i] + "\r\n";
    }
    EXPECT_EQ(file_on(may25(10, 0, 0)), expected);
}

// --- STOP --------------------------------------------------------------------------------------

struct StopCase {
    const char* name;
    bool synchronised;  // STOP comes while receiving rather than while synchronising
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopStop : public Loop, public testing::WithParamInterface<StopCase> {};

TEST_P(LoopStop, StopWithNoInputEndsTheRunAtOnce) {
    std::size_t log_at_stop = 0;
    start_run();
    if (GetParam().synchronised) {
        send(std::string(kSyncLines));
    } else {
        send("half a line\r\n");  // one line end of three
    }
    // Nothing more arrives, so STOP comes while the loop is waiting for input and has to end the
    // run without another character.
    host.script.wait_turns(5);
    host.script.act([&] {
        stop();
        log_at_stop = port.log.size();
    });
    host.script.wait_turns(20);
    // After STOP the loop went straight to its test and back to Idle: the port was not touched.
    host.script.act([&] { EXPECT_EQ(port.log.size(), log_at_stop); });
    // The first run took no record, so A in this one is still the first since entry: shown, not
    // written.
    start_run();
    send(std::string(kSyncLines));
    send("A\r\nB\r\n");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    EXPECT_EQ(init_calls, 2);
    EXPECT_EQ(texts(host.displays), (std::vector<std::string>{"A", "A\r\nB"}));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "B\r\n");
    EXPECT_EQ(port.log.back(), "close");
}

// The loop gets no turn between stop() and start(), so it never sits idle there; two
// initialisations and two opens show that the old run ended all the same.
TEST_P(LoopStop, StopAndStartWithinOneWaitBeginAFreshRunThatOpensThePortAgain) {
    start_run();
    send(GetParam().synchronised ? std::string(kSyncLines) : std::string("one\r\n"));
    host.script.act([this] {
        stop();
        start();
    });
    // Opening the port discards what waits there, so the new run's lines are held back until its
    // phase shows.
    host.script.then([this] { return phase() == "Initialize..."; });
    send(std::string(kSyncLines));
    send("A\r\nB\r\n");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    EXPECT_EQ(init_calls, 2);
    EXPECT_EQ(port.opens, 2);
    // In the WhileSynchronising case the line end of the old run does not count for the new one.
    // If it did, two sync lines would complete the count and the third would be shown as a record.
    EXPECT_EQ(texts(host.displays), (std::vector<std::string>{"A", "A\r\nB"}));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "B\r\n");
}

INSTANTIATE_TEST_SUITE_P(Phases, LoopStop,
                         testing::Values(StopCase{"WhileSynchronising", false},
                                         StopCase{"WhileReceiving", true}),
                         test::case_name<StopCase>);

TEST_F(Loop, PortThatFailedToOpenIsPolledUntilStop) {
    port.open_failure = ENOENT;
    start_run();
    // These characters reach a port that is not open: the loop may count what waits there but not
    // take it, hence no input in the log, no record and no file.
    host.script.act([this] { port.arrive(std::string(kSyncLines) + "A\r\nB\r\n"); });
    host.script.wait_turns(30);
    std::size_t log_at_stop = 0;
    host.script.act([&] {
        stop();
        log_at_stop = port.log.size();
    });
    host.script.wait_turns(5);
    ASSERT_TRUE(play());

    EXPECT_EQ(host.messages, std::vector<std::string>{"Error : <COM1> 2"});
    // Synchronisation was entered and polled the closed port.
    EXPECT_GT(std::count(port.log.begin(), port.log.end(), "count"), 20);
    EXPECT_EQ(std::count(port.log.begin(), port.log.end(), "input"), 0);
    EXPECT_EQ(texts(host.phases), (std::vector<std::string>{"Initialize...", "Stop..."}));
    EXPECT_TRUE(host.displays.empty());
    EXPECT_FALSE(test::file_exists(dir.file("20050525.txt")));
    // log_at_stop was taken right at STOP: neither the way back to idle nor END touched the port
    // again, not even to close it.
    EXPECT_EQ(port.log.size(), log_at_stop);
}

// --- Line ends ---------------------------------------------------------------------------------

struct LfCase {
    const char* name;
    bool synchronised_first;  // CR-ended lines came before the LF-only ones
};

void PrintTo(const LfCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopLfOnly : public Loop, public testing::WithParamInterface<LfCase> {};

TEST_P(LoopLfOnly, InstrumentEndingLinesWithLfAloneYieldsNoRecord) {
    start_run();
    if (GetParam().synchronised_first) {
        send(std::string(kSyncLines));
    }
    send("a\nb\nc\nd\ne\nf\ng\nh\n");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    EXPECT_TRUE(host.displays.empty());
    EXPECT_FALSE(test::file_exists(dir.file("20050525.txt")));
    // With CR-ended lines first, RcvData stands between Initialize and Stop; otherwise it is left
    // out, as LFs alone never complete the synchronisation.
    EXPECT_EQ(host.phases.size(), GetParam().synchronised_first ? 3u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Phases, LoopLfOnly,
                         testing::Values(LfCase{"FromTheStart", false},
                                         LfCase{"AfterSynchronising", true}),
                         test::case_name<LfCase>);

// --- Records that cannot be written ----------------------------------------------------------

struct FaultCase {
    const char* name;
    // Before R3 arrives, before R4, and before R5.
    std::function<void(test::LoopFixture&)> fail, between, mend;
    // The one box expected for the whole case; its number is the errno of the failure, 2 for
    // ENOENT and 28 for ENOSPC.
    const char* message;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopFileFault : public Loop, public testing::WithParamInterface<FaultCase> {};

TEST_P(LoopFileFault, RecordReachesTheFileInOrderOnceItOpensAgain) {
    const std::string data = dir.file("data");
    std::filesystem::create_directory(data);
    state.save_path = data;
    const FaultCase& fault = GetParam();

    start_run();
    send(std::string(kSyncLines));
    send("FIRST\r\n");
    send("R2\r\n");
    host.script.act([&] { fault.fail(*this); });
    send("R3\r\n");
    host.script.act([&] {
        // A record is shown whether or not it could be written; only the file lags behind, with R3
        // held in kept().
        EXPECT_EQ(host.display, "FIRST\r\nR2\r\nR3");
        EXPECT_EQ(loop().kept().size(), 1u);
        fault.between(*this);
    });
    send("R4\r\n");
    host.script.act([&] { fault.mend(*this); });
    send("R5\r\n");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    // Kept records go out ahead of the new one, oldest first. In the half-way case R4 arrives with
    // R3 kept: R3 gets out whole, R4 breaks off after one byte, and each must still stand in the
    // file just once.
    EXPECT_EQ(read_file(data + "/20050525.txt"), header() + "R2\r\nR3\r\nR4\r\nR5\r\n");
    // R3 and R4 met the same failure: one box for the spell.
    EXPECT_EQ(host.messages, std::vector<std::string>{fault.message});
    EXPECT_EQ(host.display, "FIRST\r\nR2\r\nR3\r\nR4\r\nR5");
    EXPECT_TRUE(loop().kept().empty());
}

// For a fault that simply lasts over R4. An empty std::function would throw when the test calls
// it.
void nothing(test::LoopFixture&) {}

INSTANTIATE_TEST_SUITE_P(
    Faults, LoopFileFault,
    testing::Values(
        // The directory goes away with its file and comes back.
        FaultCase{"DirectoryRemoved",
                  [](test::LoopFixture& f) {
                      // Renamed, not deleted, so that the file with R2 comes back later and is
                      // added to; the expected text has one header only.
                      std::filesystem::rename(f.dir.file("data"), f.dir.file("away"));
                  },
                  nothing,
                  [](test::LoopFixture& f) {
                      std::filesystem::rename(f.dir.file("away"), f.dir.file("data"));
                  },
                  "Data file output error.  2"},
        FaultCase{"DiskFull", [](test::LoopFixture& f) { f.files.disk_full = true; }, nothing,
                  [](test::LoopFixture& f) { f.files.disk_full = false; },
                  "Data file output error.  28"},
        // R3 gets out while R4 is cut short: R3 must not be written a second time.
        FaultCase{"DiskFullHalfWayThroughKeptRecords",
                  [](test::LoopFixture& f) { f.files.disk_full = true; },
                  [](test::LoopFixture& f) {
                      f.files.disk_full = false;
                      f.files.bytes_before_full = 5;  // "R3\r\n" and one byte of R4
                  },
                  [](test::LoopFixture& f) { f.files.bytes_before_full = -1; },
                  "Data file output error.  28"}),
    test::case_name<FaultCase>);

// Records still kept at END get one last try, without a message box holding up the end.
TEST_F(Loop, EndWritesRecordsStillKeptWhenTheirFileOpensAgain) {
    struct Case {
        const char* name;
        bool directory_back;
        std::string file;
    } cases[] = {
        {"directory back", true, header() + "R2\r\nR3\r\n"},
        {"directory still gone", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fixture of its own for each case, as a loop once ended is not entered again.
        test::LoopFixture f;
        const std::string data = f.dir.file("data");
        std::filesystem::create_directory(data);
        f.state.save_path = data;
        f.start_run();
        f.send(std::string(kSyncLines) + "FIRST\r\n");
        f.host.script.act([&] { std::filesystem::rename(data, f.dir.file("away")); });
        f.send("R2\r\nR3\r\n");
        f.host.script.act([&] {
            EXPECT_EQ(f.loop().kept().size(), 2u);
            if (c.directory_back) {
                std::filesystem::rename(f.dir.file("away"), data);
            }
            f.stop();
        });
        // END comes two turns after STOP: kept records outlive the run that took them.
        f.host.script.wait_turns(2).act([&] { f.end(); });
        ASSERT_TRUE(f.play());

        // With the directory still gone there is no file, and read_file is expected to give empty
        // text for it; the two records then stay in kept().
        EXPECT_EQ(read_file(data + "/20050525.txt"), c.file);
        EXPECT_EQ(f.host.messages.size(), 1u);  // one for the spell of R2 and R3, none at END
        EXPECT_EQ(f.loop().kept().empty(), c.directory_back);
    }
}

// A spell of failures shows one box; a new box comes after a record has been written again, or
// for another failure.
TEST_F(Loop, OneBoxForASpellOfFailures) {
    const std::string data = dir.file("data");
    std::filesystem::create_directory(data);
    state.save_path = data;
    const auto gone = [&] { std::filesystem::rename(data, dir.file("away")); };
    const auto back = [&] { std::filesystem::rename(dir.file("away"), data); };
    start_run();
    send(std::string(kSyncLines) + "FIRST\r\n");
    host.script.act(gone);
    send("R1\r\nR2\r\nR3\r\n");  // one spell: one box
    host.script.act(back);
    send("R4\r\n");  // written: the spell is over
    host.script.act(gone);
    send("R5\r\n");  // the same failure again: news again
    // The directory is back and the disk full before the next record arrives, so nothing is
    // written between the two failures: the box for R6 comes from the changed error, not from a
    // success in between.
    host.script.act([&] {
        back();
        files.disk_full = true;
    });
    send("R6\r\nR7\r\n");  // another failure: another box, once
    host.script.act([&] { files.disk_full = false; });
    send("R8\r\n");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    const std::string gone_box = "Data file output error.  2";
    const std::string full_box = "Data file output error.  28";
    // R1 brings the first box, R5 the second as R4 had been written, R6 the third as the error
    // went from 2 to 28; R2, R3 and R7 stay silent.
    EXPECT_EQ(host.messages, (std::vector<std::string>{gone_box, gone_box, full_box}));
    EXPECT_EQ(read_file(data + "/20050525.txt"),
              header() + "R1\r\nR2\r\nR3\r\nR4\r\nR5\r\nR6\r\nR7\r\nR8\r\n");
}

TEST_F(Loop, FirstRecordIsNotKeptWhenItsFileCannotBeOpened) {
    const std::string data = dir.file("data");
    state.save_path = data;  // not there yet
    start_run();
    send(std::string(kSyncLines));
    send("FIRST\r\n");
    host.script.act([&] { std::filesystem::create_directory(data); });
    send("SECOND\r\n");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    // The first record is not meant for the file, so its failure is told but leaves nothing to
    // write later. SECOND makes the file, header included.
    EXPECT_EQ(read_file(data + "/20050525.txt"), header() + "SECOND\r\n");
    EXPECT_EQ(host.messages, std::vector<std::string>{"Data file output error.  2"});
    EXPECT_EQ(host.display, "FIRST\r\nSECOND");
}

TEST_F(Loop, KeptRecordsPastTheLimitDropTheOldestTellingOnce) {
    // The limit is measured for a text of this length, so the records below must all be three
    // bytes long for exactly three to fit.
    kept_limit = 3 * KeptRecords::memory_of("R01");  // three records of three bytes
    const std::string data = dir.file("data");
    state.save_path = data;
    start_run();
    send(std::string(kSyncLines));
    send("FIRST\r\n");
    // R01 to R03 fill the limit, R04 pushes out R01 and R05 pushes out R02; once the directory is
    // there, R03 to R05 go out ahead of R06.
    for (int i = 1; i <= 5; ++i) {
        send("R0" + std::to_string(i) + "\r\n");
    }
    host.script.act([&] { std::filesystem::create_directory(data); });
    send("R06\r\n");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    EXPECT_EQ(read_file(data + "/20050525.txt"), header() + "R03\r\nR04\r\nR05\r\nR06\r\n");
    const std::string failed = "Data file output error.  2";
    // FIRST to R05 fail, one spell and one box; R04 makes the first drop, told once; R05 drops
    // again, silently.
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{failed, std::string(text::kKeptRecordsDropped)}));
    EXPECT_EQ(loop().kept().dropped(), 2u);
}

// --- The clock -------------------------------------------------------------------------------

TEST_F(Loop, RecordCompletedJustAfterMidnightGoesIntoTheNewDaysFile) {
    state.flg_datetime = kTrue;
    clock.set(may25(23, 59, 58));
    const LocalTime next_day{2005, 5, 26, 0, 0, 0, 5};
    start_run();
    send(std::string(kSyncLines));
    send("FIRST\r\n");
    send("A\r\n");
    // LATE begins before midnight and gets its line end after it. The expected files keep the two
    // moments apart: the stamp is from the beginning of the record, 23:59:59, while the day's file
    // is chosen when the record is complete.
    host.script.act([this] { clock.set(may25(23, 59, 59, 990)); });
    send("LATE");
    host.script.act([&] { clock.set(next_day); });
    send("\r\n");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    EXPECT_EQ(file_on(may25(0, 0, 0)),
              header_line(may25(23, 59, 58), "Vartu") + "\r\n2005/05/25,23:59:58,A\r\n");
    // LATE is the first record in this file and is written all the same, since the rule of the
    // first record goes by entry into the loop, not by file. The new file's header takes the time
    // after midnight.
    EXPECT_EQ(file_on(next_day), header_line(next_day, "Vartu") +
                                     "\r\n"
                                     "2005/05/25,23:59:59,LATE\r\n");
    EXPECT_EQ(host.panel(StatusPanel::kPath), dir.file("20050526.txt"));
}

// --- END and nesting --------------------------------------------------------------------------

struct EndCase {
    const char* name;
    std::function<void(test::LoopFixture&)> script;
    std::size_t displays;  // records shown before END
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopEnd : public Loop, public testing::WithParamInterface<EndCase> {};

TEST_P(LoopEnd, EndLeavesThePortClosedUntouched) {
    GetParam().script(*this);
    ASSERT_TRUE(play());

    EXPECT_FALSE(loop().running());
    EXPECT_FALSE(port.PortOpen());
    EXPECT_EQ(port.log.size(), log_at_end);
    EXPECT_EQ(host.displays.size(), GetParam().displays);
    EXPECT_LE(host.messages.size(), 1u);  // nothing ran on after the box that saw END
    // Once ended, the loop is not entered again.
    loop().run();
    EXPECT_EQ(port.log.size(), log_at_end);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, LoopEnd,
    testing::Values(EndCase{"WhileIdle",
                            [](test::LoopFixture& f) {
                                f.host.script.wait_turns(3).act([&f] { f.end(); });
                            },
                            0},
                    EndCase{"WhileSynchronising",
                            [](test::LoopFixture& f) {
                                f.start_run();
                                f.send("x\r\n");
                                f.host.script.act([&f] { f.end(); });
                            },
                            0},
                    EndCase{"WhileReceiving",
                            [](test::LoopFixture& f) {
                                f.start_run();
                                f.send(std::string(kSyncLines) + "A\r\n");
                                f.host.script.act([&f] { f.end(); });
                            },
                            1},
                    EndCase{"InFileOpenMessage",
                            [](test::LoopFixture& f) {
                                f.state.save_path = f.dir.file("missing");
                                f.host.on_message = [&f](const std::string&) { f.end(); };
                                f.start_run();
                                f.host.script.act([&f] {
                                    // Both records wait in the port when the box for A comes up.
                                    // No display is expected: A is not shown once END was given in
                                    // the box, and B is not shown either.
                                    f.port.arrive(std::string(kSyncLines) + "A\r\nB\r\n");
                                });
                                f.host.script.then([] { return false; });  // until END
                            },
                            0},
                    EndCase{"InInitCommMessage",
                            [](test::LoopFixture& f) {
                                // EBUSY makes the open fail, so the box comes up while the port is
                                // being initialised, before any record could be taken.
                                f.port.open_failure = EBUSY;
                                f.host.on_message = [&f](const std::string&) { f.end(); };
                                f.host.script.act([&f] { f.start(); });
                                f.host.script.then([] { return false; });
                            },
                            0}),
    test::case_name<EndCase>);

TEST_F(Loop, ActivationWhileRunningDoesNotNestASecondLoop) {
    start_run();
    host.script.act([this] {
        ASSERT_TRUE(loop().running());
        const int tick = host.ticks();
        // This step itself runs inside loop().run(), so the call is a nested one. It must return
        // at once: a second loop would move the tick on or initialise again.
        loop().run();  // the window activated again
        EXPECT_EQ(host.ticks(), tick);
        EXPECT_EQ(init_calls, 1);
    });
    send(std::string(kSyncLines));
    send("A\r\nB\r\n");
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "B\r\n");
    EXPECT_FALSE(loop().running());
}

TEST_F(Loop, EntrySetsTheTimerToOneMillisecond) {
    // No START is given: entering the loop is enough to set the interval.
    host.script.act([this] { EXPECT_EQ(host.timer_interval, std::chrono::milliseconds(1)); });
    ASSERT_TRUE(play());
}

// The timer ticks only while characters wait to be taken; otherwise a wait sleeps until the
// window has something to handle.
TEST_F(Loop, TimerTicksOnlyWhileCharactersWait) {
    // One entry for each pass that waits, telling whether the timer was on; the three counters
    // below mark where the idle, synchronising and receiving parts of it begin or end.
    std::vector<bool> enabled_at_waits;
    host.on_process_events = [&](bool wait_for_more) {
        if (wait_for_more) {
            enabled_at_waits.push_back(host.timer_enabled);
        }
    };
    std::size_t idle_waits = 0;
    std::size_t synchronising_from = 0;
    std::size_t receiving_from = 0;
    host.script.wait_turns(3).act([&] { idle_waits = enabled_at_waits.size(); });
    start_run();
    host.script.act([&] {
        synchronising_from = enabled_at_waits.size();
        port.arrive(std::string(kSyncLines));
    });
    host.script.then([this] { return port.waiting() == 0 && phase() == "RcvData..."; });
    host.script.act([&] { receiving_from = enabled_at_waits.size(); }).wait_turns(3);
    host.script.act([this] { stop(); });
    ASSERT_TRUE(play());

    ASSERT_GE(idle_waits, 3u);
    for (std::size_t i = 0; i < idle_waits; ++i) {
        EXPECT_FALSE(enabled_at_waits[i]) << "idle wait " << i;
    }
    // One chunk a tick: eleven chunks up to and including the third line end, with a tick after
    // each but the last.
    const auto ticking =
        std::count(enabled_at_waits.begin() + static_cast<std::ptrdiff_t>(synchronising_from),
                   enabled_at_waits.begin() + static_cast<std::ptrdiff_t>(receiving_from), true);
    EXPECT_GE(ticking, 10);
    ASSERT_GT(enabled_at_waits.size(), receiving_from);
    // Runs on to the last wait, so the waits after STOP are covered as well.
    for (std::size_t i = receiving_from; i < enabled_at_waits.size(); ++i) {
        EXPECT_FALSE(enabled_at_waits[i]) << "receiving with nothing waiting, wait " << i;
    }
}

}  // namespace
}  // namespace sorvanta
