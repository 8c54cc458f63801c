// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "mqtt/credentials.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// Checks read_credentials on real files in a temporary directory. The tests write a login file
// through login_file with a chosen mode, read it back, and look at either the credentials or the
// failure. The password holds a space and an "=", so a reader that split the line at the wrong
// place would return a different one. The same constant is then searched for in the refusal
// messages.
constexpr const char* kPassword = "pa=ss word";

// The mode is set by chmod after the writing, since the umask does not alter what chmod sets: a
// case of 0620 gets exactly those bits.
std::string login_file(const TempDir& dir, const std::string& text, mode_t mode) {
    const std::string path = dir.file("mqtt-login");
    write_file(path, text);
    ::chmod(path.c_str(), mode);
    return path;
}

TEST(Credentials, TwoLinesOfAFileOnlyItsOwnerCanRead) {
    TempDir dir;
    // The carriage return must not end up in the username, and the empty line at the end is no
    // error.
    const std::string path =
        login_file(dir, "username=logger\r\npassword=" + std::string(kPassword) + "\n\n", 0600);
    const CredentialsRead read = read_credentials(path);
    ASSERT_TRUE(read.credentials.has_value());
    EXPECT_EQ(read.credentials->username, "logger");
    EXPECT_EQ(read.credentials->password, kPassword);  // to the end of the line, "=" and all
    EXPECT_FALSE(read.failure.has_value());
}

struct RefusedCase {
    std::string name;
    std::string text;
    mode_t mode;
    // Only the part after the path; the test puts the fixed beginning and the path before it.
    std::string message;
};

class RefusedCredentials : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCredentials, SayWhyAndNeverTheirSecret) {
    const RefusedCase& row = GetParam();
    TempDir dir;
    const std::string path = login_file(dir, row.text, row.mode);
    const CredentialsRead read = read_credentials(path);
    EXPECT_FALSE(read.credentials.has_value());
    ASSERT_TRUE(read.failure.has_value());
    EXPECT_EQ(read.failure->text, "The MQTT credentials file " + path + " " + row.message);
    // The AnotherLine row has the bare password as its second line, so the message has to name the
    // line by its number and not quote it.
    EXPECT_EQ(read.failure->text.find(kPassword), std::string::npos);
    EXPECT_EQ(read.failure->informative.find(kPassword), std::string::npos);
}

const std::string kGood = "username=logger\npassword=" + std::string(kPassword) + "\n";

// One bit for the group or for others is enough for a refusal: 0620 lets the group write but not
// read, and is refused with the same message as 0640 and 0604.
INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedCredentials,
    testing::Values(
        RefusedCase{"ReadableByOthers", kGood, 0604, "can be read by others: it is refused."},
        RefusedCase{"ReadableByTheGroup", kGood, 0640, "can be read by others: it is refused."},
        RefusedCase{"WritableByTheGroup", kGood, 0620, "can be read by others: it is refused."},
        RefusedCase{"NoPassword", "username=logger\n", 0600, "has no password= line."},
        RefusedCase{"NoUser", std::string("password=") + kPassword + "\n", 0600,
                    "has no username= line."},
        RefusedCase{"AnotherLine", "username=logger\n" + std::string(kPassword) + "\n", 0600,
                    "has a line 2 that is neither username= nor password=."}),
    case_name<RefusedCase>);

TEST(Credentials, OpenToOthersTellsHowToMendIt) {
    TempDir dir;
    const std::string path = login_file(dir, kGood, 0644);
    const CredentialsRead read = read_credentials(path);
    ASSERT_TRUE(read.failure.has_value());
    EXPECT_NE(read.failure->informative.find("chmod 600 " + path), std::string::npos);
}

TEST(Credentials, AMissingFileOrADirectoryIsRefused) {
    TempDir dir;
    const CredentialsRead missing = read_credentials(dir.file("none"));
    ASSERT_TRUE(missing.failure.has_value());
    EXPECT_EQ(missing.failure->text,
              "The MQTT credentials file " + dir.file("none") + " cannot be read.  2");
    ::chmod(dir.path().c_str(), 0700);
    // The directory was made private to its owner just before, so its mode cannot be the cause of
    // this refusal.
    const CredentialsRead directory = read_credentials(dir.path());
    ASSERT_TRUE(directory.failure.has_value());
    EXPECT_EQ(directory.failure->text,
              "The MQTT credentials file " + dir.path() + " is not a regular file: it is refused.");
}

TEST(Credentials, AFileOfAnotherUserIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    TempDir dir;
    const std::string path = login_file(dir, kGood, 0600);
    // The mode stays 0600, so only the owner differs from a file that is accepted. Root can open
    // the file all the same, so the refusal has to come from a check of the owner and not from a
    // failed open.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const CredentialsRead read = read_credentials(path);
    ASSERT_TRUE(read.failure.has_value());
    EXPECT_EQ(read.failure->text,
              "The MQTT credentials file " + path + " belongs to another user: it is refused.");
}

}  // namespace
}  // namespace sorvanta::test
