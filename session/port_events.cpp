// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_events.h"

#include <variant>

#include "core/texts.h"

namespace sorvanta {

std::optional<std::string_view> port_event_text(LineEvent event) {
    switch (event) {
        case LineEvent::kBreak:
            return text::kBreakDetected;
        case LineEvent::kCtsTimeout:
            return text::kCtsTimeoutDetected;
        case LineEvent::kDsrTimeout:
            return text::kDsrTimeoutDetected;
        case LineEvent::kFrame:
            return text::kFramingErrorDetected;
        case LineEvent::kOverrun:
            return text::kOverrunDetected;
        case LineEvent::kCdTimeout:
            return text::kCdTimeoutDetected;
        case LineEvent::kRxOver:
            return text::kReceiveOverflowDetected;
        case LineEvent::kRxParity:
            return text::kParityErrorDetected;
        case LineEvent::kTxFull:
            return text::kTransferBufferFullDetected;
        case LineEvent::kDcb:
            return text::kDcbErrorDetected;
        case LineEvent::kHangUp:
            return text::kDisconnectionDetected;
    }
    return std::nullopt;
}

void report_port_event(LineEvent event, const Settings& state, WindowOps& window) {
    const auto text = port_event_text(event);
    if (!text) {
        return;
    }
    // The current port number, even if the settings changed it since the port was opened.
    window.set_label_caption(port_label_caption(state, *text));
    window.beep();
}

std::string port_label_caption(const Settings& state, std::string_view event) {
    if (const auto* com = std::get_if<ComPort>(&state.port)) {
        return text::port_event_caption(com->number, event);
    }
    return text::port_event_caption(text::port_name(state.port), event);
}

}  // namespace sorvanta
