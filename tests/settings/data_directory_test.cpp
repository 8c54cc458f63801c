// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/data_directory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <ostream>
#include <string>

#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

namespace fs = std::filesystem;

// Tests run as root, who may write everywhere: the check is answered by the row.
struct DataDirCase {
    const char* name;
    bool program_dir_writable;
    const char* documents;  // under the temporary directory; nullptr for none
    const char* expected;   // under the temporary directory; "program" for the program's own
    bool made;              // the expected directory has been made
};

void PrintTo(const DataDirCase& c, std::ostream* os) {
    *os << c.name;
}

class DataDirectory : public testing::TestWithParam<DataDirCase> {};

TEST_P(DataDirectory, ProgramDirectoryWhenWritableElseDocumentsFolder) {
    const DataDirCase& c = GetParam();
    test::TempDir root;
    const std::string program = root.file("opt/sorvanta/bin");
    fs::create_directories(program);
    fs::create_directories(root.file("home/Documents"));
    // A plain file where a row wants a directory made.
    test::write_file(root.file("home/Documents/file"), "");
    const std::string documents = c.documents != nullptr ? root.file(c.documents) : std::string();

    std::string asked;
    const std::string chosen =
        prepare_data_directory(program, documents, [&](const std::string& d) {
            asked = d;
            return c.program_dir_writable;
        });

    EXPECT_EQ(asked, program);
    const std::string expected =
        std::string(c.expected) == "program" ? program : root.file(c.expected);
    EXPECT_EQ(chosen, expected);
    EXPECT_EQ(fs::is_directory(chosen), c.made || chosen == program);
    if (chosen == program) {
        // Nothing is made in the documents directory when it is not used.
        EXPECT_FALSE(fs::exists(root.file("home/Documents/Sorvanta")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataDirectory,
    testing::Values(
        DataDirCase{"BuildTree", true, "home/Documents", "program", false},
        DataDirCase{"Installed", false, "home/Documents", "home/Documents/Sorvanta", true},
        DataDirCase{"TrailingSlash", false, "home/Documents/", "home/Documents/Sorvanta", true},
        // A fresh account whose documents directory does not exist yet.
        DataDirCase{"DocumentsMissing", false, "home/new/Documents", "home/new/Documents/Sorvanta",
                    true},
        DataDirCase{"NoDocumentsDirectory", false, nullptr, "program", false},
        // The folder cannot be made: still the answer, so the first record says why.
        DataDirCase{"FolderCannotBeMade", false, "home/Documents/file",
                    "home/Documents/file/Sorvanta", false}),
    test::case_name<DataDirCase>);

TEST(DataDirectoryFolder, KeepsWhatIsAlreadyThere) {
    test::TempDir root;
    fs::create_directories(root.file("Documents/Sorvanta"));
    test::write_file(root.file("Documents/Sorvanta/20050525.txt"), " Recive Data ,05/05/25,\r\n");
    EXPECT_EQ(prepare_data_directory(root.file("bin"), root.file("Documents"),
                                     [](const std::string&) { return false; }),
              root.file("Documents/Sorvanta"));
    EXPECT_EQ(test::read_file(root.file("Documents/Sorvanta/20050525.txt")),
              " Recive Data ,05/05/25,\r\n");
}

TEST(DataDirectoryFolder, RealCheckAndThisProgram) {
    test::TempDir root;
    EXPECT_TRUE(may_write_in(root.path()));
    EXPECT_FALSE(may_write_in(root.file("missing")));
    // The test binary's own directory is a build tree, writable: data stays beside it.
    EXPECT_EQ(program_data_directory(), QCoreApplication::applicationDirPath().toStdString());
}

}  // namespace
}  // namespace sorvanta
