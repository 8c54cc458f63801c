// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_events.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "serial/line_counters.h"
#include "serial/serial_port.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/case_name.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/headless_session.h"
#include "tests/support/recording_listener.h"
#include "tests/support/serial_port_of.h"
#include "tests/support/temp_dir.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {
namespace {

// Line events through the session's own handler, over the real port and a pseudo-terminal
// aliased as COM1. A pseudo-terminal has no line-error counters: the test stands in for the
// kernel's. Everything the port tells is noted on its way to the session.
class SessionPortEvents : public testing::Test, public PortListener {
  protected:
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    void SetUp() override {
        ASSERT_TRUE(com1.aliased()) << com1.error();
        port.set_line_counter_source([this](int) { return counters; });
        port.set_listener(this);
    }

    void on_readable() override {
        ++readable;
        session.on_readable();
    }
    void on_line_event(LineEvent event) override {
        events.push_back(event);
        session.on_line_event(event);
    }

    [[nodiscard]] static Settings settings_in(const TempDir& data) {
        Settings settings;
        settings.data_directory = data.path();
        return settings;
    }
    // START, and the three line ends of the synchronisation.
    void start_receiving() {
        ASSERT_TRUE(session.start());
        ASSERT_TRUE(com1.instrument().write_all("s1\r\ns2\r\ns3\r\n"));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return session.phase() == AcquisitionLoop::Phase::kReceiving; }, kPatienceMs));
    }
    [[nodiscard]] bool saw(LineEvent event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }

    AliasedInstrument com1;
    TempDir data;
    FixedClock clock{may25(10, 0, 0)};
    HeadlessSession logger{settings_in(data), {.clock = clock.clock()}};
    AcquisitionSession& session = logger.session;
    SerialPort& port = serial_port_of(session);
    RecordingListener& window = logger.events;
    LineCounters counters;
    std::vector<LineEvent> events;
    int readable = 0;
};

class PortEventLabel;

struct EventCase {
    const char* name;
    std::function<void(PortEventLabel&)> happen;
    const char* label;
    bool run_goes_on;  // the line is still there afterwards
};

void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

class PortEventLabel : public SessionPortEvents, public testing::WithParamInterface<EventCase> {
  public:
    void rise(std::uint32_t LineCounters::*counter) { counters.*counter += 1; }
    void send_too_long() {
        EXPECT_NE(session.send(std::string(SerialPort::kOutBufferSize + 1, 'a')), 0);
    }
    void hang_up() { com1.instrument().hang_up(); }
};

// What happens on the line shows in the label with a beep; the run is not touched by it.
TEST_P(PortEventLabel, LineEventShowsItsTextWithABeep) {
    const EventCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start_receiving());
    c.happen(*this);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.label == c.label; }, kPatienceMs))
        << window.label;
    EXPECT_EQ(window.beeps, 1);
    if (c.run_goes_on) {
        ASSERT_TRUE(com1.instrument().write_all("FIRST\r\n+12.5 g\r\n"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.run_records() == "FIRST\r\n+12.5 g"; },
                                    kPatienceMs));
        EXPECT_TRUE(session.running());
        EXPECT_EQ(window.beeps, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Events, PortEventLabel,
    testing::Values(EventCase{"Break", [](PortEventLabel& f) { f.rise(&LineCounters::brk); },
                              "Com1 : Break signal detected", true},
                    EventCase{"FramingError",
                              [](PortEventLabel& f) { f.rise(&LineCounters::frame); },
                              "Com1 : Framing error detected", true},
                    EventCase{"Overrun", [](PortEventLabel& f) { f.rise(&LineCounters::overrun); },
                              "Com1 : Over run error detected", true},
                    EventCase{"ReceiveBufferOverflow",
                              [](PortEventLabel& f) { f.rise(&LineCounters::buf_overrun); },
                              "Com1 : Receive buffer overflow detected", true},
                    EventCase{"ParityError",
                              [](PortEventLabel& f) { f.rise(&LineCounters::parity); },
                              "Com1 : Parity error detected", true},
                    EventCase{"TransferBufferFull", [](PortEventLabel& f) { f.send_too_long(); },
                              "Com1 : Transfer buffer full error detected", true},
                    EventCase{"Disconnection", [](PortEventLabel& f) { f.hang_up(); },
                              "Com1 : Disconnection detected", false}),
    case_name<EventCase>);

// The number in the label is the current setting, even when the Setting window changed it after
// the port was opened.
TEST_F(SessionPortEvents, LabelNamesTheCurrentPortNumber) {
    ASSERT_NO_FATAL_FAILURE(start_receiving());
    Settings changed = session.settings();
    changed.port = ComPort{12};
    session.set_settings(changed);
    counters.frame += 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.label != "."; }, kPatienceMs));
    EXPECT_EQ(window.label, "Com12 : Framing error detected");
}

// Received and sent characters are told as readable or not at all, and never reach the label.
TEST_F(SessionPortEvents, ReceivedAndSentCharactersNeverChangeTheLabel) {
    ASSERT_NO_FATAL_FAILURE(start_receiving());
    ASSERT_TRUE(com1.instrument().write_all("FIRST\r\n+12.5 g\r\n"));
    ASSERT_EQ(session.send("ping"), 0);
    EXPECT_EQ(com1.instrument().read_at_least(4, std::chrono::seconds(20)), "ping");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.run_records() == "FIRST\r\n+12.5 g"; }, kPatienceMs));
    EXPECT_GT(readable, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(window.label, ".");
    EXPECT_EQ(window.beeps, 0);
}

// Each line event with its text in the label, the codes as the port-event label numbers them.
TEST(PortEvents, EachLineEventHasItsText) {
    const struct {
        LineEvent event;
        int code;
        const char* label;
    } cases[] = {
        {LineEvent::kBreak, 1001, "Com1 : Break signal detected"},
        {LineEvent::kCtsTimeout, 1002, "Com1 : CTS timeout detected"},
        {LineEvent::kDsrTimeout, 1003, "Com1 : DSR timeout detected"},
        {LineEvent::kFrame, 1004, "Com1 : Framing error detected"},
        {LineEvent::kOverrun, 1006, "Com1 : Over run error detected"},
        {LineEvent::kCdTimeout, 1007, "Com1 : CD timeout detected"},
        {LineEvent::kRxOver, 1008, "Com1 : Receive buffer overflow detected"},
        {LineEvent::kRxParity, 1009, "Com1 : Parity error detected"},
        {LineEvent::kTxFull, 1010, "Com1 : Transfer buffer full error detected"},
        {LineEvent::kDcb, 1011, "Com1 : DCB get error detected"},
        {LineEvent::kHangUp, 1100, "Com1 : Disconnection detected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(static_cast<int>(c.event), c.code);
        Settings state;
        RecordingObservers window;
        EXPECT_TRUE(report_port_event(c.event, state, window));
        EXPECT_EQ(window.label, c.label);
        EXPECT_EQ(window.beeps, 1);
    }
}

TEST(PortEvents, CodesOutsideTheTableShowNothing) {
    for (const int code : {0, 1, 2, 3, 1000, 1005, 1012, -1}) {
        SCOPED_TRACE(code);
        Settings state;
        RecordingObservers window;
        window.label = "Com1 : Framing error detected";
        EXPECT_FALSE(report_port_event(static_cast<LineEvent>(code), state, window));
        EXPECT_EQ(window.label, "Com1 : Framing error detected");
        EXPECT_EQ(window.beeps, 0);
        EXPECT_TRUE(window.port_events.empty());
    }
}

// The label's captions for what the session tells: the port named as the settings name it.
TEST(PortEvents, CaptionsNameThePortAsTheSettingsDo) {
    Settings state;
    state.port = ComPort{3};
    EXPECT_EQ(
        port_event_caption(port_event(PortEvent::Kind::kLineEvent, state, LineEvent::kRxParity)),
        "Com3 : Parity error detected");
    EXPECT_EQ(port_event_caption(port_event(PortEvent::Kind::kReconnected, state)),
              "Com3 : Reconnected");
    EXPECT_EQ(port_event_caption(port_event(PortEvent::Kind::kCleared, state)), ".");
    EXPECT_EQ(port_event_caption(port_event(PortEvent::Kind::kRequestNotSent, state)),
              "Com3 : Request not sent");
    // A request not sent is an alarm, as a line error is; coming back is none.
    EXPECT_TRUE(is_alarm(port_event(PortEvent::Kind::kRequestNotSent, state)));
    EXPECT_TRUE(is_alarm(port_event(PortEvent::Kind::kLineEvent, state)));
    EXPECT_FALSE(is_alarm(port_event(PortEvent::Kind::kReconnected, state)));
    EXPECT_FALSE(is_alarm(port_event(PortEvent::Kind::kCleared, state)));
    state.port = DevicePath{"/dev/serial/by-id/usb-Bench_Meter-if00"};
    EXPECT_EQ(port_event_caption(port_event(PortEvent::Kind::kLineEvent, state)),
              "/dev/serial/by-id/usb-Bench_Meter-if00 : Disconnection detected");
    EXPECT_EQ(port_event_caption(port_event(PortEvent::Kind::kReconnected, state)),
              "/dev/serial/by-id/usb-Bench_Meter-if00 : Reconnected");
}

}  // namespace
}  // namespace sorvanta::test
