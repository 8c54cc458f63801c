// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "mqtt/position_store.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// Checks the stored publishing position, from the choice of its path to the store that writes it.
// position_text and parse_position define the file's contents, and the store tests use the former
// to state what the file should hold. PositionStore::open returns a store, with any position kept
// earlier, or a failure. A position given to keep may reach the file later, so the tests call
// flush or destroy the store before they expect it there.
TEST(PositionFile, LivesInTheUsersStateDirectory) {
    EXPECT_EQ(position_directory("/x/state", "/home/lab"), "/x/state/sorvanta");
    EXPECT_EQ(position_directory(nullptr, "/home/lab"), "/home/lab/.local/state/sorvanta");
    // A relative path would depend on where the program was started, so it is passed over as if it
    // were not set.
    EXPECT_EQ(position_directory("relative", "/home/lab"), "/home/lab/.local/state/sorvanta");
    EXPECT_EQ(position_directory(nullptr, nullptr), "");
}

TEST(PositionFile, IsNamedForItsSettingsFileAndPortAlone) {
    // The name has to come out the same for the same settings file and port, or a later run would
    // not find the position it left.
    const std::string a =
        position_file_path("/s", "/home/lab/.config/sorvanta/sorvanta.conf", "COM3");
    EXPECT_TRUE(a.starts_with("/s/mqtt-")) << a;
    EXPECT_TRUE(a.ends_with(".position")) << a;
    EXPECT_EQ(a, position_file_path("/s", "/home/lab/.config/sorvanta/sorvanta.conf", "COM3"));
    EXPECT_NE(a, position_file_path("/s", "/home/lab/.config/sorvanta/sorvanta.conf", "COM4"));
    EXPECT_NE(a, position_file_path("/s", "/home/lab/other.conf", "COM3"));
    // The settings file and the port are told apart, not run together.
    EXPECT_NE(position_file_path("/s", "ab", "c"), position_file_path("/s", "a", "bc"));
}

TEST(PositionFile, TextGoesBothWays) {
    // The text holds one field a line, so a line end inside the directory's name has to be
    // escaped. The percent sign is escaped too, as %25, so that a name which really contains "%0A"
    // comes back unchanged.
    const PublishPosition position{"/data/odd%\nname\r", {"20270102_13.txt", 12345}};
    const std::string text = position_text(position);
    EXPECT_EQ(text, "directory=/data/odd%25%0Aname%0D\nfile=20270102_13.txt\noffset=12345\n");
    EXPECT_EQ(parse_position(text), position);
    // A position without a data file is valid and survives the round trip.
    EXPECT_EQ(parse_position(position_text({"/d", {}})), (PublishPosition{"/d", {}}));
}

struct BadText {
    std::string name;
    std::string text;
};

class NoPosition : public testing::TestWithParam<BadText> {};

TEST_P(NoPosition, IsReadFromATextThatIsNone) {
    EXPECT_EQ(parse_position(GetParam().text), std::nullopt);
}

// Anything doubtful gives no position at all, not a partial one. 12x is not read as 12, and a file
// that is not named like a data file is refused, which keeps a path such as ../etc/passwd out. %41
// would stand for a plain A, yet it is refused as well. CutShort is a text that breaks off within
// its second line.
INSTANTIATE_TEST_SUITE_P(
    Rows, NoPosition,
    testing::Values(BadText{"Empty", ""}, BadText{"NoOffset", "directory=/d\nfile=20270102.txt\n"},
                    BadText{"OffsetNoNumber", "directory=/d\nfile=20270102.txt\noffset=12x\n"},
                    BadText{"NoDataFile", "directory=/d\nfile=../etc/passwd\noffset=1\n"},
                    BadText{"BadEscape", "directory=/d%41\nfile=20270102.txt\noffset=1\n"},
                    BadText{"CutShort", "directory=/d\nfile=2027"}),
    case_name<BadText>);

TEST(PositionStore, KeepsThePositionAcrossOpenings) {
    TempDir dir;
    // The two directories in this path do not exist yet, so open has to make them.
    const std::string path = dir.file("state/sorvanta/mqtt-1.position");
    {
        PositionStore::Opened opened = PositionStore::open(path);
        ASSERT_NE(opened.store, nullptr);
        // A first opening finds no file; that is no failure, only nothing kept.
        EXPECT_FALSE(opened.kept.has_value());
        opened.store->keep({"/d", {"20270102.txt", 10}});
        opened.store->keep({"/d", {"20270102.txt", 20}});
        opened.store->flush();
        EXPECT_EQ(read_file(path), position_text({"/d", {"20270102.txt", 20}}));
        // Left without a flush on purpose. Destroying the store also lets go of its lock, without
        // which the opening at the end of this test would get no store.
        opened.store->keep({"/d", {"20270102.txt", 30}});
    }  // the last one is written at the end
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("state/sorvanta").c_str(), &info), 0);
    // Directory and file are for their owner alone. The mask removes the bits for the file's type,
    // which stat returns in the same field.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Written whole beside itself: nothing else is left there.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("state/sorvanta"))) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no set order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"mqtt-1.position", "mqtt-1.position.lock"}));
    PositionStore::Opened again = PositionStore::open(path);
    ASSERT_NE(again.store, nullptr);
    EXPECT_EQ(again.kept, (PublishPosition{"/d", {"20270102.txt", 30}}));
}

// A FIFO where the position or its lock should be is refused at once: nothing waits for a
// writer that never comes.
TEST(PositionStore, AFifoInItsPlaceIsRefusedWithoutWaiting) {
    for (const char* fifo : {"mqtt-1.position", "mqtt-1.position.lock"}) {
        SCOPED_TRACE(fifo);
        TempDir dir;
        ASSERT_EQ(::mkfifo(dir.file(fifo).c_str(), 0600), 0);
        // Opening a FIFO can block until its other end is opened, so it is done on another thread
        // and given five seconds.
        auto opening = std::async(std::launch::async,
                                  [&] { return PositionStore::open(dir.file("mqtt-1.position")); });
        ASSERT_EQ(opening.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const PositionStore::Opened opened = opening.get();
        EXPECT_EQ(opened.store, nullptr);
        ASSERT_TRUE(opened.failure.has_value());
        // The failure has to name the FIFO itself: in the second round that is the lock, not the
        // path given to open.
        EXPECT_NE(opened.failure->text.find(dir.file(fifo)), std::string::npos)
            << opened.failure->text;
    }
}

TEST(PositionStore, IsHeldByOneAtATime) {
    TempDir dir;
    const std::string path = dir.file("mqtt-1.position");
    PositionStore::Opened first = PositionStore::open(path);
    ASSERT_NE(first.store, nullptr);
    // Both openings are made by this one process, so the lock has to keep out a second store here
    // as well as in another program.
    PositionStore::Opened second = PositionStore::open(path);
    EXPECT_EQ(second.store, nullptr);
    ASSERT_TRUE(second.failure.has_value());
    EXPECT_EQ(second.failure->text,
              "Another program publishes the records of this settings file and port already.");
    EXPECT_NE(second.failure->informative.find(path), std::string::npos);
    first.store.reset();
    EXPECT_NE(PositionStore::open(path).store, nullptr);
}

TEST(PositionStore, WritesAtMostOnceASecond) {
    TempDir dir;
    const std::string path = dir.file("mqtt-1.position");
    PositionStore::Opened opened = PositionStore::open(path);
    ASSERT_NE(opened.store, nullptr);
    // This write starts the second that the rest of the test runs in.
    opened.store->keep({"/d", {"20270102.txt", 1}});
    opened.store->flush();
    for (std::uint64_t offset = 2; offset < 1000; ++offset) {
        opened.store->keep({"/d", {"20270102.txt", offset}});
    }
    // The worker waits out the second since its last write before it takes the latest.
    EXPECT_EQ(read_file(path), position_text({"/d", {"20270102.txt", 1}}));
    // flush does not leave the latest position waiting: the file goes from 1 straight to 999, the
    // last offset the loop gave.
    opened.store->flush();
    EXPECT_EQ(read_file(path), position_text({"/d", {"20270102.txt", 999}}));
}

TEST(PositionStore, AnUnreadableDirectoryIsAFailure) {
    TempDir dir;
    // A regular file stands where the path needs a directory. That fails for any user, root
    // included, which a directory without permissions would not.
    write_file(dir.file("file"), "");
    PositionStore::Opened opened = PositionStore::open(dir.file("file/sub/mqtt-1.position"));
    EXPECT_EQ(opened.store, nullptr);
    ASSERT_TRUE(opened.failure.has_value());
    EXPECT_TRUE(opened.failure->text.starts_with("The MQTT publishing position "))
        << opened.failure->text;
}

}  // namespace
}  // namespace sorvanta::test
