// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_events.h"

#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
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
#include "tests/support/temp_dir.h"
#include "tests/support/waiting.h"

namespace sorvanta::test {
namespace {

// Port events through the session's own handler, over the real component and a pseudo-terminal
// aliased as COM1. A pseudo-terminal has no line-error counters: the test stands in for the
// kernel's. Every event the port raises is noted on its way to the session.
class SessionPortEvents : public testing::Test {
  protected:
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    void SetUp() override {
        ASSERT_TRUE(com1.aliased()) << com1.error();
        port.set_line_counter_source([this](int) { return counters; });
        port.OnComm = [this, handler = port.OnComm] {
            events.push_back(port.CommEvent());
            handler();
        };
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
    [[nodiscard]] bool saw(int code) const {
        return std::find(events.begin(), events.end(), code) != events.end();
    }

    AliasedInstrument com1;
    TempDir data;
    FixedClock clock{may25(10, 0, 0)};
    HeadlessSession logger{settings_in(data), {.clock = clock.clock()}};
    AcquisitionSession& session = logger.session;
    SerialPort& port = session.port();
    RecordingListener& window = logger.events;
    LineCounters counters;
    std::vector<int> events;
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
    changed.com_port = 12;
    session.set_settings(changed);
    counters.frame += 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.label != "."; }, kPatienceMs));
    EXPECT_EQ(window.label, "Com12 : Framing error detected");
}

// Received and sent characters raise their notifications, which never reach the label.
TEST_F(SessionPortEvents, ReceivedAndSentCharactersNeverChangeTheLabel) {
    ASSERT_NO_FATAL_FAILURE(start_receiving());
    ASSERT_TRUE(com1.instrument().write_all("FIRST\r\n+12.5 g\r\n"));
    ASSERT_EQ(session.send("ping"), 0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return saw(comm_event::kEvSend) && window.run_records() == "FIRST\r\n+12.5 g"; },
        kPatienceMs));
    EXPECT_TRUE(saw(comm_event::kEvReceive));
    EXPECT_EQ(window.label, ".");
    EXPECT_EQ(window.beeps, 0);
}

// Only the event's code matters to the handler; the rest of the component is never touched.
TEST(PortEvents, CodesOutsideTheTableShowNothing) {
    for (const int code :
         {0, comm_event::kEvSend, comm_event::kEvReceive, 3, 1000, 1005, 1012, -1}) {
        SCOPED_TRACE(code);
        Settings state;
        RecordingObservers window;
        window.label = "Com1 : Framing error detected";
        EXPECT_FALSE(report_port_event(code, state, window));
        EXPECT_EQ(window.label, "Com1 : Framing error detected");
        EXPECT_EQ(window.beeps, 0);
        EXPECT_TRUE(window.port_events.empty());
    }
}

// The label's captions for what the session tells: the port named as the settings name it.
TEST(PortEvents, CaptionsNameThePortAsTheSettingsDo) {
    Settings state;
    state.com_port = 3;
    EXPECT_EQ(
        port_event_caption(port_event(PortEvent::Kind::kLineEvent, state, LineEvent::kRxParity)),
        "Com3 : Parity error detected");
    EXPECT_EQ(port_event_caption(port_event(PortEvent::Kind::kReconnected, state)),
              "Com3 : Reconnected");
    EXPECT_EQ(port_event_caption(port_event(PortEvent::Kind::kCleared, state)), ".");
    state.port_device = "/dev/ttyACM0";
    EXPECT_EQ(port_event_caption(port_event(PortEvent::Kind::kLineEvent, state)),
              "/dev/ttyACM0 : Disconnection detected");
    EXPECT_EQ(port_event_caption(port_event(PortEvent::Kind::kReconnected, state)),
              "/dev/ttyACM0 : Reconnected");
}

}  // namespace
}  // namespace sorvanta::test
