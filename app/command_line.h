// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace sorvanta {

// What the environment says about a display, read before the application object is made: with
// no display to open on, Qt aborts the process as it makes it.
struct DisplayEnvironment {
    std::string qt_qpa_platform;  // empty when unset, as Qt reads it
    std::string display;
    std::string wayland_display;

    [[nodiscard]] static DisplayEnvironment of_this_process();
};

// What the window program's command line asks for.
struct CommandLine {
    enum class Action { kOpenWindow, kExit };

    Action action = Action::kOpenWindow;
    // With Action::kExit: the status, and what goes to standard output and standard error first.
    int exit_status = 0;
    std::string standard_output;
    std::string standard_error;
    // --default-settings: the start values, and the settings file left alone until the Setting
    // window is next closed with Close.
    bool default_settings = false;

    friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

inline constexpr int kExitNoDisplay = 1;
inline constexpr int kExitBadCommandLine = 2;

// Reads the options from left to right: --help and --version answer at once, the first bad
// option or argument refuses the command line, Qt's own options (-platform, -display, -style,
// ...) are left for the application object, which takes them from the same argv. Only when
// the window is to open is the display looked at, so --help works anywhere.
[[nodiscard]] CommandLine read_command_line(int argc, const char* const* argv,
                                            const DisplayEnvironment& environment);

// Writes the command line's texts to standard output and standard error; returns its status.
int tell(const CommandLine& command);

}  // namespace sorvanta
