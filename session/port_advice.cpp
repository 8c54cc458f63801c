// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/port_advice.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <variant>

#include "net/network_address.h"
#include "serial/port_error.h"
#include "serial/port_names.h"
#include "serial/serial_devices.h"
#include "serial/system_console.h"

namespace sorvanta {

namespace {

// Turns the error number of a failed port opening into advice a user can act on. For a COM number
// the work has two steps: port_facts() asks the system, then port_setup_advice() words the answers
// without touching the system. Both switch on the same failure, so a fact that a new piece of
// advice tells must be gathered in the first and worded in the second. Network addresses and plain
// device paths have functions of their own, which share the wording helpers.
constexpr std::string_view kElsewhere = "choose another port with Setting";

// A word the shell takes as it stands, or that word in single quotes: the command shown is
// meant to be copied into a terminal, and a group name is whatever the system's list holds.
std::string shell_word(std::string_view word) {
    // An empty word is not plain: unquoted it would vanish from the command, while '' still counts
    // as an argument.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
    if (plain) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (const char c : word) {
        // A single quote cannot stand inside single quotes, so the quoting is ended, an escaped
        // quote added and the quoting begun again: a'b becomes 'a'\''b'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Eight data bits, no parity, one stop bit and no flow control read "8 data bits, no parity, 1
// stop bit and no flow control". Neither switch has a default, so a compiler that warns of
// unhandled enumerators points here when one is added.
std::string line_format_words(const LineFormat& format) {
    std::string words = std::to_string(format.data_bits) + " data bits, ";
    switch (format.parity) {
        case Parity::kNone:
            words += "no parity";
            break;
        case Parity::kEven:
            words += "even parity";
            break;
        case Parity::kOdd:
            words += "odd parity";
            break;
        case Parity::kMark:
            words += "mark parity";
            break;
        case Parity::kSpace:
            words += "space parity";
            break;
    }
    words += ", " + std::to_string(format.stop_bits) +
             (format.stop_bits == 1 ? " stop bit" : " stop bits") + " and ";
    switch (format.flow_control) {
        case FlowControl::kNone:
            words += "no flow control";
            break;
        case FlowControl::kRtsCts:
            words += "RTS/CTS flow control";
            break;
        case FlowControl::kXonXoff:
            words += "XON/XOFF flow control";
            break;
    }
    return words;
}

// True for digits with at least one that is not zero: "9600" and "0300" pass; "", "000", "-5" and
// "96k" do not. Nothing is converted, so a text of any length is judged without overflow.
bool is_whole_number(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           text.find_first_not_of('0') != std::string_view::npos;
}

std::string no_permission(const PortFacts& facts) {
    // Joining the group root is never suggested, so this case returns before the command is put
    // together.
    if (facts.group == "root") {
        return "Only root may use it: ask the administrator of this computer for access.";
    }
    // An empty group means none was found. The command then falls back on dialout, and the
    // sentence before it speaks of Debian's custom instead of claiming a fact about this device.
    const std::string group = facts.group.empty() ? "dialout" : facts.group;
    std::string advice =
        facts.group.empty()
            ? "You have no permission to use it. On Debian serial devices belong to the group "
              "dialout."
            : "Only members of the group " + facts.group + " may use it.";
    // "$USER" is left for the user's own shell to fill in; only the group name goes through
    // shell_word(), as it comes from the system.
    advice += " Add yourself to that group with the command\n\n    sudo adduser \"$USER\" " +
              shell_word(group) +
              "\n\nthen log out and log in again (or restart): a new group takes effect at the "
              "next login.";
    return advice;
}

std::string no_such_device(const PortFacts& facts) {
    std::string advice =
        "There is no device there: the adapter may be unplugged, or it has another COM number.";
    // With no devices to list, the hint to choose another port is left out as well.
    if (facts.present.empty()) {
        return advice + " No serial device is present.";
    }
    advice += " Serial devices present: ";
    for (std::size_t i = 0; i < facts.present.size(); ++i) {
        advice += (i == 0 ? "" : ", ") + facts.present[i];
    }
    return advice + "; " + std::string(kElsewhere) + ".";
}

std::string busy(const PortFacts& facts) {
    // Asked before the holder, because closing a program is no remedy here: the user is sent to
    // another port and not told to press START again.
    if (facts.console) {
        return "It is the line of the system console, which is not to be taken: " +
               std::string(kElsewhere) + ".";
    }
    // The holder may be unknown, or known by its process number alone; each case has its own
    // wording, so no empty name is shown.
    if (facts.holder) {
        const std::string who =
            facts.holder->name.empty()
                ? "process " + std::to_string(facts.holder->pid)
                : facts.holder->name + " (process " + std::to_string(facts.holder->pid) + ")";
        return "Another program has it open: " + who +
               ". Close that program, then press START again.";
    }
    return "Another program has it open. Close that program, then press START again.";
}

// What a device that is no serial line is instead: "the program's own terminal, not an
// instrument".
std::string what_it_is(const LineLook& line) {
    // The phrases are made to follow "is", as both callers put them there, and so carry their own
    // article. Only kOtherDevice reads the driver; for the other kinds the kind alone is enough.
    switch (line.kind) {
        case LineKind::kOwnTerminal:
            return "the program's own terminal, not an instrument";
        case LineKind::kTerminalMaker:
            return "the pseudo-terminal multiplexer, which makes a new terminal at each opening, "
                   "not an instrument";
        case LineKind::kOtherDevice:
            return "a device of the driver " + line.driver + ", not a serial line";
        case LineKind::kUnknownDevice:
            return "a device that is no serial line";
        case LineKind::kBlockDevice:
            return "a block device (a disk), not a serial line";
        case LineKind::kRegularFile:
            return "a regular file, not a serial line";
        case LineKind::kFifo:
            return "a FIFO (a named pipe), not a serial line";
        case LineKind::kDirectory:
            return "a directory, not a serial line";
        case LineKind::kSocket:
            return "a socket, not a serial line";
        case LineKind::kConsole:
            return "the line of the system console, which is not to be taken";
        // The device is looked at after the opening failed and may have changed since, so even
        // these kinds need an answer; they get the general phrase below.
        case LineKind::kLine:
        case LineKind::kMissing:
            break;
    }
    return "no serial line";
}

std::string line_not_taken(std::string_view by, const std::string& speed,
                           const LineFormat& format) {
    std::string advice = std::string(by) + " did not take the speed \"" + speed + "\" with " +
                         line_format_words(format) + ".";
    // Only a text that is no number gets this hint. A speed such as "12345" is well formed and may
    // merely be one the line cannot run at, so the hint would mislead there.
    if (!is_whole_number(speed)) {
        advice += " A speed is a whole number of bits per second, such as 9600.";
    }
    return advice + " Choose the instrument's settings with Setting.";
}

}  // namespace

std::string network_port_advice(const NetworkAddress& address, int failure,
                                const Settings& settings) {
    const std::string at = short_address_text(address);
    switch (failure) {
        // ENOENT speaks of the host name here, not of a missing device as it does for a COM
        // number, so the port number is left out of the sentence.
        case ENOENT:
            return "The name " + address.host +
                   " does not resolve: the name service knows no host of that name. Check the "
                   "name with Setting, or give the device server's IP address instead.";
        case ECONNREFUSED:
            return at +
                   " refuses the connection: nothing takes connections at that port. Check that "
                   "the device server is on and serves the line at port " +
                   std::to_string(address.port) + ".";
        case ETIMEDOUT:
            return at +
                   " did not answer in time. Check that the device server is on and on the "
                   "network, and that no firewall stands between it and this computer.";
        case EHOSTUNREACH:
        case ENETUNREACH:
            return "There is no route to " + address.host +
                   ": this computer's network does not reach it. Check the address and the "
                   "network connection.";
        case EPROTONOSUPPORT:
            return at +
                   " does not take the COM-port control of RFC 2217, so the line's settings "
                   "cannot be sent to it. If it sends the line's bytes as they are, choose "
                   "tcp://" +
                   at + " and set the line up on the device server.";
        // The address says nothing of speed or format, which is why the settings are passed in.
        // This constant shares the switch with errno values, so it must differ from each of those
        // above to compile.
        case port_error::kInvalidSettings:
            return line_not_taken("The device server", settings.speed, settings.line_format);
        default:
            // A failure without advice of its own still gets the standard text of its errno value.
            return at + ": the system says: " + std::generic_category().message(failure) + ".";
    }
}

std::string port_setup_advice(const PortFacts& facts) {
    const std::string port = "COM" + std::to_string(facts.com_port);
    // port_facts() leaves the device empty when the number has no path. The failure is not looked
    // at then, as there is no device it could be about.
    if (facts.device.empty()) {
        return port + " names no port: COM numbers start at 1.";
    }
    // Each answer below is added to this beginning, for example "COM5 leads to /dev/ttyUSB0. "
    // followed by the advice, so the user sees which device is meant.
    std::string advice = port + " leads to " + facts.device;
    if (!facts.alias.empty()) {
        advice += " (through the link " + facts.alias + ")";
    }
    advice += ". ";
    switch (facts.failure) {
        case port_error::kNoPermission:
            return advice + no_permission(facts);
        case port_error::kNoSuchPort:
            return advice + no_such_device(facts);
        case port_error::kBusy:
            return advice + busy(facts);
        case port_error::kInvalidSettings:
            return advice + line_not_taken("The line driver", facts.speed, facts.line_format);
        case port_error::kNotASerialLine:
            return advice + "It is " + what_it_is(facts.line) + ": " + std::string(kElsewhere) +
                   ".";
        default:
            return advice + "The system says: " + std::generic_category().message(facts.failure) +
                   ".";
    }
}

PortFacts port_facts(const Settings& settings, int failure, const SystemRoots& roots) {
    PortFacts facts;
    // Only a COM number's failures are advised on: a device path is the device itself.
    const auto* com = std::get_if<ComPort>(&settings.port);
    // A location that is not a COM number counts as 0 here.
    facts.com_port = com != nullptr ? com->number : std::int16_t{0};
    facts.failure = failure;
    facts.speed = settings.speed;
    facts.line_format = settings.line_format;
    const std::string path = port_device_path(facts.com_port);
    if (path.empty()) {
        return facts;
    }
    facts.device = device_target(path);
    // The alias is filled only when the number goes through an alias link; otherwise it stays
    // empty and the advice does not mention a link.
    if (path == port_alias_path(facts.com_port)) {
        facts.alias = path;
    }
    switch (failure) {
        case port_error::kNoPermission:
            facts.group = device_group(facts.device);
            break;
        case port_error::kNoSuchPort:
            for (const SerialDevice& device : present_serial_devices(roots.root)) {
                facts.present.push_back(device.name);
            }
            break;
        case port_error::kBusy:
            // The console is never opened, whoever else holds it.
            facts.console = is_system_console(facts.device, roots.root);
            if (!facts.console) {
                facts.holder = device_holder(roots.proc, facts.device);
            }
            break;
        case port_error::kNotASerialLine:
            facts.line = look_at_line(facts.device, roots.root);
            break;
        // The remaining failures need no look at the system: the speed, format and failure number
        // copied above are all their advice uses.
        default:
            break;
    }
    return facts;
}

std::string device_path_advice(const std::string& device, int failure, const SystemRoots& roots) {
    LineLook line;
    if (failure == port_error::kNotASerialLine) {
        line = look_at_line(device, roots.root);
    } else if (failure == port_error::kBusy && is_system_console(device, roots.root)) {
        // The kind is set by hand, without look_at_line(), because what_it_is() needs nothing else
        // for the console.
        line.kind = LineKind::kConsole;
    } else {
        // Also reached when an ordinary program holds the device: empty tells the caller that
        // there is nothing to add.
        return {};
    }
    return device + " is " + what_it_is(line) + ": " + std::string(kElsewhere) + ".";
}

}  // namespace sorvanta
