// SPDX-License-Identifier: GPL-3.0-or-later
// The one way a file that must be a regular file is opened: on the real system calls and on the
// file system in memory, what is refused with which number, and that nothing waits or leaks.
#include "core/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <utility>

#include "tests/support/memory_file_system.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

constexpr int kNotRegular = ENXIO;  // the number a caller tells for what is not a regular file

class RegularFileOnDisk : public ::testing::Test {
  protected:
    // Opened on a thread of its own: a FIFO that held the opening would fail the test, not
    // hang it (the FIFO is then opened from this end, which lets the opening go).
    RegularFile open(const std::string& path, int flags, mode_t mode = 0) {
        auto opening = std::async(std::launch::async, [&] {
            return open_regular_file(posix_file_system(), path, flags, mode, kNotRegular);
        });
        if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << path << " held the opening";
            const int other_end = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            RegularFile held = opening.get();
            ::close(other_end);
            return held;
        }
        return opening.get();
    }

    TempDir dir;
};

TEST_F(RegularFileOnDisk, RegularFileIsOpenBlockingAndClosedOnExec) {
    write_file(dir.file("data.txt"), "12345");
    RegularFile file = open(dir.file("data.txt"), O_RDONLY);
    ASSERT_EQ(file.error, 0);
    ASSERT_TRUE(file.fd.is_open());
    EXPECT_TRUE(S_ISREG(file.info.st_mode));
    EXPECT_EQ(file.info.st_size, 5);
    EXPECT_EQ(::fcntl(file.fd.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(file.fd.get(), F_GETFD) & FD_CLOEXEC, 0);

    RegularFile made = open(dir.file("new.txt"), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_EQ(made.error, 0);
    const int status = ::fcntl(made.fd.get(), F_GETFL);
    EXPECT_EQ(status & O_NONBLOCK, 0);
    EXPECT_NE(status & O_APPEND, 0);  // the caller's flags stay
    EXPECT_TRUE(file_exists(dir.file("new.txt")));
}

TEST_F(RegularFileOnDisk, FifoIsRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const RegularFile read = open(dir.file("fifo"), O_RDONLY);
    EXPECT_EQ(read.error, kNotRegular);
    EXPECT_FALSE(read.fd.is_open());
    // Nobody reads it: Linux itself refuses a writer that will not wait, with ENXIO.
    const RegularFile written = open(dir.file("fifo"), O_WRONLY | O_APPEND);
    EXPECT_EQ(written.error, ENXIO);
    EXPECT_EQ(open_regular_file(posix_file_system(), dir.file("fifo"), O_RDONLY, 0, EINVAL).error,
              EINVAL);
}

TEST_F(RegularFileOnDisk, DirectoryIsRefusedWithEisdir) {
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
    const RegularFile file = open(dir.file("sub"), O_RDONLY);
    EXPECT_EQ(file.error, EISDIR);
    EXPECT_FALSE(file.fd.is_open());
    EXPECT_EQ(open(dir.file("sub"), O_WRONLY | O_CREAT, 0600).error, EISDIR);  // from open(2)
}

TEST_F(RegularFileOnDisk, SystemCallFailuresGiveTheirNumber) {
    EXPECT_EQ(open(dir.file("missing"), O_RDONLY).error, ENOENT);
    write_file(dir.file("target"), "x");
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("link").c_str()), 0);
    EXPECT_EQ(open(dir.file("link"), O_RDONLY | O_NOFOLLOW).error, ELOOP);
    EXPECT_EQ(open(dir.file("link"), O_RDONLY).error, 0);  // followed when the caller allows
    EXPECT_EQ(open("/dev/null", O_RDONLY).error, kNotRegular);
}

TEST(RegularFileInMemory, EachRefusalClosesWhatItOpened) {
    MemoryFileSystem files;
    ASSERT_EQ(files.make_directory("/d"), 0);
    ASSERT_EQ(files.make_fifo("/fifo"), 0);
    ASSERT_EQ(files.make_symlink("/d", "/link"), 0);
    EXPECT_EQ(open_regular_file(files, "/d", O_RDONLY, 0, kNotRegular).error, EISDIR);
    EXPECT_EQ(open_regular_file(files, "/fifo", O_RDONLY, 0, kNotRegular).error, kNotRegular);
    EXPECT_EQ(open_regular_file(files, "/fifo", O_WRONLY, 0, kNotRegular).error, ENXIO);
    EXPECT_EQ(open_regular_file(files, "/link", O_RDONLY | O_NOFOLLOW, 0, kNotRegular).error,
              ELOOP);
    EXPECT_EQ(files.open_descriptors(), 0U);
    EXPECT_EQ(files.waiting_opens(), 0);  // every opening was one that does not wait

    RegularFile file = open_regular_file(files, "/d/f", O_WRONLY | O_CREAT, 0600, kNotRegular);
    ASSERT_EQ(file.error, 0);
    EXPECT_EQ(files.fcntl(file.fd.get(), F_GETFL, 0) & O_NONBLOCK, 0);
    EXPECT_EQ(files.open_descriptors(), 1U);
}

TEST(FileDescriptor, ClosesOnceThroughItsFileSystem) {
    MemoryFileSystem files;
    ASSERT_EQ(files.make_directory("/d"), 0);
    {
        RegularFile file = open_regular_file(files, "/d/f", O_WRONLY | O_CREAT, 0600, kNotRegular);
        ASSERT_EQ(file.error, 0);
        FileDescriptor moved = std::move(file.fd);
        EXPECT_FALSE(file.fd.is_open());
        EXPECT_TRUE(moved.is_open());
        EXPECT_EQ(files.open_descriptors(), 1U);
        FileDescriptor other(files, files.open("/d/f", O_RDONLY, 0));
        other = std::move(moved);  // the one it held is closed
        EXPECT_EQ(files.open_descriptors(), 1U);
    }
    EXPECT_EQ(files.open_descriptors(), 0U);

    FileDescriptor fd(files, files.open("/d/f", O_RDONLY, 0));
    EXPECT_EQ(fd.close(), 0);
    EXPECT_FALSE(fd.is_open());
    EXPECT_EQ(fd.close(), 0);  // a closed one: nothing
    FileDescriptor released(files, files.open("/d/f", O_RDONLY, 0));
    const int raw = released.release();
    EXPECT_EQ(files.open_descriptors(), 1U);
    EXPECT_EQ(files.close(raw), 0);
}

}  // namespace
}  // namespace sorvanta::test
