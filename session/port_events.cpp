// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_events.h"

#include <variant>

#include "core/texts.h"
#include "net/network_address.h"

namespace sorvanta {

namespace {
// Makes port events out of line events and session changes, and words them for the port's label.
// Each caption passes through one helper that names the port by its COM number, by its short
// network address, or else by its general name. A line event is told to the listeners only if it
// has a text. Captions are made from the event alone, so a listener needs no settings to show one.
std::string caption(const PortLocation& port, std::string_view event) {
    if (const auto* com = std::get_if<ComPort>(&port)) {
        return text::port_event_caption(com->number, event);
    }
    if (const auto* address = std::get_if<NetworkAddress>(&port)) {
        return text::port_event_caption(short_address_text(*address), event);
    }
    return text::port_event_caption(text::port_name(port), event);
}
}  // namespace

// Without a default, a compiler that warns of unhandled enumerators points here when a line event
// is added; until it has a text, report_port_event() does not tell it.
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

PortEvent port_event(PortEvent::Kind kind, const Settings& state, LineEvent line_event) {
    return PortEvent{.kind = kind, .line_event = line_event, .port = state.port};
}

bool report_port_event(LineEvent event, const Settings& state, SessionObservers& observers) {
    if (!port_event_text(event)) {
        // False means that no listener was told.
        return false;
    }
    observers.tell(&SessionListener::on_port_event,
                   port_event(PortEvent::Kind::kLineEvent, state, event));
    return true;
}

std::string port_event_caption(const PortEvent& event) {
    switch (event.kind) {
        case PortEvent::Kind::kLineEvent:
            // An event built directly by port_event() has not been checked for a text, so a
            // missing one becomes an empty text instead of an access to an empty optional.
            return caption(event.port, port_event_text(event.line_event).value_or(""));
        case PortEvent::Kind::kReconnected:
            return caption(event.port, text::kReconnected);
        case PortEvent::Kind::kConnected:
            return caption(event.port, text::kConnected);
        case PortEvent::Kind::kRequestNotSent:
            return caption(event.port, text::kRequestNotSent);
        case PortEvent::Kind::kCleared:
            // A cleared event names no port; it gets the fixed text below.
            break;
    }
    return std::string(text::kNoPortEvent);
}

bool is_alarm(const PortEvent& event) {
    // Connecting, reconnecting and clearing are good news and raise no alarm; a disconnection
    // does, since it arrives as the line event kHangUp.
    return event.kind == PortEvent::Kind::kLineEvent ||
           event.kind == PortEvent::Kind::kRequestNotSent;
}

std::string port_label_caption(const Settings& state, std::string_view event) {
    return caption(state.port, event);
}

}  // namespace sorvanta
