// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_setup.h"

#include "core/texts.h"
#include "serial/port_names.h"
#include "session/port_advice.h"

namespace sorvanta {

std::string port_settings_text(const Settings& state) {
    const LineFormat& format = state.line_format;
    return state.speed + ',' + parity_letter(format.parity) + ',' +
           std::to_string(format.data_bits) + ',' + std::to_string(format.stop_bits);
}

void set_up_port(CommControl& port, const Settings& state, SessionObservers& observers) {
    int failure = 0;
    const auto step = [&failure](int result) {
        if (result != 0) {
            failure = result;
        }
    };
    // A device given by its path is opened as it is; otherwise the COM number's.
    step(state.port_device.empty() ? port.CommPort(state.com_port)
                                   : port.CommDevice(state.port_device));
    // The speed text goes in as chosen: the component is what rejects a text that is no speed.
    const int refused = port.LineSettings(port_settings_text(state));
    step(refused);
    const int flow_refused = port.Handshaking(state.line_format.flow_control);
    step(flow_refused);
    step(port.InputLen(1));
    step(port.DTREnable(true));
    step(port.RTSEnable(true));
    step(port.RThreshold(1));
    step(port.SThreshold(1));
    if (refused == 0 && flow_refused == 0) {
        step(port.PortOpen(true));
    }
    if (failure != 0) {
        if (!state.port_device.empty()) {
            // The advice tells where a COM number leads; a device given by its path is named.
            observers.tell(&SessionListener::on_failure,
                           Message(text::port_setup_error(state.port_device, failure)));
            return;
        }
        PortFacts facts = port_facts(state, failure);
        observers.tell(
            &SessionListener::on_failure,
            Message(text::port_setup_error(state.com_port, failure), port_setup_advice(facts)));
    }
}

std::string port_path(const Settings& state) {
    return state.port_device.empty() ? port_device_path(state.com_port) : state.port_device;
}

}  // namespace sorvanta
