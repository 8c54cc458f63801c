// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line as a value: what each command line asks for, given the
// display the environment offers.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/texts.h"
#include "tests/support/case_name.h"

namespace sorvanta {
namespace {

// The second string stands for an X11 display and the third for a Wayland one; the first is the
// environment's platform choice, left empty here. Rows pass one of these values straight to
// read_command_line, so no result depends on the display the tests happen to run under.
const DisplayEnvironment kX11{"", ":0", ""};
const DisplayEnvironment kWayland{"", "", "wayland-0"};
const DisplayEnvironment kNone{"", "", ""};

// Takes its environment by value, so setting the platform changes a copy and the shared constants
// stay as they are. The platform and the displays vary separately: platform("wayland;xcb", kX11)
// names two platforms where only the X11 display exists, and its row expects a window, while the
// same list over kNone expects the no-display exit.
DisplayEnvironment platform(const char* qt_qpa_platform, DisplayEnvironment environment = kNone) {
    environment.qt_qpa_platform = qt_qpa_platform;
    return environment;
}

// Sets the flag alone and leaves the other fields at CommandLine's own defaults, so those defaults
// are what a row expects when the window is to open. A changed default there changes what these
// rows demand.
CommandLine window(bool default_settings = false) {
    CommandLine command;
    command.default_settings = default_settings;
    return command;
}

// Leaves default_settings at its default. A row such as --default-settings followed by --help
// therefore also checks that a flag read earlier does not show in a result that exits.
CommandLine exits(int status, std::string standard_output, std::string standard_error) {
    CommandLine command;
    command.action = CommandLine::Action::kExit;
    command.exit_status = status;
    command.standard_output = std::move(standard_output);
    command.standard_error = std::move(standard_error);
    return command;
}

// Help that was asked for goes to standard output with status 0; a refusal uses standard error and
// leaves standard output empty.
CommandLine help() {
    return exits(0, text::window_help(), "");
}

// Three lines on standard error: the reason, the usage and the hint about help. Status 2 tells a
// bad command line from a missing display, which is 1.
CommandLine refused(const std::string& why) {
    return exits(
        2, "",
        why + "\n" + std::string(text::kWindowUsage) + "\n" + std::string(text::kTryHelp) + "\n");
}

// A single line without the usage text, since the command line itself was in order.
CommandLine no_display() {
    return exits(1, "", std::string(text::kNoDisplay) + "\n");
}

// One row: the input and the whole result expected from it. The expected value is built along with
// the row, so it holds its own copies of the texts.
struct CommandLineCase {
    const char* name;
    std::vector<const char*> arguments;  // after the program's name
    DisplayEnvironment environment;
    CommandLine expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CommandLineCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) {
    *os << c.name;
}

// Needs no set-up, because read_command_line gets the arguments and the environment as parameters.
class ReadCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ReadCommandLine, AsksForWhatTheRowSays) {
    const CommandLineCase& c = GetParam();
    // Stands in for argv[0], the program's name, which comes before the real arguments as it does
    // in main().
    std::vector<const char*> argv{"sorvanta"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // C++ promises main() a null pointer at argv[argc], so the array built here ends the same way.
    argv.push_back(nullptr);
    // The count leaves out the closing null: for the one argument --help the vector holds three
    // pointers and argc is 2; with no arguments argc is 1.
    const CommandLine got =
        read_command_line(static_cast<int>(argv.size() - 1), argv.data(), c.environment);
    // EXPECT rather than ASSERT, so one run shows each field that differs. A new field in
    // CommandLine goes unchecked until it is compared here too.
    EXPECT_EQ(got.action, c.expected.action);
    EXPECT_EQ(got.exit_status, c.expected.exit_status);
    EXPECT_EQ(got.standard_output, c.expected.standard_output);
    EXPECT_EQ(got.standard_error, c.expected.standard_error);
    EXPECT_EQ(got.default_settings, c.expected.default_settings);
}

// Each row has an X11 display, so the arguments alone decide the outcome. The version row joins
// string literals, which works only while SORVANTA_VERSION expands to a literal.
INSTANTIATE_TEST_SUITE_P(
    Options, ReadCommandLine,
    testing::Values(
        CommandLineCase{"Nothing", {}, kX11, window()},
        CommandLineCase{"Help", {"--help"}, kX11, help()},
        CommandLineCase{"ShortHelp", {"-h"}, kX11, help()},
        CommandLineCase{
            "Version", {"--version"}, kX11, exits(0, "sorvanta " SORVANTA_VERSION "\n", "")},
        CommandLineCase{"DefaultSettings", {"--default-settings"}, kX11, window(true)},
        CommandLineCase{"DefaultSettingsTwice",
                        {"--default-settings", "--default-settings"},
                        kX11,
                        window(true)},
        CommandLineCase{
            "HelpWinsOverAFlagBeforeIt", {"--default-settings", "--help"}, kX11, help()},
        CommandLineCase{
            "UnknownLongOption", {"--bogus"}, kX11, refused(text::unknown_option("--bogus"))},
        CommandLineCase{"UnknownShortOption", {"-x"}, kX11, refused(text::unknown_option("-x"))},
        CommandLineCase{"OptionOfOursWithAValue",
                        {"--help=yes"},
                        kX11,
                        refused(text::unknown_option("--help=yes"))},
        CommandLineCase{"LoneDash", {"-"}, kX11, refused(text::unexpected_argument("-"))},
        CommandLineCase{
            "AFileName", {"data.txt"}, kX11, refused(text::unexpected_argument("data.txt"))},
        CommandLineCase{"AnEmptyArgument", {""}, kX11, refused(text::unexpected_argument(""))},
        // Read from left to right: what comes first decides.
        CommandLineCase{"HelpBeforeABadOption", {"--help", "--bogus"}, kX11, help()},
        CommandLineCase{"BadOptionBeforeHelp",
                        {"--bogus", "--help"},
                        kX11,
                        refused(text::unknown_option("--bogus"))}),
    test::case_name<CommandLineCase>);

// Qt's own options are left for the application object, their values with them.
INSTANTIATE_TEST_SUITE_P(
    QtOptions, ReadCommandLine,
    testing::Values(
        CommandLineCase{"StyleAndValue", {"-style", "Fusion"}, kX11, window()},
        CommandLineCase{"StyleJoined", {"-style=Fusion"}, kX11, window()},
        CommandLineCase{"TwoDashes", {"--style", "Fusion", "--reverse"}, kX11, window()},
        CommandLineCase{"StylesheetJoined", {"-stylesheet=look.qss"}, kX11, window()},
        CommandLineCase{"FlagsAndOurs",
                        {"-reverse", "--default-settings", "-widgetcount", "-nograb"},
                        kX11,
                        window(true)},
        CommandLineCase{"SessionRestore", {"-session", "10d2f0c5a1"}, kX11, window()},
        CommandLineCase{"WindowTitleAndGeometry",
                        {"-qwindowtitle", "Balance", "-qwindowgeometry", "600x400+0+0"},
                        kX11,
                        window()},
        // A value that looks like an option is still the value.
        CommandLineCase{"ValueLikeAnOption", {"-qwindowtitle", "--help"}, kX11, window()},
        CommandLineCase{"PlatformLacksItsValue",
                        {"-platform"},
                        kX11,
                        refused(text::option_needs_value("-platform"))},
        CommandLineCase{"StyleLacksItsValue",
                        {"--default-settings", "-style"},
                        kX11,
                        refused(text::option_needs_value("-style"))},
        // Qt reads -platform's value only from the next argument.
        CommandLineCase{"PlatformJoined",
                        {"-platform=offscreen"},
                        kX11,
                        refused(text::unknown_option("-platform=offscreen"))},
        CommandLineCase{"FlagWithAValue",
                        {"-reverse=yes"},
                        kX11,
                        refused(text::unknown_option("-reverse=yes"))},
        CommandLineCase{"DebuggerOnlyJoined",
                        {"-qmljsdebugger", "port:3768"},
                        kX11,
                        refused(text::unknown_option("-qmljsdebugger"))}),
    test::case_name<CommandLineCase>);

// The window opens only where Qt finds a display; elsewhere the program says so instead of
// letting Qt abort it.
INSTANTIATE_TEST_SUITE_P(
    Display, ReadCommandLine,
    testing::Values(
        CommandLineCase{"X11", {}, kX11, window()},
        CommandLineCase{"Wayland", {}, kWayland, window()},
        CommandLineCase{"None", {}, kNone, no_display()},
        CommandLineCase{"NoneForDefaultSettings", {"--default-settings"}, kNone, no_display()},
        CommandLineCase{"NoneNeededForHelp", {"--help"}, kNone, help()},
        CommandLineCase{"NoneNeededForVersion",
                        {"--version"},
                        kNone,
                        exits(0, "sorvanta " SORVANTA_VERSION "\n", "")},
        CommandLineCase{
            "NoneNeededToRefuse", {"--bogus"}, kNone, refused(text::unknown_option("--bogus"))},
        CommandLineCase{"XcbWithout", {}, platform("xcb"), no_display()},
        CommandLineCase{"XcbWithX11", {}, platform("xcb", kX11), window()},
        CommandLineCase{"XcbWithOnlyWayland", {}, platform("xcb", kWayland), no_display()},
        CommandLineCase{"XcbGivenADisplayOption", {"-display", ":1"}, platform("xcb"), window()},
        CommandLineCase{"WaylandWithOnlyX11", {}, platform("wayland", kX11), no_display()},
        CommandLineCase{"WaylandEglWithWayland", {}, platform("wayland-egl", kWayland), window()},
        CommandLineCase{"EitherInTurn", {}, platform("wayland;xcb", kX11), window()},
        CommandLineCase{"EitherInTurnWithout", {}, platform("wayland;xcb"), no_display()},
        CommandLineCase{"EmptyListIsQtsChoice", {}, platform(";"), no_display()},
        CommandLineCase{"Offscreen", {}, platform("offscreen"), window()},
        CommandLineCase{"OtherWithArguments", {}, platform("vnc:size=800x600"), window()},
        CommandLineCase{"XcbWithArgumentsWithout", {}, platform("xcb:foo=1"), no_display()},
        CommandLineCase{"PlatformOptionOffscreen", {"-platform", "offscreen"}, kNone, window()},
        // The command line's platform wins over the environment's, as in Qt.
        CommandLineCase{"PlatformOptionOverOffscreen",
                        {"-platform", "xcb"},
                        platform("offscreen"),
                        no_display()},
        CommandLineCase{
            "PlatformOptionOverXcb", {"--platform", "offscreen"}, platform("xcb"), window()}),
    test::case_name<CommandLineCase>);

TEST(WindowHelp, NamesTheOptionsAndWhereSettingsAndDataGo) {
    const std::string help_text = text::window_help();
    // The newline in the comparison makes the usage text the whole first line; refused() expects
    // the same text as its second line.
    EXPECT_TRUE(help_text.starts_with(std::string(text::kWindowUsage) + "\n"));
    // Looked for anywhere in the text, so the help may be reordered or reworded as long as these
    // strings survive.
    for (const char* mention :
         {"--default-settings", "--help", "--version", "-platform", "sorvanta/sorvanta.conf",
          "sorvanta/ports/comN", "kept-", "Documents/Sorvanta", "Exit status"}) {
        EXPECT_NE(help_text.find(mention), std::string::npos) << mention;
    }
    // It fits a terminal of 80 columns.
    std::size_t line_start = 0;
    // Ends when line_start reaches the size, just past the last newline: "ab\ncd\n" has six
    // characters and gives starts 0, 3 and 6.
    while (line_start < help_text.size()) {
        const std::size_t line_end = help_text.find('\n', line_start);
        // Has to stop the test. With npos, the line_end + 1 below would wrap to 0 and the loop
        // would start over without end.
        ASSERT_NE(line_end, std::string::npos) << "the help ends without a line end";
        // The width leaves out the newline and counts bytes, so a character outside ASCII weighs
        // more than one. Exactly 80 passes, 81 fails.
        EXPECT_LE(line_end - line_start, 80u)
            << help_text.substr(line_start, line_end - line_start);
        line_start = line_end + 1;
    }
}

}  // namespace
}  // namespace sorvanta
