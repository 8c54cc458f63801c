/*
 * Turns the event code a port reports into a message for the user. The handler reads the port's
 * current code, looks up its fixed English text and, if there is one, puts it in the window's
 * label with the port number and beeps. The texts are string literals, so the returned views stay
 * valid.
 */
#include "serial/port_events.h"

#include "acquisition/texts.h"

namespace sorvanta {

std::optional<std::string_view> port_event_text(int code) {
    switch (code) {
        case comm_event::kBreak:
            return "Break signal detected";
        case comm_event::kCtsTimeout:
            return "CTS timeout detected";
        case comm_event::kDsrTimeout:
            return "DSR timeout detected";
        case comm_event::kFrame:
            return "Framing error detected";
        case comm_event::kOverrun:
            return "Over run error detected";
        case comm_event::kCdTimeout:
            return "CD timeout detected";
        case comm_event::kRxOver:
            return "Receive buffer overflow detected";
        case comm_event::kRxParity:
            return "Parity error detected";
        case comm_event::kTxFull:
            return "Transfer buffer full error detected";
        case comm_event::kDcb:
            return "DCB get error detected";
        case comm_event::kEvDisconnect:
            return "Disconnection detected";
        default:
            return std::nullopt;
    }
}

void MSComm1_OnComm(const CommControl& port, const kvtm37_def& state, WindowOps& window) {
    const auto event = port_event_text(port.CommEvent());
    // A code without a text is no failure: the label keeps its last message and there is no beep.
    if (!event) {
        return;
    }
    // The current port number, even if the settings changed it since the port was opened.
    window.set_label_caption(text::port_event_caption(state.com_port, *event));
    window.beep();
}

}  // namespace sorvanta
