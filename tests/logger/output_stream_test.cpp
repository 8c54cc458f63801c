// SPDX-License-Identifier: GPL-3.0-or-later
// Standard output and error that never hold the event loop up: a pipe nobody reads, a reader
// that goes away, and the records gathered into few writes.
#include "logger/output_stream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QTest>

#include <chrono>
#include <string>

#include "logger/record_printer.h"
#include "tests/support/case_name.h"
#include "tests/support/manual_ticker.h"
#include "tests/support/waiting.h"

namespace sorvanta {
namespace {

// A pipe whose write end is the stream's; the test is its reader.
class Pipe {
  public:
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        read_end = ends[0];
        write_end = ends[1];
        // Only the read end is made non-blocking, so read_all can stop at an empty pipe; the write
        // end is handed over in blocking mode.
        EXPECT_GE(::fcntl(read_end, F_SETFL, O_NONBLOCK), 0);
    }
    // The tests declare the Pipe before the OutputStream, so the stream is destroyed while its
    // descriptor is still open.
    ~Pipe() {
        close_reader();
        ::close(write_end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    std::string read_all() {
        std::string got;
        char chunk[65536];
        ssize_t n = 0;
        // Ends at 0, when no writer is left, or at -1, which is what an empty non-blocking pipe
        // gives. Either way the test gets what was there and does not wait.
        while ((n = ::read(read_end, chunk, sizeof chunk)) > 0) {
            got.append(chunk, static_cast<std::size_t>(n));
        }
        return got;
    }
    void close_reader() {
        if (read_end >= 0) {
            ::close(read_end);
            // Forgetting the number keeps the destructor from closing it a second time, when it
            // might already belong to another file.
            read_end = -1;
        }
    }

    int read_end = -1;
    int write_end = -1;
};

TEST(OutputStreamOnAPipe, APipeNobodyReadsNeverHoldsTheWriterUp) {
    Pipe pipe;
    // With 65,536 bytes in the pipe and 262,144 kept, about 327 of the 2000 writes can be taken.
    constexpr std::size_t kBound = 256 * 1024;
    OutputStream out(pipe.write_end, kBound);
    const std::string line(1000, 'x');
    const auto began = std::chrono::steady_clock::now();
    std::size_t taken = 0;
    for (int i = 0; i < 2000; ++i) {  // 2 MB into a pipe of 64 KiB
        taken += out.write(line) ? line.size() : 0;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(2));
    EXPECT_LE(out.backlog(), kBound);
    EXPECT_LT(taken, 2000 * line.size());  // past the bound, writes were dropped whole

    // Once read, what was kept follows in order, each write whole.
    std::string got;
    // Reader and writer share this thread: read_all makes room, then qWaitFor turns the event loop
    // so that the stream can send more. An empty backlog alone is not enough, as the last bytes
    // may still be in the pipe; the size check waits for those too.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            got += pipe.read_all();
            return out.backlog() == 0 && got.size() == taken;
        },
        test::kPatienceMs));
    EXPECT_EQ(got, std::string(taken, 'x'));
}

TEST(OutputStreamOnAPipe, AReaderGoneEndsTheWritingQuietly) {
    Pipe pipe;
    OutputStream out(pipe.write_end);
    pipe.close_reader();
    // SIGPIPE is the program's to ignore; the stream does not even raise it where it can help it.
    ::signal(SIGPIPE, SIG_IGN);
    // True does not mean delivered here. Once the reader is gone, writes are accepted and thrown
    // away, so a caller does not mistake the closed stream for a full one, and no backlog builds
    // up.
    EXPECT_TRUE(out.write("gone\n"));
    EXPECT_TRUE(out.closed());
    EXPECT_TRUE(out.write("more\n"));
    EXPECT_EQ(out.backlog(), 0U);
}

TEST(OutputStreamOnAPipe, DrainGivesUpOnAReaderThatNeverReads) {
    Pipe pipe;
    OutputStream out(pipe.write_end);
    // The first 16 writes of 4096 bytes fill a 64 KiB pipe; the next one has to be kept, which
    // gives drain something it cannot send.
    while (out.backlog() == 0) {
        (void)out.write(std::string(4096, 'y'));
    }
    const auto began = std::chrono::steady_clock::now();
    out.drain(std::chrono::milliseconds(200));
    const auto took = std::chrono::steady_clock::now() - began;
    // The lower limit is under the 200 ms asked for, to allow for timer coarseness. The upper one
    // is generous for a busy machine, yet still catches a drain that ignores its limit.
    EXPECT_GE(took, std::chrono::milliseconds(150));
    EXPECT_LT(took, std::chrono::seconds(5));
    EXPECT_GT(out.backlog(), 0U);
}

TEST(OutputStreamOnAFile, ARegularFileTakesEverything) {
    char name[] = "/tmp/sorvanta-output-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    {
        // The inner scope ends the stream before the size is measured. That lseek still works on
        // the descriptor shows that the stream does not close it.
        OutputStream out(fd);
        EXPECT_FALSE(out.terminal());
        for (int i = 0; i < 100; ++i) {
            EXPECT_TRUE(out.write("line\n"));
        }
        EXPECT_EQ(out.backlog(), 0U);
    }
    // 100 writes of 5 bytes.
    EXPECT_EQ(::lseek(fd, 0, SEEK_END), 500);
    ::close(fd);
    ::unlink(name);
}

// The printer's looks come on a ticker the test moves on.
TEST(RecordPrinterBatches, RecordsComeOutTogetherOnceTheLineIsQuiet) {
    Pipe pipe;
    OutputStream out(pipe.write_end);
    test::ManualTicker ticker;
    RecordPrinter printer(out, ticker, {});
    const auto began = ticker.now();
    for (const char* text : {"2026/12/20,10:00:00,+1.0 g", "2026/12/20,10:00:00,+1.1 g"}) {
        printer.print(RecordEvent{.text = text, .stamp = {}, .line_ended = {}});
    }
    EXPECT_EQ(pipe.read_all(), "");  // gathered, not a write each
    std::string got;
    while (got.empty() && ticker.advance_to_next()) {
        got += pipe.read_all();
    }
    EXPECT_EQ(got, "2026/12/20,10:00:00,+1.0 g\n2026/12/20,10:00:00,+1.1 g\n");
    // At the first look that found the line quiet: the second, the first saw the records come.
    EXPECT_EQ(ticker.now() - began, 2 * RecordPrinter::kQuiet);
    EXPECT_TRUE(ticker.running().empty()) << "the looks go on with nothing gathered";
}

TEST(RecordPrinterBatches, ALineThatNeverGoesQuietIsPrintedAtLeastEveryTenthOfASecond) {
    Pipe pipe;
    OutputStream out(pipe.write_end);
    test::ManualTicker ticker;
    RecordPrinter printer(out, ticker, {});
    // A record every 2 ms, never quiet for the printer's look.
    const auto began = ticker.now();
    std::string got;
    while (got.empty() && ticker.now() - began < std::chrono::seconds(5)) {
        printer.print(RecordEvent{.text = "r", .stamp = {}, .line_ended = {}});
        ticker.advance(std::chrono::milliseconds(2));
        got += pipe.read_all();
    }
    EXPECT_FALSE(got.empty());
    EXPECT_GE(ticker.now() - began, RecordPrinter::kMostDelay);
    // At the first look once a tenth of a second has gone by.
    EXPECT_LE(ticker.now() - began, RecordPrinter::kMostDelay + RecordPrinter::kQuiet);
}

TEST(RecordPrinterBatches, RecordsLeftOutAreToldOnceTheStreamTakesRecordsAgain) {
    Pipe pipe;
    OutputStream out(pipe.write_end, 4096);
    std::vector<std::string> told;
    test::ManualTicker ticker;
    RecordPrinter printer(out, ticker, [&told](const std::string& line) { told.push_back(line); });
    const std::string record(1000, 'r');
    // Fill the pipe and the bound, then two records that find no room.
    while (out.backlog() == 0) {
        (void)out.write(std::string(4096, 'f'));
    }
    (void)out.write(std::string(4096 - out.backlog(), 'f'));
    for (int i = 0; i < 2; ++i) {
        printer.print(RecordEvent{.text = record, .stamp = {}, .line_ended = {}});
    }
    printer.flush();
    EXPECT_TRUE(told.empty());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            (void)pipe.read_all();
            return out.backlog() == 0;
        },
        test::kPatienceMs));
    printer.print(RecordEvent{.text = "next", .stamp = {}, .line_ended = {}});
    printer.flush();
    EXPECT_EQ(told, std::vector<std::string>{"sorvanta-logger: standard output was not being "
                                             "read: 2 records were not printed (the data files "
                                             "have them)"});
}

struct TerminalCase {
    const char* name;
    std::string record;
    std::string shown;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in failures instead
// of its raw bytes.
void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
}

class ForATerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(ForATerminal, ControlCharactersAreShownNotActedOn) {
    std::string shown;
    append_for_terminal(GetParam().record, shown);
    EXPECT_EQ(shown, GetParam().shown);
}

// Valid UTF-8 and stray high bytes pass unchanged, while ASCII controls and the two-byte form of a
// C1 control are spelt out byte by byte. The literals are split after some escapes because a hex
// escape takes in every hex digit that follows: "\xb0C" would be read as one number.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForATerminal,
    ::testing::Values(TerminalCase{"Plain", "2026/12/20,+0012.345 g", "2026/12/20,+0012.345 g"},
                      TerminalCase{"Utf8",
                                   "23.5 \xc2\xb0"
                                   "C \xe6\xb8\xa9",
                                   "23.5 \xc2\xb0"
                                   "C \xe6\xb8\xa9"},
                      TerminalCase{"Escape", "\x1b]0;owned\x07title", "\\x1b]0;owned\\x07title"},
                      TerminalCase{"Delete", "a\x7f", "a\\x7f"},
                      TerminalCase{"C1InUtf8",
                                   "\xc2\x9b"
                                   "31m",
                                   "\\xc2\\x9b31m"},
                      TerminalCase{"LoneHighBytes", "\xff\x80\xc2", "\xff\x80\xc2"}),
    test::case_name<TerminalCase>);

}  // namespace
}  // namespace sorvanta
