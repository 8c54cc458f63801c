// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "core/texts.h"

namespace sorvanta {
namespace {

// The options QGuiApplication, QApplication and the X11 platform take out of argv themselves.
struct QtOption {
    // Where the option's value is found: nowhere, in the next argument, in either place, or only
    // after '=' in the same argument.
    enum class Value { kNone, kNext, kNextOrJoined, kJoined };
    std::string_view name;  // without its leading dash
    Value value;
};
// Names are compared whole, so an option not listed here is refused as unknown before Qt sees it.
constexpr std::array kQtOptions{
    QtOption{"platform", QtOption::Value::kNext},
    QtOption{"platformpluginpath", QtOption::Value::kNext},
    QtOption{"platformtheme", QtOption::Value::kNext},
    QtOption{"plugin", QtOption::Value::kNext},
    QtOption{"qwindowgeometry", QtOption::Value::kNext},
    QtOption{"qwindowicon", QtOption::Value::kNext},
    QtOption{"qwindowtitle", QtOption::Value::kNext},
    QtOption{"session", QtOption::Value::kNext},
    QtOption{"style", QtOption::Value::kNextOrJoined},
    QtOption{"stylesheet", QtOption::Value::kNextOrJoined},
    QtOption{"qmljsdebugger", QtOption::Value::kJoined},
    QtOption{"reverse", QtOption::Value::kNone},
    QtOption{"widgetcount", QtOption::Value::kNone},
    QtOption{"display", QtOption::Value::kNext},
    QtOption{"geometry", QtOption::Value::kNext},
    QtOption{"title", QtOption::Value::kNext},
    QtOption{"name", QtOption::Value::kNext},
    QtOption{"visual", QtOption::Value::kNext},
    QtOption{"nograb", QtOption::Value::kNone},
    QtOption{"dograb", QtOption::Value::kNone},
};

struct QtMatch {
    const QtOption* option = nullptr;
    bool value_joined = false;  // "-style=Fusion": the value is in the same argument
};

// Qt takes its options with one dash or two.
QtMatch match_qt_option(std::string_view arg) {
    if (arg.starts_with("--")) {
        arg.remove_prefix(1);
    }
    if (!arg.starts_with('-')) {
        return {};
    }
    arg.remove_prefix(1);
    // Without '=' find gives npos and substr takes the whole text. "style=Fusion" gives the name
    // "style", shorter than arg, which marks the value as joined.
    const std::string_view name = arg.substr(0, arg.find('='));
    const bool joined = name.size() < arg.size();
    for (const QtOption& option : kQtOptions) {
        if (option.name != name) {
            continue;
        }
        // The form has to suit the option: "-style=Fusion" fits, while "-platform=xcb" and a bare
        // "-qmljsdebugger" match nothing and end as unknown options.
        const bool fits = joined ? (option.value == QtOption::Value::kNextOrJoined ||
                                    option.value == QtOption::Value::kJoined)
                                 : option.value != QtOption::Value::kJoined;
        return fits ? QtMatch{&option, joined} : QtMatch{};
    }
    return {};
}

// Whether Qt finds a display for the platforms asked for. QT_QPA_PLATFORM (or -platform) may
// list platforms to try in turn ("wayland;xcb"), each with arguments after a colon. Only the X11
// and Wayland ones need a display server; others (offscreen, vnc, eglfs, ...) are Qt's to judge.
bool display_reachable(std::string_view platforms, const DisplayEnvironment& environment,
                       bool display_option) {
    // Only whether a display is named is looked at; no connection is tried. A -display option
    // counts as an X11 display whatever its value.
    const bool x11 = !environment.display.empty() || display_option;
    const bool wayland = !environment.wayland_display.empty();
    bool any_named = false;
    while (!platforms.empty()) {
        const std::size_t end = std::min(platforms.find(';'), platforms.size());
        const std::string_view item = platforms.substr(0, end);
        // The last item has no ';' after it: for "xcb" end is 3, and min removes 3 rather than 4,
        // since removing more than the view holds is undefined. "wayland;xcb" first removes 8 and
        // leaves "xcb".
        platforms.remove_prefix(std::min(end + 1, platforms.size()));
        const std::string_view name = item.substr(0, item.find(':'));
        if (name.empty()) {
            continue;
        }
        any_named = true;
        // A missing display does not end the search, because a later platform may still do:
        // "wayland;xcb" with only DISPLAY set passes over wayland and succeeds on xcb.
        if (name == "xcb") {
            if (x11) {
                return true;
            }
        } else if (name.starts_with("wayland")) {
            if (wayland) {
                return true;
            }
        } else {
            return true;
        }
    }
    // None named: Qt's own choice, X11 or Wayland, whichever the session has.
    return !any_named && (x11 || wayland);
}

CommandLine exit_with(int status, std::string standard_output, std::string standard_error) {
    CommandLine command;
    command.action = CommandLine::Action::kExit;
    command.exit_status = status;
    command.standard_output = std::move(standard_output);
    command.standard_error = std::move(standard_error);
    return command;
}

CommandLine refuse(const std::string& why) {
    return exit_with(
        kExitBadCommandLine, {},
        why + "\n" + std::string(text::kWindowUsage) + "\n" + std::string(text::kTryHelp) + "\n");
}

}  // namespace

DisplayEnvironment DisplayEnvironment::of_this_process() {
    const auto variable = [](const char* name) {
        // getenv gives null for an unset variable, and a std::string must not be built from null.
        // Unset and empty come out alike.
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    return {variable("QT_QPA_PLATFORM"), variable("DISPLAY"), variable("WAYLAND_DISPLAY")};
}

CommandLine read_command_line(int argc, const char* const* argv,
                              const DisplayEnvironment& environment) {
    CommandLine command;
    // The environment gives the starting value and each -platform replaces it, so the last one
    // counts. The view points into environment or argv, which both outlast the call.
    std::string_view platform = environment.qt_qpa_platform;
    bool display_option = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        if (arg == "--help" || arg == "-h") {
            return exit_with(0, text::window_help(), {});
        }
        if (arg == "--version") {
            return exit_with(0, text::window_version(SORVANTA_VERSION) + "\n", {});
        }
        if (arg == "--default-settings") {
            command.default_settings = true;
            continue;
        }
        if (const QtMatch qt = match_qt_option(arg); qt.option != nullptr) {
            std::string_view value;
            if (qt.value_joined) {
                value = arg.substr(arg.find('=') + 1);
            } else if (qt.option->value != QtOption::Value::kNone) {
                // The next argument is taken as the value even when it begins with a dash, and ++i
                // steps over it so that it is not read as an option itself.
                if (i + 1 >= argc || argv[i + 1] == nullptr) {
                    return refuse(text::option_needs_value(arg));
                }
                value = argv[++i];
            }
            // Only these two bear on the display check; other values are read just to get past
            // them.
            if (qt.option->name == "platform") {
                platform = value;
            } else if (qt.option->name == "display") {
                display_option = true;
            }
            continue;
        }
        // A lone "-" is not taken as an option and is refused below as an unexpected argument, as
        // is an empty one.
        if (arg.size() > 1 && arg.starts_with('-')) {
            return refuse(text::unknown_option(arg));
        }
        return refuse(text::unexpected_argument(arg));
    }
    // Checked after the loop, so a bad option is reported with status 2 even where no display is
    // set.
    if (!display_reachable(platform, environment, display_option)) {
        return exit_with(kExitNoDisplay, {}, std::string(text::kNoDisplay) + "\n");
    }
    return command;
}

int tell(const CommandLine& command) {
    std::fputs(command.standard_output.c_str(), stdout);
    // stdout may be buffered while stderr is not, so flushing keeps the order when both go to the
    // same place.
    std::fflush(stdout);
    std::fputs(command.standard_error.c_str(), stderr);
    return command.exit_status;
}

}  // namespace sorvanta
