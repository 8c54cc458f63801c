// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_events.h"

#include "core/texts.h"

namespace sorvanta {

namespace {
std::string caption(std::int16_t com_port, std::string_view port_device, std::string_view event) {
    return port_device.empty() ? text::port_event_caption(com_port, event)
                               : text::port_event_caption(port_device, event);
}
}  // namespace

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

PortEvent port_event(PortEvent::Kind kind, const Settings& state, LineEvent line_event) {
    return PortEvent{.kind = kind,
                     .line_event = line_event,
                     .com_port = state.com_port,
                     .port_device = state.port_device};
}

bool report_port_event(int code, const Settings& state, SessionObservers& observers) {
    if (!port_event_text(code)) {
        return false;
    }
    // The codes with a text are the line events' own numbers.
    observers.tell(&SessionListener::on_port_event,
                   port_event(PortEvent::Kind::kLineEvent, state, static_cast<LineEvent>(code)));
    return true;
}

std::string port_event_caption(const PortEvent& event) {
    switch (event.kind) {
        case PortEvent::Kind::kLineEvent:
            return caption(event.com_port, event.port_device,
                           port_event_text(static_cast<int>(event.line_event)).value_or(""));
        case PortEvent::Kind::kReconnected:
            return caption(event.com_port, event.port_device, text::kReconnected);
        case PortEvent::Kind::kCleared:
            break;
    }
    return std::string(text::kNoPortEvent);
}

std::string port_label_caption(const Settings& state, std::string_view event) {
    return caption(state.com_port, state.port_device, event);
}

}  // namespace sorvanta
