/*
 * Checks how Init_Comm sets up a port and what it tells the user when a step fails. Each test
 * fills a kvtm37_def with a speed and, mostly, a port number, passes it to Init_Comm together with
 * a port and a RecordingWindow, then compares what the window recorded. Two table-driven suites
 * and one single test use the fixture's real port, so the messages come from real failures. The
 * last test swaps in a port that logs its calls, which shows order and values a real line would
 * hide.
 */
#include "session/init_comm.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "serial/line_termios.h"
#include "serial/port_names.h"
#include "tests/serial/port_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/null_port.h"
#include "tests/support/recording_window.h"

namespace sorvanta::test {
namespace {

// Over the real component and a pseudo-terminal aliased as COM1.
struct SetUpCase {
    const char* name;
    std::int16_t com_port;
    const char* baud_rate;
    bool held_elsewhere;
    // The complete list the window must have recorded: empty means that nothing may be shown.
    std::vector<std::string> messages;
    // Independent of messages: a bad speed gives a message and still leaves the port open.
    bool opened;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SetUpCase; without it a failure would print the struct's raw bytes.
void PrintTo(const SetUpCase& c, std::ostream* os) {
    *os << c.name;
}

// PortFixture already brings testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class InitComm : public PortFixture, public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(InitComm, ReportsTheLastFailureOfTheSetUpOnce) {
    const SetUpCase& c = GetParam();
    kvtm37_def state;
    state.com_port = c.com_port;
    state.baud_rate = c.baud_rate;
    RecordingWindow window;
    // Lives to the end of the test, so the line stays taken all through Init_Comm.
    MSComm holder;
    if (c.held_elsewhere) {
        ASSERT_EQ(holder.CommPort(1), 0);
        ASSERT_EQ(holder.PortOpen(true), 0);
    }

    Init_Comm(port, state, window);

    EXPECT_EQ(window.messages, c.messages);
    EXPECT_EQ(port.PortOpen(), c.opened);
    // The chosen number stays on the port even when opening it failed.
    EXPECT_EQ(port.CommPort(), c.com_port);
}

// The same bad speed ends differently by port: "abc" on COM1 shows 22 and the port opens, while on
// COM200 the open fails after it and only its 2 is shown.
const SetUpCase kSetUpCases[] = {
    {"PlainSpeed", 1, "9600", false, {}, true},
    {"OtherSpeed", 1, "4800", false, {}, true},
    // A text that is no speed fails the settings, yet the open is still attempted.
    {"LettersForSpeed", 1, "abc", false, {"Error : <COM1> 22"}, true},
    {"EmptySpeed", 1, "", false, {"Error : <COM1> 22"}, true},
    {"LetterOInSpeed", 1, "96OO", false, {"Error : <COM1> 22"}, true},
    {"ZeroSpeed", 1, "0", false, {"Error : <COM1> 22"}, true},
    {"NoDevice", 200, "9600", false, {"Error : <COM200> 2"}, false},
    // Both fail: the open's number, the later one, is shown.
    {"NoDeviceAndNoSpeed", 200, "abc", false, {"Error : <COM200> 2"}, false},
    {"TwoDigitPort", 12, "9600", false, {"Error : <COM12> 2"}, false},
    {"Busy", 1, "9600", true, {"Error : <COM1> 16"}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, InitComm, ::testing::ValuesIn(kSetUpCases), case_name<SetUpCase>);

// Below the message, over the real component: what the number led to and what the failure means
// there. "{device}" is the instrument's line, "{alias}" its link, "{self}" this process as /proc
// names it, holding the line here.
struct BoxCase {
    const char* name;
    std::int16_t com_port;
    const char* baud_rate;
    bool held_elsewhere;
    // Fragments that must each occur somewhere in the text; placeholders are filled in when the
    // test runs, as paths and process id differ from run to run.
    std::vector<std::string> says;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

class InitCommBox : public PortFixture, public ::testing::WithParamInterface<BoxCase> {
  protected:
    [[nodiscard]] std::string filled(std::string text) const {
        std::string self = read_file("/proc/self/comm");
        // The kernel ends the name with a newline, which would break the match inside a sentence.
        if (!self.empty() && self.back() == '\n') {
            self.pop_back();
        }
        const std::pair<std::string, std::string> fields[] = {
            {"{device}", instrument.slave_path()},
            {"{alias}", port_alias_path(1)},
            {"{self}", self + " (process " + std::to_string(::getpid()) + ")"},
        };
        for (const auto& [field, value] : fields) {
            // The search restarts at the front after each replacement, so a value must not contain
            // its own placeholder, or the loop would not end.
            for (auto at = text.find(field); at != std::string::npos; at = text.find(field)) {
                text.replace(at, field.size(), value);
            }
        }
        return text;
    }
};

TEST_P(InitCommBox, SaysWhatTheNumberMeansOnTheDevice) {
    const BoxCase& c = GetParam();
    kvtm37_def state;
    state.com_port = c.com_port;
    state.baud_rate = c.baud_rate;
    RecordingWindow window;
    MSComm holder;
    if (c.held_elsewhere) {
        ASSERT_EQ(holder.CommPort(1), 0);
        ASSERT_EQ(holder.PortOpen(true), 0);
    }

    Init_Comm(port, state, window);

    // Must stop the test when it fails, since front() on an empty list is undefined.
    ASSERT_EQ(window.informative_texts.size(), 1u);
    const std::string& said = window.informative_texts.front();
    for (const std::string& part : c.says) {
        EXPECT_NE(said.find(filled(part)), std::string::npos) << filled(part) << "\nin: " << said;
    }
}

const BoxCase kBoxCases[] = {
    {"SpeedNotTaken",
     1,
     "abc",
     false,
     {"COM1 leads to {device} (through the link {alias}). ",
      "The line driver did not take the speed \"abc\" with 8 data bits, no parity, 1 stop bit "
      "and no flow control."}},
    {"Busy", 1, "9600", true, {"COM1 leads to {device} (through ", "has it open: {self}. "}},
    // No alias: the traditional device, which this machine lacks.
    {"NoDevice", 200, "9600", false, {"COM200 leads to /dev/ttyS199. There is no device there: "}},
};

INSTANTIATE_TEST_SUITE_P(Cases, InitCommBox, ::testing::ValuesIn(kBoxCases), case_name<BoxCase>);

// The port number is left at its default, so this also relies on that default leading to the
// fixture's line. The speed is read back from the pseudo-terminal's master side, which shares its
// line settings with the slave the port opened.
TEST_F(PortFixture, InitCommSetsTheChosenSpeedOnTheLine) {
    kvtm37_def state;
    state.baud_rate = "14400";
    RecordingWindow window;
    Init_Comm(port, state, window);
    ASSERT_TRUE(window.messages.empty());
    std::uint32_t in = 0;
    std::uint32_t out = 0;
    ASSERT_EQ(line_termios::read_speed(instrument.master_fd(), in, out), 0);
    EXPECT_EQ(out, 14400U);
    EXPECT_EQ(port.line_mode(), (LineMode{14400, LineParity::kNone, 8, StopBits::kOne}));
}

// The order of the steps and their values, seen from the component's side.
class StepLog : public NullPort {
  public:
    // With 0 every step succeeds; any other value is the base of the failure numbers.
    explicit StepLog(int fail_with) : fail_(fail_with) {}
    int CommPort(std::int16_t port) override { return log("CommPort " + std::to_string(port)); }
    // The getters do not log, so asking the port adds no step. As this one gives 0, the COM3 in
    // the expected message cannot have been read back from the port.
    [[nodiscard]] std::int16_t CommPort() const override { return 0; }
    int Settings(std::string_view text) override { return log("Settings " + std::string(text)); }
    int InputLen(int n) override { return log("InputLen " + std::to_string(n)); }
    int DTREnable(bool on) override { return log(std::string("DTREnable ") + (on ? "1" : "0")); }
    int RTSEnable(bool on) override { return log(std::string("RTSEnable ") + (on ? "1" : "0")); }
    int RThreshold(int n) override { return log("RThreshold " + std::to_string(n)); }
    int SThreshold(int n) override { return log("SThreshold " + std::to_string(n)); }
    int PortOpen(bool open) override { return log(std::string("PortOpen ") + (open ? "1" : "0")); }
    [[nodiscard]] bool PortOpen() const override { return false; }

    std::vector<std::string> steps;

  private:
    // Each step fails with a number of its own, so the message shows which one was last.
    int log(std::string step) {
        steps.push_back(std::move(step));
        // The step is already in the list when its size is taken: with base 100 the first step
        // returns 101 and the eighth 108.
        return fail_ == 0 ? 0 : fail_ + static_cast<int>(steps.size());
    }
    int fail_;
};

TEST(InitCommSteps, AllStepsInOrderEvenWhenEveryOneFails) {
    const std::vector<std::string> expected = {
        "CommPort 3",  "Settings 4800,N,8,1", "InputLen 1",   "DTREnable 1",
        "RTSEnable 1", "RThreshold 1",        "SThreshold 1", "PortOpen 1",
    };
    kvtm37_def state;
    state.com_port = 3;
    state.baud_rate = "4800";

    StepLog good(0);
    RecordingWindow quiet;
    Init_Comm(good, state, quiet);
    EXPECT_EQ(good.steps, expected);
    EXPECT_TRUE(quiet.messages.empty());

    StepLog failing(100);
    RecordingWindow window;
    Init_Comm(failing, state, window);
    EXPECT_EQ(failing.steps, expected);
    // Eight steps failed with 101 to 108, yet one message appears, with the number of PortOpen,
    // the last.
    EXPECT_EQ(window.messages, std::vector<std::string>{"Error : <COM3> 108"});
    EXPECT_EQ(window.beeps, 0);
}

}  // namespace
}  // namespace sorvanta::test
