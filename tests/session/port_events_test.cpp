#include "session/port_events.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/null_port.h"
#include "tests/support/recording_window.h"

namespace sorvanta::test {
namespace {

// Only CommEvent matters to the handler; the rest of the component is never touched.
class EventOnly : public NullPort {
  public:
    [[nodiscard]] int CommEvent() const override { return code; }

    int code = 0;
};

TEST(PortEvents, EachTableCodeShowsItsTextWithABeep) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {1001, "Break signal detected"},
        {1002, "CTS timeout detected"},
        {1003, "DSR timeout detected"},
        {1004, "Framing error detected"},
        {1006, "Over run error detected"},
        {1007, "CD timeout detected"},
        {1008, "Receive buffer overflow detected"},
        {1009, "Parity error detected"},
        {1010, "Transfer buffer full error detected"},
        {1011, "DCB get error detected"},
        {comm_event::kEvDisconnect, "Disconnection detected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EventOnly port;
        port.code = c.code;
        kvtm37_def state;
        state.com_port = 3;
        RecordingWindow window;
        MSComm1_OnComm(port, state, window);
        EXPECT_EQ(window.label, std::string("Com3 : ") + c.text);
        EXPECT_EQ(window.beeps, 1);
    }
}

TEST(PortEvents, CodesOutsideTheTableShowNothing) {
    for (const int code :
         {0, comm_event::kEvSend, comm_event::kEvReceive, 3, 1000, 1005, 1012, -1}) {
        SCOPED_TRACE(code);
        EventOnly port;
        port.code = code;
        kvtm37_def state;
        RecordingWindow window;
        window.label = "Com1 : Framing error detected";
        MSComm1_OnComm(port, state, window);
        EXPECT_EQ(window.label, "Com1 : Framing error detected");
        EXPECT_EQ(window.beeps, 0);
    }
}

TEST(PortEvents, LabelUsesThePortNumberWithoutPadding) {
    EventOnly port;
    port.code = 1004;
    kvtm37_def state;
    state.com_port = 12;
    RecordingWindow window;
    MSComm1_OnComm(port, state, window);
    EXPECT_EQ(window.label, "Com12 : Framing error detected");
}

}  // namespace
}  // namespace sorvanta::test
