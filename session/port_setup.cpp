// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_setup.h"

#include <limits>

#include "core/texts.h"
#include "serial/port_error.h"
#include "serial/port_names.h"
#include "session/port_advice.h"

namespace sorvanta {

// Turns the settings' speed text and port into a config, opens the port with it and words any
// failure as a message. set_up_port asks port_config, which asks speed_of; a bad speed comes back
// as a PortError, so port.open is not reached. Failures of both sorts go through port_failure,
// which picks the advice by the kind of location. failed_start_message then adds an ending to such
// a message. Nothing is kept between calls.
std::optional<std::uint32_t> speed_of(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked at each digit, so a long text cannot overflow the 64-bit value: "4294967295"
        // passes, "4294967296" is refused at its last digit.
        if (value > std::numeric_limits<std::uint32_t>::max()) {
            return std::nullopt;
        }
    }
    if (value == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::variant<PortConfig, PortError> port_config(const Settings& settings) {
    const auto speed = speed_of(settings.speed);
    if (!speed) {
        return PortError{port_error::kInvalidSettings};
    }
    return PortConfig{.where = settings.port, .speed = *speed, .format = settings.line_format};
}

std::optional<Message> set_up_port(Port& port, const Settings& settings, PortError* failed) {
    const auto config = port_config(settings);
    const PortError failure = std::holds_alternative<PortConfig>(config)
                                  ? port.open(std::get<PortConfig>(config))
                                  : std::get<PortError>(config);
    // Written on success too, so the caller's variable holds no failure left from before.
    if (failed != nullptr) {
        *failed = failure;
    }
    if (!failure) {
        return std::nullopt;
    }
    return port_failure(settings, failure);
}

Message port_failure(const Settings& settings, PortError failure) {
    // Tested before the COM number, since the branch for "not a ComPort" below takes the location
    // to be a device path.
    if (const auto* address = std::get_if<NetworkAddress>(&settings.port)) {
        return Message(text::port_setup_error(text::port_name(settings.port), failure.number),
                       network_port_advice(*address, failure.number, settings));
    }
    const auto* com = std::get_if<ComPort>(&settings.port);
    if (com == nullptr) {
        // The advice tells where a COM number leads; a device given by its path is named, and
        // told what it is when that is why it was refused.
        return Message(text::port_setup_error(text::port_name(settings.port), failure.number),
                       device_path_advice(port_path(settings), failure.number));
    }
    const PortFacts facts = port_facts(settings, failure.number);
    return Message(text::port_setup_error(com->number, failure.number), port_setup_advice(facts));
}

Message failed_start_message(Message failure, bool awaited) {
    const std::string_view ending =
        awaited ? text::kOpenedWhenItAppears : text::kStopEndsTheAttempt;
    // The blank line only separates: with no advice above it, the ending stands alone.
    failure.informative += failure.informative.empty() ? "" : "\n\n";
    failure.informative += ending;
    return failure;
}

std::string port_path(const Settings& state) {
    return device_path(state.port);
}

}  // namespace sorvanta
