// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/acquisition_loop.h"
#include "tests/acquisition/loop_test.h"
#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

using Phase = AcquisitionLoop::Phase;
using Phases = std::vector<SessionPhase>;
using Texts = std::vector<std::string>;
using test::kSyncLines;
using test::Loop;
using test::may25;

constexpr std::chrono::milliseconds kOneMs{1};
constexpr std::chrono::milliseconds kAtOnce{0};

// "<prefix>1" to "<prefix><count>", each padded to the same width.
Texts numbered(const std::string& prefix, int count) {
    Texts records;
    for (int i = 1; i <= count; ++i) {
        records.push_back(prefix + std::to_string(100000 + i));
    }
    return records;
}

// The records as the instrument sends them, or as the data file holds them: each with CR LF.
std::string as_lines(const Texts& records, std::size_t from = 0) {
    std::string lines;
    for (std::size_t i = from; i < records.size(); ++i) {
        lines += records[i] + "\r\n";
    }
    return lines;
}

std::ptrdiff_t count_of(const Texts& log, const char* call) {
    return std::count(log.begin(), log.end(), call);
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
    ASSERT_TRUE(start());
    feed(GetParam().preamble);
    feed("FIRST\r\nSECOND\r\n");
    ASSERT_TRUE(stop());

    EXPECT_EQ(events.texts(), (Texts{"FIRST", "SECOND"}));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "FIRST\r\nSECOND\r\n");
    // The first thing done with the open port is discarding what waits.
    ASSERT_GE(port.log.size(), 2u);
    EXPECT_EQ(port.log[0], "open");
    EXPECT_EQ(port.log[1], "discard");
    EXPECT_EQ(events.phases, (Phases{SessionPhase::kInitializing, SessionPhase::kReceiving,
                                     SessionPhase::kStopped}));
}

INSTANTIATE_TEST_SUITE_P(
    Preambles, LoopSync,
    testing::Values(SyncCase{"CrLf", "s1\r\ns2\r\ns3\r\n"}, SyncCase{"CrOnly", "s1\rs2\rs3\r"},
                    SyncCase{"EmptyLines", "\r\r\r"},
                    // A lone LF is a line character, not a line end.
                    SyncCase{"LfDoesNotCount", "a\nb\nc\r\nd\ne\r\nf\r\n"},
                    SyncCase{"ControlAndHighBytes", "\t\x01\xff\r\x10\x7f\r\x80\r"}),
    test::case_name<SyncCase>);

TEST_F(Loop, SynchronisationTakesOneChunkATickAndReceivingBeginsInTheSameTick) {
    ASSERT_TRUE(start());
    const std::string records = "FIRST\r\nSECOND\r\nTHIRD\r\n";
    send(std::string(kSyncLines) + records);
    // The receive event took the first chunk; tick timer takes the others, one a tick.
    std::size_t waiting = kSyncLines.size() + records.size() - 1;
    ASSERT_EQ(port.held(), waiting);
    int ticks_to_sync = 0;
    while (loop().phase() == Phase::kSynchronising) {
        ASSERT_EQ(timer.interval, kOneMs);
        // Another receive event while tick timer runs takes nothing: the next tick takes the next
        // chunk.
        loop().on_readable();
        ASSERT_EQ(port.held(), waiting);
        ASSERT_TRUE(tick());
        ++ticks_to_sync;
        --waiting;
        if (loop().phase() == Phase::kSynchronising) {
            ASSERT_EQ(port.held(), waiting);
        }
    }
    // "s1\r\ns2\r\ns3\r" is eleven chunks: one at the receive event, ten at ticks.
    EXPECT_EQ(ticks_to_sync, 10);
    // The tick that took the third line end went on receiving without waiting for another.
    EXPECT_FALSE(events.records.empty());
    settle();
    EXPECT_EQ(port.held(), 0u);
    EXPECT_EQ(events.texts(), (Texts{"FIRST", "SECOND", "THIRD"}));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + records);
}

// tick timer runs only while characters wait to be taken: a chunk a tick while synchronising. Once
// everything is taken the loop waits for the port's receive event, so an idle program has
// nothing ticking.
TEST_F(Loop, TickTimerRunsOnlyWhileCharactersWaitToBeSynchronisedOn) {
    (void)loop();
    EXPECT_FALSE(timer.running()) << "idle";
    ASSERT_TRUE(start());
    EXPECT_FALSE(timer.running()) << "synchronising, nothing waiting";
    send("s1\r");
    EXPECT_EQ(timer.interval, kOneMs);
    EXPECT_EQ(settle(), 2);  // "1" and the line end
    EXPECT_FALSE(timer.running()) << "synchronising, everything taken";
    feed("s2\rs3\r");
    ASSERT_EQ(loop().phase(), Phase::kReceiving);
    EXPECT_FALSE(timer.running()) << "receiving, nothing waiting";
    feed("A\r\nB\r\n");
    EXPECT_FALSE(timer.running()) << "receiving, everything taken";
    ASSERT_TRUE(stop());
    EXPECT_FALSE(timer.running()) << "stopped";
    EXPECT_EQ(events.texts(), (Texts{"A", "B"}));
}

// --- Receiving --------------------------------------------------------------------------------

// One receive event takes everything waiting, for a turn; a burst longer than that is taken over
// several turns, tick timer running at once after each so that the window's events are handled in
// between, and no record is lost.
TEST_F(Loop, BurstIsTakenOverSeveralTurnsWithoutLosingARecord) {
    start_receiving();
    // Far more than one turn takes: each record opens, writes and closes its data file.
    const Texts records = numbered("L", 20000);
    send(as_lines(records));
    int turns = 1;
    while (timer.running()) {
        ASSERT_EQ(timer.interval, kAtOnce) << "turn " << turns;
        ASSERT_TRUE(tick());
        ++turns;
    }
    EXPECT_GT(turns, 1);
    EXPECT_EQ(port.held(), 0u);
    EXPECT_EQ(events.texts(), records);  // each once, in order
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + as_lines(records));
}

// STOP comes between two turns of a burst: the run ends there, every record taken is in the
// file, and nothing more is taken.
TEST_F(Loop, StopBetweenTurnsOfABurstEndsTheRun) {
    start_receiving();
    const Texts records = numbered("L", 20000);
    send(as_lines(records));
    ASSERT_EQ(timer.interval, kAtOnce) << "the burst was taken in one turn";
    const std::size_t shown = events.records.size();
    ASSERT_TRUE(stop());
    const std::size_t log_at_stop = port.log.size();
    EXPECT_FALSE(tick());
    loop().on_tick();  // a tick already on its way when STOP came
    EXPECT_EQ(port.log.size(), log_at_stop);
    EXPECT_EQ(events.records.size(), shown);
    EXPECT_EQ(events.phases.back(), SessionPhase::kStopped);
    const Texts taken(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(shown));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + as_lines(taken));
}

// --- First record, records told ----------------------------------------------------------------

TEST_F(Loop, FirstRecordSinceProgramStartIsWrittenLikeEveryOther) {
    start_receiving();
    feed("A\r\n");
    ASSERT_TRUE(stop());
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "A\r\n");
    EXPECT_EQ(events.data_files_made, Texts{dir.file("20050525.txt")});

    // STOP and START: the first record of the new run is written too.
    start_receiving();
    feed("B\r\n");
    ASSERT_TRUE(stop());

    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "A\r\nB\r\n");
    EXPECT_EQ(events.texts(), (Texts{"A", "B"}));
    EXPECT_EQ(init_calls, 2);
    EXPECT_TRUE(events.messages.empty());
}

// Every record is told with the data file it went to; the display's ten-record replacement is
// the window's (WindowView tests).
TEST_F(Loop, RecordsAreToldWithWhatBecameOfThem) {
    const Texts records = numbered("R", 12);
    start_receiving();
    feed(as_lines(records));
    ASSERT_TRUE(stop());

    EXPECT_EQ(events.texts(), records);
    ASSERT_EQ(events.records.size(), 12u);
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(events.records[i].fate, RecordFate::kWritten) << i;
        EXPECT_EQ(events.records[i].data_file, dir.file("20050525.txt")) << i;
    }
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + as_lines(records));
}

// An empty line is a record of its own, with the stamp of its line end; the LF after a CR renews
// the stamp for the next line.
TEST_F(Loop, EmptyLinesBecomeRecordsWithStampsOfTheirOwn) {
    settings.stamp_date_time = true;
    start_receiving();
    feed("FIRST\r");
    const struct {
        LocalTime at;
        const char* bytes;
    } arrivals[] = {
        {may25(10, 0, 1), "A\r"}, {may25(10, 0, 2), "\r"}, {may25(10, 0, 3), "\r\n"},
        {may25(10, 0, 4), "B\r"}, {may25(10, 0, 5), "\n"}, {may25(10, 0, 6), "\r"},
    };
    for (const auto& a : arrivals) {
        clock.set(a.at);
        feed(a.bytes);
    }
    ASSERT_TRUE(stop());

    const std::string records =
        "2005/05/25,10:00:00,FIRST\r\n"
        "2005/05/25,10:00:01,A\r\n"
        "2005/05/25,10:00:02,\r\n"
        "2005/05/25,10:00:03,\r\n"
        "2005/05/25,10:00:04,B\r\n"
        "2005/05/25,10:00:05,\r\n";  // the line holding the LF alone
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + records);
    EXPECT_EQ(events.run_records(), records.substr(0, records.size() - 2));
}

struct LfCase {
    const char* name;
    bool synchronised_first;  // CR-ended lines came before the LF-only ones
};

void PrintTo(const LfCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopLfOnly : public Loop, public testing::WithParamInterface<LfCase> {};

TEST_P(LoopLfOnly, InstrumentEndingLinesWithLfAloneYieldsNoRecord) {
    ASSERT_TRUE(start());
    if (GetParam().synchronised_first) {
        feed(kSyncLines);
    }
    feed("a\nb\nc\nd\ne\nf\ng\nh\n");
    ASSERT_TRUE(stop());

    EXPECT_TRUE(events.records.empty());
    EXPECT_FALSE(test::file_exists(dir.file("20050525.txt")));
    EXPECT_EQ(events.phases, GetParam().synchronised_first
                                 ? (Phases{SessionPhase::kInitializing, SessionPhase::kReceiving,
                                           SessionPhase::kStopped})
                                 : (Phases{SessionPhase::kInitializing, SessionPhase::kStopped}));
}

INSTANTIATE_TEST_SUITE_P(Phases, LoopLfOnly,
                         testing::Values(LfCase{"FromTheStart", false},
                                         LfCase{"AfterSynchronising", true}),
                         test::case_name<LfCase>);

// The synchronisation counts the line end chosen: a meter that ends its lines with LF is
// synchronised on, and with either CR LF is one line end, not two.
struct LineEndCase {
    const char* name;
    LineEnd end;
    const char* bytes;
};

void PrintTo(const LineEndCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopLineEnd : public Loop, public testing::WithParamInterface<LineEndCase> {};

TEST_P(LoopLineEnd, SynchronisesOnTheLineEndChosen) {
    settings.line_end = GetParam().end;
    ASSERT_TRUE(start());
    feed(GetParam().bytes);
    ASSERT_TRUE(stop());

    EXPECT_EQ(events.texts(), (Texts{"A", "B"}));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "A\r\nB\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Ends, LoopLineEnd,
    testing::Values(LineEndCase{"Lf", LineEnd::kLf, "s1\ns2\ns3\nA\nB\n"},
                    LineEndCase{"LfUnderCrLf", LineEnd::kLf, "s1\r\ns2\r\ns3\r\nA\r\nB\r\n"},
                    LineEndCase{"EitherUnderCrLf", LineEnd::kCrOrLf,
                                "s1\r\ns2\r\ns3\r\nA\r\nB\r\n"},
                    // The LF CR that ends the synchronisation is one line end across it.
                    LineEndCase{"EitherMixed", LineEnd::kCrOrLf, "s1\rs2\ns3\n\rA\r\nB\n"}),
    test::case_name<LineEndCase>);

// --- Reconnection -----------------------------------------------------------------------------

struct ReconnectCase {
    const char* name;
    const char* before;  // what the old connection brought
    const char* after;   // what the new one brings
};

void PrintTo(const ReconnectCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopReconnect : public Loop, public testing::WithParamInterface<ReconnectCase> {};

// The line cut by the pull and the new connection's first, partial line are left out; every
// whole line is recorded once.
TEST_P(LoopReconnect, RecordsGoOnAfterTheNewConnectionsFirstLineEnd) {
    start_receiving();
    feed(GetParam().before);
    loop().note_reconnected();
    feed(GetParam().after);
    ASSERT_TRUE(stop());

    EXPECT_EQ(events.run_records(), "FIRST\r\nA\r\nB\r\nC");
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "FIRST\r\nA\r\nB\r\nC\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Pulls, LoopReconnect,
    testing::Values(ReconnectCase{"InsideALine", "FIRST\r\nA\r\ncut by the pu", "ll\r\nB\r\nC\r\n"},
                    // The new connection may still start inside a line the instrument was sending.
                    ReconnectCase{"AtALineEnd", "FIRST\r\nA\r\n", "ine\r\nB\r\nC\r\n"},
                    ReconnectCase{"BeforeALineFeed", "FIRST\r\nA\r", "\nhalf\r\nB\r\nC\r\n"}),
    test::case_name<ReconnectCase>);

// With a request sent as the port came back, what came before it has been discarded: the answer
// is the first line of the new connection, and a record; the line cut by the pull is still gone.
TEST_F(Loop, AnsweredReconnectionRecordsTheAnswer) {
    start_receiving();
    feed("FIRST\r\ncut by the pu");
    loop().note_reconnected(true);
    feed("ANSWER\r\nB\r\n");
    ASSERT_TRUE(stop());

    EXPECT_EQ(events.texts(), (Texts{"FIRST", "ANSWER", "B"}));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "FIRST\r\nANSWER\r\nB\r\n");
}

TEST_F(Loop, ReconnectionWhileSynchronisingCountsOn) {
    ASSERT_TRUE(start());
    feed("s1\r\ns");
    loop().note_reconnected();
    feed("2\r\ns3\r\nFIRST\r\nA\r\n");
    ASSERT_TRUE(stop());

    EXPECT_EQ(events.texts(), (Texts{"FIRST", "A"}));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "FIRST\r\nA\r\n");
}

// --- START and STOP ----------------------------------------------------------------------------

struct StopCase {
    const char* name;
    bool synchronised;  // STOP comes while receiving rather than while synchronising
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopStop : public Loop, public testing::WithParamInterface<StopCase> {
  protected:
    // START and what arrives before STOP: the three line ends and part of a line, or one line
    // end of three with a chunk still waiting for its tick.
    void run_until_stop() {
        ASSERT_TRUE(start());
        if (GetParam().synchronised) {
            feed(std::string(kSyncLines) + "cut sh");
            ASSERT_EQ(loop().phase(), Phase::kReceiving);
        } else {
            send("one\r\ntwo");
            settle(5);
            ASSERT_EQ(loop().phase(), Phase::kSynchronising);
            ASSERT_TRUE(timer.running());
        }
    }
};

TEST_P(LoopStop, StopClosesThePortAndNothingTouchesItAfter) {
    ASSERT_NO_FATAL_FAILURE(run_until_stop());
    ASSERT_TRUE(stop());
    EXPECT_EQ(loop().phase(), Phase::kIdle);
    EXPECT_EQ(port.log.back(), "close");
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(phase(), SessionPhase::kStopped);

    // Receive events and ticks after STOP take nothing.
    const std::size_t log_at_stop = port.log.size();
    send("late\r\n");
    loop().on_tick();      // a tick already on its way when STOP came
    EXPECT_FALSE(stop());  // a second STOP changes nothing
    EXPECT_EQ(port.log.size(), log_at_stop);

    // The next START works.
    start_receiving();
    feed("A\r\nB\r\n");
    ASSERT_TRUE(stop());
    EXPECT_EQ(init_calls, 2);
    EXPECT_EQ(port.opens, 2);
    EXPECT_EQ(events.texts(), (Texts{"A", "B"}));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "A\r\nB\r\n");
}

// START straight after STOP begins a fresh run: the port opens again, synchronisation counts
// from the start, and a line cut short by STOP leaves nothing behind.
TEST_P(LoopStop, StopAndStartAtOnceBeginAFreshRun) {
    ASSERT_NO_FATAL_FAILURE(run_until_stop());
    ASSERT_TRUE(stop());
    ASSERT_TRUE(start());
    EXPECT_EQ(phase(), SessionPhase::kInitializing);
    EXPECT_EQ(init_calls, 2);
    EXPECT_EQ(port.opens, 2);

    feed("s1\r\ns2\r\n");
    EXPECT_EQ(loop().phase(), Phase::kSynchronising);
    feed("s3\r\nA\r\nB\r\n");
    ASSERT_TRUE(stop());
    EXPECT_EQ(events.texts(), (Texts{"A", "B"}));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "A\r\nB\r\n");
}

INSTANTIATE_TEST_SUITE_P(Phases, LoopStop,
                         testing::Values(StopCase{"WhileSynchronising", false},
                                         StopCase{"WhileReceiving", true}),
                         test::case_name<StopCase>);

// START during a run sets nothing up again: the run goes on as it was.
TEST_F(Loop, StartDuringARunChangesNothing) {
    ASSERT_TRUE(start());
    EXPECT_FALSE(start());
    feed(kSyncLines);
    EXPECT_FALSE(start());
    feed("A\r\nB\r\n");
    ASSERT_TRUE(stop());

    EXPECT_EQ(init_calls, 1);
    EXPECT_EQ(port.opens, 1);
    EXPECT_EQ(events.phases, (Phases{SessionPhase::kInitializing, SessionPhase::kReceiving,
                                     SessionPhase::kStopped}));
    EXPECT_EQ(file_on(may25(10, 0, 0)), header() + "A\r\nB\r\n");
}

// A failed open is reported; the run still synchronises, finding nothing waiting, and STOP ends
// it. The next START opens the port when it can.
TEST_F(Loop, PortThatFailedToOpenStillSynchronisesAndStopEndsTheRun) {
    port.open_failure = ENOENT;
    ASSERT_TRUE(start());
    EXPECT_EQ(events.messages, Texts{"Error : <COM1> 2"});
    EXPECT_EQ(loop().phase(), Phase::kSynchronising);
    send(std::string(kSyncLines) + "A\r\nB\r\n");  // lost on a line that is not open
    EXPECT_EQ(settle(), 0);
    EXPECT_EQ(count_of(port.log, "input"), 0);
    ASSERT_TRUE(stop());

    EXPECT_EQ(events.phases, (Phases{SessionPhase::kInitializing, SessionPhase::kStopped}));
    EXPECT_TRUE(events.records.empty());
    EXPECT_FALSE(test::file_exists(dir.file("20050525.txt")));

    port.open_failure = 0;
    start_receiving();
    feed("A\r\n");
    EXPECT_EQ(events.texts(), Texts{"A"});
    EXPECT_EQ(events.messages.size(), 1u);
}

// --- END --------------------------------------------------------------------------------------

struct EndCase {
    const char* name;
    std::function<void(test::LoopFixture&)> before_end;
    Phase phase;           // the loop's phase when END comes
    std::size_t displays;  // records told by then
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class LoopEnd : public Loop, public testing::WithParamInterface<EndCase> {};

TEST_P(LoopEnd, EndLeavesThePortClosedAndNothingRunsAfter) {
    const EndCase& c = GetParam();
    c.before_end(*this);
    ASSERT_EQ(loop().phase(), c.phase);
    end();

    EXPECT_TRUE(loop().ended());
    EXPECT_FALSE(loop().running());
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(timer.running());
    // Once ended, no input, tick or click reaches the port.
    send("more\r\n");
    loop().on_tick();
    EXPECT_FALSE(start());
    EXPECT_FALSE(stop());
    EXPECT_EQ(port.log.size(), log_at_end);
    EXPECT_EQ(events.records.size(), c.displays);
    EXPECT_TRUE(events.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    States, LoopEnd,
    testing::Values(EndCase{"WhileIdle", [](test::LoopFixture&) {}, Phase::kIdle, 0},
                    // With a chunk waiting for the tick timer's next tick.
                    EndCase{"WhileSynchronising",
                            [](test::LoopFixture& f) {
                                ASSERT_TRUE(f.start());
                                f.send("x\r\ny");
                            },
                            Phase::kSynchronising, 0},
                    // In the middle of a line: it never ended, so it is no record.
                    EndCase{"WhileReceiving",
                            [](test::LoopFixture& f) {
                                f.start_receiving();
                                f.feed("A\r\nhalf a li");
                            },
                            Phase::kReceiving, 1},
                    EndCase{"AfterStop",
                            [](test::LoopFixture& f) {
                                f.start_receiving();
                                f.feed("A\r\n");
                                ASSERT_TRUE(f.stop());
                            },
                            Phase::kIdle, 1}),
    test::case_name<EndCase>);

}  // namespace
}  // namespace sorvanta
