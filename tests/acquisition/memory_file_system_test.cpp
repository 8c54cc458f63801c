// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/memory_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/file_system.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// Where the same calls are made: a real temporary directory or the memory file system.
class Tree {
  public:
    virtual ~Tree() = default;
    // System calls made through this reference are the ones compared; the scene around them is
    // built with the helpers below, which each tree implements in its own way.
    virtual FileSystem& files() = 0;
    // Turns the short name used in a step into a full path inside this tree, so one list of steps
    // runs unchanged in both trees.
    [[nodiscard]] virtual std::string path(const std::string& name) const = 0;
    virtual void mkdir(const std::string& name) = 0;
    // The target is stored as given, without going through path(). A link "l" to "a" therefore
    // resolves beside the link itself, in either tree.
    virtual void symlink(const std::string& target, const std::string& name) = 0;
    virtual void mkfifo(const std::string& name) = 0;
    virtual void remove_tree(const std::string& name) = 0;
};

// The reference side: real system calls in a temporary directory of its own.
class DiskTree final : public Tree {
  public:
    FileSystem& files() override { return posix_file_system(); }
    [[nodiscard]] std::string path(const std::string& name) const override {
        return dir_.file(name);
    }
    void mkdir(const std::string& name) override {
        // ASSERT_EQ leaves only this helper when it fails. The test is marked failed, but the
        // steps after it still run.
        ASSERT_EQ(::mkdir(path(name).c_str(), 0755), 0);
    }
    void symlink(const std::string& target, const std::string& name) override {
        // The leading :: is needed: without it the name would find this member function, not the
        // system call.
        ASSERT_EQ(::symlink(target.c_str(), path(name).c_str()), 0);
    }
    void mkfifo(const std::string& name) override {
        ASSERT_EQ(::mkfifo(path(name).c_str(), 0644), 0);
    }
    void remove_tree(const std::string& name) override { std::filesystem::remove_all(path(name)); }

  private:
    TempDir dir_;
};

// The model side: the same names, placed under a /base directory that exists in memory only.
class MemoryTree final : public Tree {
  public:
    // EXPECT_EQ because GoogleTest's ASSERT macros return from the function and cannot be used in
    // a constructor. make_directory answers 0 or an error number.
    MemoryTree() { EXPECT_EQ(files_.make_directory("/base"), 0); }
    FileSystem& files() override { return files_; }
    [[nodiscard]] std::string path(const std::string& name) const override {
        return "/base/" + name;
    }
    void mkdir(const std::string& name) override {
        ASSERT_EQ(files_.make_directory(path(name)), 0);
    }
    void symlink(const std::string& target, const std::string& name) override {
        ASSERT_EQ(files_.make_symlink(target, path(name)), 0);
    }
    void mkfifo(const std::string& name) override { ASSERT_EQ(files_.make_fifo(path(name)), 0); }
    void remove_tree(const std::string& name) override { files_.remove_tree(path(name)); }

  private:
    MemoryFileSystem files_;
};

// Operations up to kCat each add one line to the transcript. Those from kMkdir on only build or
// tear down the scene and add none.
enum class Op {
    kOpen,
    kWrite,
    kPread,
    kFstat,
    kFtruncate,
    kClose,
    kCloseAgain,
    kUnlink,
    kCat,
    kMkdir,
    kSymlink,
    kFifo,
    kRemoveTree
};

// One call. Descriptors are a stack: an open that succeeds pushes, a close pops, and the
// calls between use the top one.
struct Step {
    Op op;
    // Relative to the tree; left empty by the operations that work on a descriptor.
    std::string path;
    int flags = 0;
    std::string text;  // bytes to write, or a link's target
    long number = 0;   // a count, length or offset
};

// The builders below fill in just the fields their operation reads. Their trailing underscore
// keeps them apart from the system calls of the same name.
Step step(Op op, std::string path = {}, int flags = 0, std::string text = {}, long number = 0) {
    return Step{op, std::move(path), flags, std::move(text), number};
}
Step open_(const std::string& path, int flags) {
    return step(Op::kOpen, path, flags);
}
Step write_(const std::string& bytes) {
    return step(Op::kWrite, {}, 0, bytes);
}
Step pread_(long offset) {
    return step(Op::kPread, {}, 0, {}, offset);
}
Step fstat_() {
    return step(Op::kFstat);
}
Step truncate_(long length) {
    return step(Op::kFtruncate, {}, 0, {}, length);
}
Step close_() {
    return step(Op::kClose);
}
Step close_again_() {
    return step(Op::kCloseAgain);
}
Step unlink_(const std::string& path) {
    return step(Op::kUnlink, path);
}
// Reads through a descriptor of its own, so the stack of open ones is left as it was.
Step cat_(const std::string& path) {
    return step(Op::kCat, path);
}
Step mkdir_(const std::string& path) {
    return step(Op::kMkdir, path);
}
// Arguments come in the order of symlink(2), target first, while the step keeps the link's name in
// path and the target in text.
Step symlink_(const std::string& target, const std::string& path) {
    return step(Op::kSymlink, path, 0, target);
}
Step fifo_(const std::string& path) {
    return step(Op::kFifo, path);
}
Step rm_rf_(const std::string& path) {
    return step(Op::kRemoveTree, path);
}

// Reads errno, so it has to run before another call can change it. A result of 3 gives "3"; -1
// after ENOENT gives "errno 2" on Linux.
std::string outcome(long result) {
    return result < 0 ? "errno " + std::to_string(errno) : std::to_string(result);
}

// Length is given for regular files alone, since a directory's st_size depends on the file system
// below it and would differ between the trees.
std::string described(const struct stat& info) {
    // Only what the seam's fstat promises: the type, the length, and which file it is.
    if (S_ISREG(info.st_mode)) {
        return "regular, " + std::to_string(info.st_size) + " bytes";
    }
    if (S_ISDIR(info.st_mode)) {
        return "directory";
    }
    if (S_ISFIFO(info.st_mode)) {
        return "fifo";
    }
    return "other";
}

// What each call answered, with descriptor numbers left out: they differ between the trees.
std::vector<std::string> transcript(Tree& tree, const std::vector<Step>& steps) {
    FileSystem& files = tree.files();
    std::vector<int> open;
    // The number closed last, kept so that kCloseAgain can close it a second time.
    int closed = -1;
    std::optional<FileId> last_seen;  // of the last fstat
    std::vector<std::string> lines;
    // With nothing open this gives -1, an invalid descriptor, so the call itself answers with an
    // error and back() is not used on an empty vector.
    const auto top = [&open] { return open.empty() ? -1 : open.back(); };
    for (const Step& s : steps) {
        std::string line;
        switch (s.op) {
            case Op::kOpen: {
                const int fd = files.open(tree.path(s.path).c_str(), s.flags, 0644);
                line = "open " + s.path + ": " + (fd < 0 ? outcome(fd) : "ok");
                // A refused open pushes nothing, so the steps after it go on using the descriptor
                // that was on top before.
                if (fd >= 0) {
                    open.push_back(fd);
                }
                break;
            }
            case Op::kWrite:
                line = "write: " + outcome(files.write(top(), s.text.data(), s.text.size()));
                break;
            case Op::kPread: {
                // One read has to hold a whole file, so the cases keep their contents within 64
                // bytes.
                std::string bytes(64, '\0');
                const ssize_t n = files.pread(top(), bytes.data(), bytes.size(), s.number);
                // A read at or past the end returns 0 and shows as '', as pread_(9) does on the
                // three bytes "abc". Zero bytes left by a growing truncate stay in the line and
                // are compared too.
                line = "pread: " + (n < 0 ? outcome(n) : "'" + bytes.substr(0, n) + "'");
                break;
            }
            case Op::kFstat: {
                struct stat info {};
                const int r = files.fstat(top(), &info);
                line = "fstat: " + (r < 0 ? outcome(r) : described(info));
                if (r == 0) {
                    // The first fstat has nothing to compare with. In FileIdentity the three lines
                    // end in "0 bytes", then ", the file before" for the second descriptor of a,
                    // then ", another" for b.
                    if (last_seen) {
                        line += *last_seen == FileId::of(info) ? ", the file before" : ", another";
                    }
                    last_seen = FileId::of(info);
                }
                break;
            }
            case Op::kFtruncate:
                line = "ftruncate: " + outcome(files.ftruncate(top(), s.number));
                break;
            case Op::kClose:
                // A close step needs an open that succeeded before it, because pop_back on an
                // empty vector is undefined.
                closed = top();
                open.pop_back();
                line = "close: " + outcome(files.close(closed));
                break;
            case Op::kCloseAgain:
                // Belongs directly after a close: an open in between could be given the same
                // number, and this would then close the new file.
                line = "close again: " + outcome(files.close(closed));
                break;
            case Op::kUnlink:
                line = "unlink " + s.path + ": " + outcome(files.unlink(tree.path(s.path).c_str()));
                break;
            case Op::kCat: {
                const int fd = files.open(tree.path(s.path).c_str(), O_RDONLY, 0);
                std::string bytes(64, '\0');
                // When the open fails, no read is made and errno is still the open's, so the line
                // tells why the file could not be opened.
                const ssize_t n = fd < 0 ? -1 : files.pread(fd, bytes.data(), bytes.size(), 0);
                line =
                    "cat " + s.path + ": " + (n < 0 ? outcome(n) : "'" + bytes.substr(0, n) + "'");
                // Closed only after the line is built, since close may change errno.
                if (fd >= 0) {
                    files.close(fd);
                }
                break;
            }
            case Op::kMkdir:
                tree.mkdir(s.path);
                // Skips the push_back below the switch; the helper checks its own success.
                continue;
            case Op::kSymlink:
                tree.symlink(s.text, s.path);
                continue;
            case Op::kFifo:
                tree.mkfifo(s.path);
                continue;
            case Op::kRemoveTree:
                tree.remove_tree(s.path);
                continue;
        }
        lines.push_back(line);
    }
    // Whatever a case leaves open is closed here, outside the transcript.
    while (!open.empty()) {
        files.close(open.back());
        open.pop_back();
    }
    return lines;
}

// Neither truncates nor appends: writing to an existing file starts at offset 0. In
// AppendGoesToTheEnd, "Q" written over "xyz" leaves "Qyz".
constexpr int kCreate = O_WRONLY | O_CREAT;
constexpr int kAppend = O_WRONLY | O_CREAT | O_APPEND;
// How the data channel opens a data file.
constexpr int kDataFile = O_NOFOLLOW | O_NONBLOCK;

struct ModelCase {
    const char* name;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModelCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ModelCase& c, std::ostream* os) {
    *os << c.name;
}

class MemoryFileSystemModel : public testing::TestWithParam<ModelCase> {};

// The model is only worth the fuzzer's time while it answers as the real system calls do.
TEST_P(MemoryFileSystemModel, AnswersAsTheRealSystemCallsDo) {
    // Both trees are new for each case, so no case sees files left by another.
    DiskTree disk;
    MemoryTree memory;
    const std::vector<std::string> real = transcript(disk, GetParam().steps);
    // Two empty transcripts would be equal and prove nothing, so a case needs at least one step
    // that adds a line.
    ASSERT_FALSE(real.empty());
    // The disk's answers are the expected ones, down to the errno numbers and file lengths.
    EXPECT_EQ(transcript(memory, GetParam().steps), real);
}

// No case states its expected answers: they come from the disk at each run. A new case needs only
// its steps, and none whose real call could block. In TruncateCutsBackAndGrows, "hello" is cut to
// "he", the length -1 is refused, and growing to 4 adds two zero bytes after "he".
const ModelCase kModelCases[] = {
    {"MadeWrittenAndRead",
     {open_("a", kCreate), write_("abc"), fstat_(), close_(), open_("a", O_RDONLY), pread_(0),
      pread_(1), pread_(9), fstat_(), close_(), close_again_()}},
    {"MissingFileOrDirectory",
     {open_("a", O_RDONLY), open_("gone/a", kCreate), unlink_("a"), unlink_("gone/a")}},
    {"FileWhereADirectoryShouldBe", {open_("a", kCreate), close_(), open_("a/b", kCreate)}},
    {"AppendGoesToTheEnd",
     {open_("a", kCreate), write_("xy"), close_(), open_("a", kAppend), write_("z"), close_(),
      open_("a", kCreate), write_("Q"), close_(), cat_("a")}},
    {"WrongDirectionOfUse",
     {open_("a", kCreate), pread_(0), close_(), open_("a", O_RDONLY), write_("x"), truncate_(0),
      close_()}},
    {"TruncateCutsBackAndGrows",
     {open_("a", kCreate), write_("hello"), truncate_(2), fstat_(), truncate_(-1), truncate_(4),
      fstat_(), close_(), cat_("a")}},
    {"TruncatingOpen",
     {open_("a", kCreate), write_("hello"), close_(), open_("a", kCreate | O_TRUNC), fstat_(),
      close_()}},
    {"LinkFollowedUnlessRefused",
     {open_("a", kCreate), write_("abc"), close_(), symlink_("a", "l"),
      open_("l", O_RDONLY | O_NOFOLLOW), open_("l", kAppend | kDataFile), open_("l", O_RDONLY),
      pread_(0), close_()}},
    {"DanglingLinkMakesItsTarget",
     {symlink_("made", "l"), open_("l", kAppend | kDataFile), open_("l", kCreate), write_("m"),
      close_(), cat_("made")}},
    {"LinkThroughADirectory",
     {mkdir_("d"), symlink_("d", "dl"), open_("dl/a", kCreate), write_("in d"), close_(),
      cat_("d/a"), cat_("d/../d/./a"), symlink_("loop", "loop"), open_("loop", O_RDONLY)}},
    {"ExclusiveCreation",
     {open_("a", kCreate | O_EXCL), close_(), open_("a", kCreate | O_EXCL), symlink_("b", "l"),
      open_("l", kCreate | O_EXCL), cat_("b")}},
    {"DirectoryReadButNeverWritten",
     {mkdir_("d"), open_("d", O_RDONLY | kDataFile), fstat_(), pread_(0), close_(),
      open_("d", kAppend | kDataFile), open_("d", kCreate), open_("d/", kCreate),
      open_("a/", kCreate), unlink_("d")}},
    {"FifoWithAndWithoutReader",
     {fifo_("f"), open_("f", kAppend | kDataFile), open_("f", O_RDONLY | kDataFile), fstat_(),
      pread_(0), open_("f", kAppend | kDataFile), fstat_(), close_(), close_(),
      open_("f", kAppend | kDataFile)}},
    // One file by two descriptors, and another beside it. (A name made again after its file went
    // may get the old inode number back on disk, so that is no case here.)
    {"FileIdentity",
     {open_("a", kCreate), fstat_(), open_("a", O_RDONLY), fstat_(), open_("b", kCreate), fstat_(),
      close_(), close_(), close_()}},
    {"RemovedWhileOpen",
     {open_("a", kCreate), write_("kept"), unlink_("a"), fstat_(), write_("!"), close_(), cat_("a"),
      unlink_("a")}},
    {"DirectoryGoneWithItsFiles",
     {mkdir_("d"), open_("d/a", kAppend | kDataFile), write_("x"), rm_rf_("d"), write_("y"),
      fstat_(), close_(), open_("d/a", kAppend | kDataFile), mkdir_("d"),
      open_("d/a", O_WRONLY | O_APPEND | kDataFile), cat_("d/a")}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MemoryFileSystemModel, testing::ValuesIn(kModelCases),
                         case_name<ModelCase>);

// Capacity is shared by all files, so the test adds up the bytes of two files against a limit of
// 10.
TEST(MemoryFileSystem, DiskFillsUpAndRoomComesBack) {
    MemoryFileSystem files;
    files.set_capacity(10);
    const int a = files.open("/a", kCreate, 0644);
    ASSERT_GE(a, 0);
    EXPECT_EQ(files.write(a, "12345678", 8), 8);
    // What does not fit gets out in part; then the disk is full.
    EXPECT_EQ(files.write(a, "abcd", 4), 2);
    // Once no byte fits, the write fails as a whole; a short count is returned only while some
    // room is left.
    EXPECT_EQ(files.write(a, "x", 1), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(files.used_bytes(), 10U);

    // Cutting a from 10 bytes to 4 frees 6, which is exactly what b takes next.
    ASSERT_EQ(files.ftruncate(a, 4), 0);
    EXPECT_EQ(files.used_bytes(), 4U);
    const int b = files.open("/b", kAppend, 0644);
    EXPECT_EQ(files.write(b, "123456", 6), 6);
    EXPECT_EQ(files.write(b, "7", 1), -1);

    // A removed file's room comes back at its last close.
    ASSERT_EQ(files.unlink("/a"), 0);
    // The name is gone but a is still open, so its 4 bytes count beside b's 6.
    EXPECT_EQ(files.used_bytes(), 10U);
    ASSERT_EQ(files.close(a), 0);
    EXPECT_EQ(files.used_bytes(), 6U);
    // The same write that failed above now fits, bringing the total to 7.
    EXPECT_EQ(files.write(b, "7", 1), 1);
    ASSERT_EQ(files.close(b), 0);

    // remove_tree takes a single file as well as a directory.
    files.remove_tree("/b");
    EXPECT_EQ(files.used_bytes(), 0U);
    EXPECT_EQ(files.open_descriptors(), 0U);
}

TEST(MemoryFileSystem, RefusedOpensLeaveNothingBehind) {
    MemoryFileSystem files;
    // The hook answers 0 to let an open through, or the error number it fails with. O_RDONLY is 0
    // on Linux and cannot be tested as a bit, hence the mask with O_ACCMODE.
    files.refuse_open = [](const std::string& path, int flags) {
        return path == "/a" && (flags & O_ACCMODE) == O_RDONLY ? EACCES : 0;
    };
    EXPECT_EQ(files.open("/a", O_RDONLY, 0), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(files.kind("/a"), MemoryFileSystem::Kind::kNone);
    // Same path, but opened for writing, so the hook lets it through and the file is made.
    const int fd = files.open("/a", kCreate, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(files.kind("/a"), MemoryFileSystem::Kind::kRegular);
    EXPECT_EQ(files.close(fd), 0);
    EXPECT_EQ(files.open_descriptors(), 0U);
}

// A real open of a FIFO for writing, without O_NONBLOCK, blocks until a reader comes, so this
// cannot be one of the cases compared with the disk. The model fails at once with EINTR and counts
// the open that would have waited.
TEST(MemoryFileSystem, BlockingFifoOpenIsCountedNotWaitedFor) {
    MemoryFileSystem files;
    ASSERT_EQ(files.make_fifo("/f"), 0);
    EXPECT_EQ(files.open("/f", O_WRONLY, 0), -1);
    EXPECT_EQ(errno, EINTR);
    EXPECT_EQ(files.waiting_opens(), 1);
    EXPECT_EQ(files.open_descriptors(), 0U);
}

TEST(MemoryFileSystem, SceneAsSeenFromOutside) {
    MemoryFileSystem files;
    ASSERT_EQ(files.make_directory("/data"), 0);
    // The scene helpers return the error number itself, unlike the system calls, which return -1
    // and set errno.
    EXPECT_EQ(files.make_directory("/data"), EEXIST);
    EXPECT_EQ(files.make_directory("/gone/data"), ENOENT);
    // The target does not exist; a link may dangle, as on a real disk.
    ASSERT_EQ(files.make_symlink("/elsewhere", "/data/l"), 0);
    ASSERT_EQ(files.make_fifo("/data/f"), 0);
    const int fd = files.open("/data/a", kCreate, 0644);
    ASSERT_EQ(files.write(fd, "bytes", 5), 5);
    ASSERT_EQ(files.close(fd), 0);

    // Names come sorted, not in the order of creation, which was l, f, a.
    EXPECT_EQ(files.entries("/data"), (std::vector<std::string>{"a", "f", "l"}));
    // kind looks at the link itself, whereas content below finds no bytes to give for it.
    EXPECT_EQ(files.kind("/data/l"), MemoryFileSystem::Kind::kSymlink);
    EXPECT_EQ(files.kind("/data/f"), MemoryFileSystem::Kind::kFifo);
    EXPECT_EQ(files.content("/data/a"), "bytes");
    EXPECT_EQ(files.content("/data/l"), std::nullopt);
    files.remove_tree("/data");
    EXPECT_EQ(files.kind("/data"), MemoryFileSystem::Kind::kNone);
    // Asking for the entries of a directory that is gone gives an empty list.
    EXPECT_TRUE(files.entries("/data").empty());
}

}  // namespace
}  // namespace sorvanta::test
