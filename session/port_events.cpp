// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_events.h"

#include "core/texts.h"

namespace sorvanta {

std::optional<std::string_view> port_event_text(int code) {
    switch (code) {
        case comm_event::kBreak:
            return text::kBreakDetected;
        case comm_event::kCtsTimeout:
            return text::kCtsTimeoutDetected;
        case comm_event::kDsrTimeout:
            return text::kDsrTimeoutDetected;
        case comm_event::kFrame:
            return text::kFramingErrorDetected;
        case comm_event::kOverrun:
            return text::kOverrunDetected;
        case comm_event::kCdTimeout:
            return text::kCdTimeoutDetected;
        case comm_event::kRxOver:
            return text::kReceiveOverflowDetected;
        case comm_event::kRxParity:
            return text::kParityErrorDetected;
        case comm_event::kTxFull:
            return text::kTransferBufferFullDetected;
        case comm_event::kDcb:
            return text::kDcbErrorDetected;
        case comm_event::kEvDisconnect:
            return text::kDisconnectionDetected;
        default:
            return std::nullopt;
    }
}

void report_port_event(const CommControl& port, const Settings& state, WindowOps& window) {
    const auto event = port_event_text(port.CommEvent());
    if (!event) {
        return;
    }
    // The current port number, even if the settings changed it since the port was opened.
    window.set_label_caption(port_label_caption(state, *event));
    window.beep();
}

std::string port_label_caption(const Settings& state, std::string_view event) {
    return state.port_device.empty() ? text::port_event_caption(state.com_port, event)
                                     : text::port_event_caption(state.port_device, event);
}

}  // namespace sorvanta
