// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_system.h"

namespace sorvanta::test {

// A file system held in memory that answers the data files' system calls as Linux does in the
// cases they meet, so the fuzzer can make a fresh one for every input: regular files;
// directories, missing or removed with everything in them; symbolic links, followed or
// refused with ELOOP under O_NOFOLLOW; FIFOs, which refuse a non-blocking writer without a
// reader (ENXIO); a disk that fills up (a write that does not fit gets out in part, the next
// fails with ENOSPC, and room comes back when files shrink or go); and opens that fail on
// demand. Plain C++, no Qt: the fuzz build compiles it on its own.
//
// Not modelled: permissions (refuse_open stands in for them), hard links, name lengths, and
// any process but this one (a FIFO's reader is a descriptor of this file system). Relative
// paths are taken from "/".
class MemoryFileSystem final : public FileSystem {
  public:
    enum class Kind { kNone, kRegular, kDirectory, kSymlink, kFifo };

    MemoryFileSystem();  // an empty root directory
    ~MemoryFileSystem() override;
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    // Setting the scene. Each returns 0 or the errno that mkdir(2), symlink(2) or mkfifo(3)
    // would give; none of them is refused by refuse_open or the capacity.
    int make_directory(const std::string& path);
    int make_symlink(const std::string& target, const std::string& path);
    int make_fifo(const std::string& path);
    // Removes whatever stands at path, with everything under it, as `rm -rf` does. A file
    // still open stays usable through its descriptor; its bytes are freed at its last close.
    void remove_tree(const std::string& path);

    // Looking at it; a link at the end of path is not followed.
    [[nodiscard]] Kind kind(const std::string& path) const;
    // A regular file's bytes.
    [[nodiscard]] std::optional<std::string> content(const std::string& path) const;
    // The names in a directory, in order; empty when there is none.
    [[nodiscard]] std::vector<std::string> entries(const std::string& directory) const;

    // The disk holds at most this many bytes of file content; std::nullopt: no limit.
    void set_capacity(std::optional<std::size_t> bytes) { capacity_ = bytes; }
    [[nodiscard]] std::size_t used_bytes() const { return used_; }

    // An open for which this answers non-zero fails with that errno before anything is looked
    // at. It is given the path and the open flags.
    std::function<int(const std::string& path, int flags)> refuse_open;

    [[nodiscard]] std::size_t open_descriptors() const;
    // Opens of a FIFO without O_NONBLOCK. Linux would wait there for the other end, for good
    // when nobody comes; here they fail with EINTR, as if a signal had cut the wait, and are
    // counted, so a caller that can hang is found out.
    [[nodiscard]] int waiting_opens() const { return waiting_opens_; }

    int open(const char* path, int flags, mode_t mode) override;
    ssize_t write(int fd, const void* data, std::size_t size) override;
    ssize_t pread(int fd, void* data, std::size_t size, off_t offset) override;
    int fstat(int fd, struct stat* info) override;
    int ftruncate(int fd, off_t length) override;
    int close(int fd) override;
    int unlink(const char* path) override;
    // Nothing is ever lost from memory: a sync has nothing to do beyond its descriptor's check.
    int fdatasync(int fd) override;
    int fsync(int fd) override;
    // F_GETFL gives the flags of the open, F_SETFL changes O_APPEND and O_NONBLOCK alone, as
    // Linux does; any other command fails with EINVAL.
    int fcntl(int fd, int command, int argument) override;
    // Modes are not modelled: it only checks the descriptor.
    int fchmod(int fd, mode_t mode) override;
    // Of a file, link or FIFO, over what stands at `to` unless that is a directory (EISDIR);
    // directories are not renamed here (EPERM).
    int rename(const char* from, const char* to) override;

  private:
    struct Node;
    using NodePtr = std::shared_ptr<Node>;
    struct Node : std::enable_shared_from_this<Node> {
        Kind kind = Kind::kNone;
        ino_t ino = 0;
        Node* parent = nullptr;  // a directory's, for ".."; only followed from "/" down
        std::string data;        // a file's bytes, or a link's target
        std::map<std::string, NodePtr, std::less<>> children;  // a directory's entries
        bool linked = true;                                    // it has a name in a directory
        int opens = 0;
        int readers = 0;       // descriptors that read a FIFO
        bool counted = false;  // its bytes count in used_
    };
    struct Descriptor {
        NodePtr node;
        int flags;
        std::size_t offset = 0;
    };
    // Where a path leads: the directory that holds its last name and what stands there.
    struct Place {
        int error = 0;
        Node* directory = nullptr;  // null for "/" itself and for "." or ".." at the end
        std::string name;
        NodePtr node;  // null when nothing stands there
        bool trailing_slash = false;
    };

    [[nodiscard]] Place find(std::string_view path, bool follow_last) const;
    NodePtr add(const Place& place, Kind kind);
    Descriptor* descriptor(int fd);
    void resize(Node& node, std::size_t size);
    void unlink_node(const NodePtr& node);
    void release_if_unused(Node& node);

    NodePtr root_;
    std::vector<std::optional<Descriptor>> descriptors_;  // fd kFirstDescriptor + index
    std::optional<std::size_t> capacity_;
    std::size_t used_ = 0;
    ino_t next_ino_ = 2;
    int waiting_opens_ = 0;
};

}  // namespace sorvanta::test
