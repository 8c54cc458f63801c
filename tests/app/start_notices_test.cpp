// SPDX-License-Identifier: GPL-3.0-or-later
// The boxes that tell the user what standard error tells, each situation with the texts its box
// shows; and the rescue files named once each.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/start_notices.h"
#include "core/texts.h"
#include "session/port_setup.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {

// A box's two texts, in a failure's message.
void PrintTo(const Message& box, std::ostream* os) {
    *os << "\"" << box.text << "\" / \"" << box.informative << "\"";
}

namespace {

// One situation and the box it must give. The situation is a callable, so the code under test runs
// in the test body and not while the case table is built. A nullopt box means that the user must
// be told nothing.
struct BoxCase {
    std::string name;
    std::function<std::optional<Message>()> situation;
    std::optional<Message> box;
};

class Boxes : public testing::TestWithParam<BoxCase> {};

// Both sides are optionals: a case that expects nullopt fails on any box, and a case that expects
// a box needs both of its texts to match exactly.
TEST_P(Boxes, SayWhatHappened) {
    EXPECT_EQ(GetParam().situation(), GetParam().box);
}

// The expected texts below spell this path out again, so the two must change together.
constexpr const char* kConf = "/home/u/.config/sorvanta/sorvanta.conf";

// Builds by hand the result of reading a settings file, so no case needs a real file. Without a
// second argument it stands for a file that was read; a reason given there stands for one refused
// as a whole, and the box starts its sentence with that reason capitalised.
SettingsRead read_with(std::vector<UnusableSetting> unusable, std::string unreadable = {}) {
    SettingsRead read;
    read.unusable = std::move(unusable);
    read.unreadable = std::move(unreadable);
    return read;
}

INSTANTIATE_TEST_SUITE_P(
    StartNotices, Boxes,
    testing::Values(
        BoxCase{"SettingsFileWithBadValues",
                [] {
                    // The four strings are the key, the value found, what is accepted and the
                    // value used instead. Each entry becomes one line, in the order given, with no
                    // newline after the last.
                    return settings_notice(
                        read_with({{"data_bits", "9", "7 or 8", "8"},
                                   {"parity", "mark", "none, even or odd", "none"}}),
                        kConf);
                },
                Message("The settings file /home/u/.config/sorvanta/sorvanta.conf holds values "
                        "that cannot be used.",
                        "data_bits \"9\" is not 7 or 8: 8 is used.\n"
                        "parity \"mark\" is not none, even or odd: none is used.")},
        BoxCase{"SettingsFileUnreadable",
                [] { return settings_notice(read_with({}, "permission denied"), kConf); },
                Message("The settings file /home/u/.config/sorvanta/sorvanta.conf cannot be read.",
                        "Permission denied; the start values are used.")},
        BoxCase{"SettingsFileAllGood", [] { return settings_notice(read_with({}), kConf); },
                std::nullopt},
        BoxCase{"RescueFileSinceTheLastStart",
                [] {
                    // With one path the text speaks of a single file, and the path follows after a
                    // blank line. An empty list gives no box, as the next case checks.
                    return rescue_notice(
                        {"/home/u/.local/share/sorvanta/kept-20260314_092600.txt"});
                },
                Message(std::string(text::kRecordsRescued),
                        "It was made when the program ended with records that no data file took; "
                        "those records are in no data file. Copy them where they belong, then "
                        "remove the file:\n\n"
                        "/home/u/.local/share/sorvanta/kept-20260314_092600.txt")},
        BoxCase{"NoRescueFile", [] { return rescue_notice({}); }, std::nullopt},
        BoxCase{
            "FailedStartWithAdvice",
            [] {
                // The advice comes first, then a blank line and the way to stop.
                return std::optional(failed_start_message(
                    {"Error : <COM1> 16", "Another program has it open."}, false));
            },
            Message("Error : <COM1> 16", "Another program has it open.\n\nSTOP ends the attempt.")},
        BoxCase{"FailedStartOfADevicePath",
                [] {
                    // With no advice in the message, the STOP sentence stands alone, without a
                    // leading blank line.
                    return std::optional(
                        failed_start_message(Message("Error : </dev/x> 22"), false));
                },
                Message("Error : </dev/x> 22", "STOP ends the attempt.")},
        BoxCase{"PortNotThereAtStart",
                [] {
                    // The true flag is for a port that was absent at start: the same advice is now
                    // followed by the promise to open the port when it appears.
                    return std::optional(failed_start_message(
                        {"Error : <COM3> 2", "There is no device there."}, true));
                },
                Message("Error : <COM3> 2",
                        "There is no device there.\n\nThe port will be "
                        "opened when it appears; STOP ends the attempt.")},
        BoxCase{"DataFilesWriteAgain",
                [] {
                    // The count picks the grammar: 30 gives "records were", while 1 in the next
                    // case gives "record was".
                    return std::optional(
                        Message("Data file output error.  28", text::data_files_written_again(30)));
                },
                Message("Data file output error.  28",
                        "Writing works again: 30 kept records were written to their data "
                        "files.")},
        BoxCase{"DataFilesWriteAgainOneKept",
                [] {
                    return std::optional(
                        Message("Data file output error.  28", text::data_files_written_again(1)));
                },
                Message("Data file output error.  28",
                        "Writing works again: 1 kept record was written to their data files.")}),
    test::case_name<BoxCase>);

TEST(RescueFiles, EachIsNamedAtOneStartOnly) {
    test::TempDir rescue;
    test::write_file(rescue.file("kept-20260314_092600.txt"), "a\r\n");
    test::write_file(rescue.file("kept-20260313_170000.txt"), "b\r\n");
    test::write_file(rescue.file("notes.txt"), "mine\n");
    // The newer file was written first, yet the older is expected first: the vectors compare in
    // order, so the result must be sorted by name. notes.txt is left out.
    EXPECT_EQ(rescue_files_not_named(rescue.path()),
              (std::vector<std::string>{rescue.file("kept-20260313_170000.txt"),
                                        rescue.file("kept-20260314_092600.txt")}));
    // The calls build on each other: the one above has noted both files as named, so the same
    // directory now yields nothing.
    EXPECT_TRUE(rescue_files_not_named(rescue.path()).empty());  // the next start
    // A numbered name such as "-2" counts as a new file, although its stem was named before.
    test::write_file(rescue.file("kept-20260314_092600-2.txt"), "c\r\n");
    EXPECT_EQ(rescue_files_not_named(rescue.path()),
              std::vector<std::string>{rescue.file("kept-20260314_092600-2.txt")});
    // A missing directory and an empty path both give an empty list, not an exception.
    EXPECT_TRUE(rescue_files_not_named(rescue.file("not-there")).empty());
    EXPECT_TRUE(rescue_files_not_named("").empty());
}

// A FIFO in the list's place holds up no start: the files are named, and the FIFO stays.
TEST(RescueFiles, AFifoInTheListsPlaceIsNeitherReadNorWaitedOn) {
    test::TempDir rescue;
    test::write_file(rescue.file("kept-20260314_092600.txt"), "a\r\n");
    const std::string list = rescue.file(std::string(kNamedList));
    // Opening a FIFO to read normally blocks until a writer comes, and none ever does here.
    ASSERT_EQ(::mkfifo(list.c_str(), 0600), 0);
    // The call gets its own thread so that the wait can have a limit; a deferred launch would
    // never report ready.
    auto naming =
        std::async(std::launch::async, [&] { return rescue_files_not_named(rescue.path()); });
    ASSERT_EQ(naming.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(naming.get(), std::vector<std::string>{rescue.file("kept-20260314_092600.txt")});
    // The list must not have been replaced by a regular file either.
    EXPECT_TRUE(std::filesystem::is_fifo(list));
}

}  // namespace
}  // namespace sorvanta
