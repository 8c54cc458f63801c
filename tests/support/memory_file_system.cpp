// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/memory_file_system.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sorvanta::test {

namespace {

// Descriptors 0-2 are a process's standard streams: ours start after them.
constexpr int kFirstDescriptor = 3;
// Links followed on one path before Linux gives up with ELOOP.
constexpr int kMaxLinks = 40;

// Sets errno and gives the -1 of a failed system call, so a caller can return both in one step.
// The scene-setting methods return the error number itself instead and leave errno alone.
int fail(int error) {
    errno = error;
    return -1;
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() : root_(std::make_shared<Node>()) {
    root_->kind = Kind::kDirectory;
    root_->ino = next_ino_++;
    // A raw pointer, since a shared one from the root to itself would keep it alive for good.
    root_->parent = root_.get();  // "/.." is "/"
}

MemoryFileSystem::~MemoryFileSystem() = default;

// Walks the path name by name from the root. Three outcomes matter to callers: an error; a
// directory and name with a null node, meaning the name is free and add() may fill it; or a node
// that exists. The directory stays null when the path names no entry, as with "/" or "a/..", so it
// must be checked before an entry is added or erased.
MemoryFileSystem::Place MemoryFileSystem::find(std::string_view path, bool follow_last) const {
    Place place;
    if (path.empty()) {
        place.error = ENOENT;
        return place;
    }
    place.trailing_slash = path.back() == '/';
    // What is left to walk. A link met on the way is replaced by its target, which is the only
    // time a path is copied.
    std::string spliced;
    std::string_view rest = path;
    Node* here = root_.get();
    int links = 0;
    while (true) {
        const std::size_t from = rest.find_first_not_of('/');
        if (from == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(from);
        const std::size_t end = std::min(rest.find('/'), rest.size());
        const std::string_view name = rest.substr(0, end);
        rest.remove_prefix(end);
        // Slashes alone after a name do not make another one: in "a/b//", "b" is the last.
        const bool last = rest.find_first_not_of('/') == std::string_view::npos;
        if (name == "." || name == "..") {
            if (name == "..") {
                // `here` is a directory at every step, because the walk moves into a child only
                // after checking its kind; so its parent is set, and at the root it is the root
                // again.
                here = here->parent;
            }
            continue;
        }
        const auto child = here->children.find(name);
        const NodePtr* node = child == here->children.end() ? nullptr : &child->second;
        // A trailing slash asks for a directory, so a link there is followed too.
        if (node != nullptr && (*node)->kind == Kind::kSymlink &&
            (!last || follow_last || place.trailing_slash)) {
            // Counted over the whole path, so links that point at each other end here too: the
            // 40th is still followed, the 41st fails.
            if (++links > kMaxLinks) {
                place.error = ELOOP;
                return place;
            }
            const std::string& target = (*node)->data;
            if (target.empty()) {
                place.error = ENOENT;
                return place;
            }
            // An absolute target starts over at the root; a relative one goes on from the
            // directory that holds the link.
            if (target.front() == '/') {
                here = root_.get();
            }
            // With "a" a link to "x/y", the path "/a/b" leaves "/b" to walk and becomes "x/y/b".
            // The new string is built apart because `rest` may be a view into `spliced`, which the
            // move then overwrites.
            std::string next = target;
            next += rest;
            spliced = std::move(next);
            rest = spliced;
            continue;
        }
        if (last) {
            place.directory = here;
            place.name = name;
            if (node != nullptr) {
                place.node = *node;
                if (place.trailing_slash && place.node->kind != Kind::kDirectory) {
                    place.error = ENOTDIR;
                }
            }
            // A missing last name is no error here: each caller decides whether that means ENOENT
            // or a place to create something.
            return place;
        }
        if (node == nullptr) {
            place.error = ENOENT;
            return place;
        }
        if ((*node)->kind != Kind::kDirectory) {
            place.error = ENOTDIR;
            return place;
        }
        here = node->get();
    }
    // "/", or a path that ends in "." or "..": the directory itself, not a name in another.
    place.node = here->shared_from_this();
    return place;
}

// Needs a place with a directory and a free name. Only a regular file is marked as counted, so
// link targets take no room on the disk.
MemoryFileSystem::NodePtr MemoryFileSystem::add(const Place& place, Kind kind) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->ino = next_ino_++;
    node->counted = kind == Kind::kRegular;
    node->parent = place.directory;
    place.directory->children[place.name] = node;
    return node;
}

int MemoryFileSystem::make_directory(const std::string& path) {
    const Place place = find(path, false);
    if (place.error != 0) {
        return place.error;
    }
    // A link at the end counts as existing, even when its target is missing, because the lookup
    // did not follow it.
    if (place.node || place.directory == nullptr) {
        return EEXIST;
    }
    add(place, Kind::kDirectory);
    return 0;
}

int MemoryFileSystem::make_symlink(const std::string& target, const std::string& path) {
    const Place place = find(path, false);
    if (place.error != 0) {
        return place.error;
    }
    if (place.node || place.directory == nullptr) {
        return EEXIST;
    }
    // A trailing slash asks for a directory, which a link made here is not; make_directory()
    // accepts one.
    if (place.trailing_slash) {
        return ENOENT;
    }
    add(place, Kind::kSymlink)->data = target;
    return 0;
}

int MemoryFileSystem::make_fifo(const std::string& path) {
    const Place place = find(path, false);
    if (place.error != 0) {
        return place.error;
    }
    if (place.node || place.directory == nullptr) {
        return EEXIST;
    }
    if (place.trailing_slash) {
        return ENOENT;
    }
    add(place, Kind::kFifo);
    return 0;
}

// Does nothing when the path leads nowhere. The root has no entry in another directory, so it
// cannot be removed.
void MemoryFileSystem::remove_tree(const std::string& path) {
    const Place place = find(path, false);
    if (place.error != 0 || !place.node || place.directory == nullptr) {
        return;
    }
    const NodePtr node = place.node;
    place.directory->children.erase(place.name);
    unlink_node(node);
}

// Works down the tree before dropping the entries, so that each file gives its bytes back to used_
// while its node is still there. A node that a descriptor holds lives on without a name, and
// close() releases its bytes.
void MemoryFileSystem::unlink_node(const NodePtr& node) {
    node->linked = false;
    for (const auto& [name, child] : node->children) {
        unlink_node(child);
    }
    node->children.clear();
    release_if_unused(*node);
}

// Called from both ends, when the name goes and when a descriptor closes; whichever comes last
// frees the bytes. Clearing `counted` makes sure they are subtracted once.
void MemoryFileSystem::release_if_unused(Node& node) {
    if (node.counted && !node.linked && node.opens == 0) {
        used_ -= node.data.size();
        node.counted = false;
        node.data.clear();
    }
}

// Keeps used_ in step with the data, so a counted file's length must change through here: with 10
// bytes used, growing a file from 4 to 7 gives 13. New bytes are zero. The capacity is not
// checked; write() does that before it calls.
void MemoryFileSystem::resize(Node& node, std::size_t size) {
    if (node.counted) {
        used_ = used_ - node.data.size() + size;
    }
    node.data.resize(size, '\0');
}

MemoryFileSystem::Kind MemoryFileSystem::kind(const std::string& path) const {
    const Place place = find(path, false);
    // Kind::kNone stands both for a name that is free and for a path that cannot be walked.
    return place.error == 0 && place.node ? place.node->kind : Kind::kNone;
}

std::optional<std::string> MemoryFileSystem::content(const std::string& path) const {
    const Place place = find(path, false);
    if (place.error != 0 || !place.node || place.node->kind != Kind::kRegular) {
        return std::nullopt;
    }
    return place.node->data;
}

std::vector<std::string> MemoryFileSystem::entries(const std::string& directory) const {
    std::vector<std::string> names;
    // Unlike kind() and content(), this follows a link at the end, so a link to a directory lists
    // that directory.
    const Place place = find(directory, true);
    if (place.error == 0 && place.node && place.node->kind == Kind::kDirectory) {
        for (const auto& [name, child] : place.node->children) {
            names.push_back(name);
        }
    }
    return names;
}

// Closed slots stay in the vector for reuse, so its size would count too many.
std::size_t MemoryFileSystem::open_descriptors() const {
    return static_cast<std::size_t>(
        std::count_if(descriptors_.begin(), descriptors_.end(),
                      [](const std::optional<Descriptor>& d) { return d.has_value(); }));
}

// Turns a descriptor number into its slot, or null when it is out of range or closed; callers
// answer null with EBADF. The pointer holds until the slot is closed or an open() makes the vector
// grow.
MemoryFileSystem::Descriptor* MemoryFileSystem::descriptor(int fd) {
    const long index = static_cast<long>(fd) - kFirstDescriptor;
    if (index < 0 || index >= static_cast<long>(descriptors_.size()) ||
        !descriptors_[static_cast<std::size_t>(index)]) {
        return nullptr;
    }
    return &*descriptors_[static_cast<std::size_t>(index)];
}

int MemoryFileSystem::open(const char* path, int flags, mode_t) {
    if (refuse_open) {
        if (const int error = refuse_open(path, flags); error != 0) {
            return fail(error);
        }
    }
    const int access = flags & O_ACCMODE;
    const bool exclusive = (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0;
    // O_CREAT|O_EXCL never follows a link at the end: the link itself is what exists.
    const Place place = find(path, (flags & O_NOFOLLOW) == 0 && !exclusive);
    if (place.error != 0) {
        return fail(place.error);
    }
    // A missing node without an error means the last name is free, so O_CREAT may make the file
    // there.
    NodePtr node = place.node;
    if (!node) {
        if ((flags & O_CREAT) == 0) {
            return fail(ENOENT);
        }
        if (place.trailing_slash) {
            return fail(EISDIR);
        }
        node = add(place, Kind::kRegular);
    } else {
        if (exclusive) {
            return fail(EEXIST);
        }
        switch (node->kind) {
            case Kind::kSymlink:  // only reached under O_NOFOLLOW
                return fail(ELOOP);
            case Kind::kDirectory:
                if (access != O_RDONLY || (flags & O_CREAT) != 0) {
                    return fail(EISDIR);
                }
                break;
            case Kind::kFifo:
                // The wait is counted whichever end is being opened, even if a reader is already
                // there.
                if ((flags & O_NONBLOCK) == 0) {
                    ++waiting_opens_;
                    return fail(EINTR);
                }
                // O_RDWR passes without a reader, since such a descriptor is itself counted as one
                // below.
                if (access == O_WRONLY && node->readers == 0) {
                    return fail(ENXIO);
                }
                break;
            case Kind::kRegular:
            case Kind::kNone:
                break;
        }
        if ((flags & O_DIRECTORY) != 0 && node->kind != Kind::kDirectory) {
            return fail(ENOTDIR);
        }
        // Truncation comes after the checks that can refuse the open, so a refused open leaves the
        // content as it was.
        if ((flags & O_TRUNC) != 0 && access != O_RDONLY && node->kind == Kind::kRegular) {
            resize(*node, 0);
        }
    }
    // From here the open cannot be refused, so the counts that close() takes back match one
    // descriptor each.
    ++node->opens;
    if (node->kind == Kind::kFifo && access != O_WRONLY) {
        ++node->readers;
    }
    const auto free_slot = std::find_if(descriptors_.begin(), descriptors_.end(),
                                        [](const std::optional<Descriptor>& d) { return !d; });
    // The lowest free number is reused, as POSIX asks: with 3, 4 and 5 open, closing 4 makes the
    // next open return 4. The index is taken before emplace_back(), which may invalidate the
    // iterator.
    const auto index = static_cast<int>(free_slot - descriptors_.begin());
    if (free_slot == descriptors_.end()) {
        descriptors_.emplace_back();
    }
    descriptors_[static_cast<std::size_t>(index)] = Descriptor{node, flags, 0};
    return kFirstDescriptor + index;
}

// Writes at the descriptor's own offset, or at the end under O_APPEND, and moves the offset past
// what was written. The flag is read on each call, so a change through fcntl() counts from the
// next write.
ssize_t MemoryFileSystem::write(int fd, const void* data, std::size_t size) {
    Descriptor* d = descriptor(fd);
    if (d == nullptr || (d->flags & O_ACCMODE) == O_RDONLY) {
        return fail(EBADF);
    }
    Node& node = *d->node;
    if (node.kind != Kind::kRegular) {
        return static_cast<ssize_t>(size);  // into a FIFO: its reader's business
    }
    if (size == 0) {
        return 0;
    }
    const std::size_t at = (d->flags & O_APPEND) != 0 ? node.data.size() : d->offset;
    std::size_t fits = size;
    const std::size_t end = at + size;
    // Overwriting bytes the file already has takes no room, so a full disk still lets it through.
    if (capacity_ && end > node.data.size()) {
        const std::size_t growth = end - node.data.size();
        // used_ can exceed the capacity, after ftruncate() or a lower set_capacity(), and the
        // unsigned subtraction would then wrap round.
        const std::size_t room = *capacity_ > used_ ? *capacity_ - used_ : 0;
        if (growth > room) {
            // With room for 2 bytes, writing 5 at offset 2 of a 4-byte file grows it by 3, which
            // is 1 too many: 4 bytes go out, 2 over old ones and 2 new. A gap before the offset
            // counts as growth too, so `over` may exceed `size`, and then nothing fits.
            const std::size_t over = growth - room;
            fits = size > over ? size - over : 0;
        }
    }
    if (fits == 0) {
        return fail(ENOSPC);
    }
    // Must come before the copy, as resizing may move the buffer. An offset past the end, left by
    // a shrink, gets zeros in the gap.
    if (at + fits > node.data.size()) {
        resize(node, at + fits);
    }
    std::memcpy(node.data.data() + at, data, fits);
    d->offset = at + fits;
    return static_cast<ssize_t>(fits);
}

// Leaves the descriptor's offset alone, so reads do not disturb where the next write lands.
ssize_t MemoryFileSystem::pread(int fd, void* data, std::size_t size, off_t offset) {
    Descriptor* d = descriptor(fd);
    if (d == nullptr || (d->flags & O_ACCMODE) == O_WRONLY) {
        return fail(EBADF);
    }
    const Node& node = *d->node;
    if (node.kind == Kind::kDirectory) {
        return fail(EISDIR);
    }
    if (node.kind == Kind::kFifo) {
        return fail(ESPIPE);
    }
    if (offset < 0) {
        return fail(EINVAL);
    }
    const auto from = static_cast<std::size_t>(offset);
    // At or past the end is end of file, not an error; the test also keeps the subtraction below
    // from wrapping.
    if (from >= node.data.size()) {
        return 0;
    }
    const std::size_t n = std::min(size, node.data.size() - from);
    std::memcpy(data, node.data.data() + from, n);
    return static_cast<ssize_t>(n);
}

int MemoryFileSystem::fstat(int fd, struct stat* info) {
    const Descriptor* d = descriptor(fd);
    if (d == nullptr) {
        return fail(EBADF);
    }
    const Node& node = *d->node;
    *info = {};
    info->st_dev = 1;
    info->st_ino = node.ino;
    info->st_blksize = 4096;
    switch (node.kind) {
        case Kind::kRegular:
        case Kind::kNone:
            info->st_mode = S_IFREG | 0644;
            info->st_size = static_cast<off_t>(node.data.size());
            // A file removed while open reports 0 links, which tells a caller that its descriptor
            // no longer has a name.
            info->st_nlink = node.linked ? 1 : 0;
            break;
        case Kind::kDirectory:
            info->st_mode = S_IFDIR | 0755;
            info->st_size = 4096;
            info->st_nlink = 2;
            break;
        case Kind::kSymlink:  // no descriptor leads to a link, but for completeness
            info->st_mode = S_IFLNK | 0777;
            info->st_size = static_cast<off_t>(node.data.size());
            info->st_nlink = 1;
            break;
        case Kind::kFifo:
            info->st_mode = S_IFIFO | 0644;
            info->st_nlink = node.linked ? 1 : 0;
            break;
    }
    // Blocks of 512 bytes, rounded up: 513 bytes give 2, an empty file 0, a directory 8.
    info->st_blocks = (info->st_size + 511) / 512;
    return 0;
}

int MemoryFileSystem::ftruncate(int fd, off_t length) {
    Descriptor* d = descriptor(fd);
    if (d == nullptr) {
        return fail(EBADF);
    }
    // A descriptor that is open but cannot be written gives EINVAL, where write() gives EBADF. The
    // offset is not moved by a truncation.
    if (length < 0 || (d->flags & O_ACCMODE) == O_RDONLY || d->node->kind != Kind::kRegular) {
        return fail(EINVAL);
    }
    // Growing makes a hole, which takes no room on a real disk either.
    resize(*d->node, static_cast<std::size_t>(length));
    return 0;
}

int MemoryFileSystem::close(int fd) {
    Descriptor* d = descriptor(fd);
    if (d == nullptr) {
        return fail(EBADF);
    }
    // Takes the node out first, so that it outlives the slot's reset and its counts can still be
    // lowered. Only the node is moved from; the flags stay readable for the reader check.
    const NodePtr node = std::move(d->node);
    if (node->kind == Kind::kFifo && (d->flags & O_ACCMODE) != O_WRONLY) {
        --node->readers;
    }
    descriptors_[static_cast<std::size_t>(fd - kFirstDescriptor)].reset();
    --node->opens;
    // Must follow the decrement: the bytes go only once `opens` is 0 and the name is gone.
    release_if_unused(*node);
    return 0;
}

int MemoryFileSystem::unlink(const char* path) {
    const Place place = find(path, false);
    if (place.error != 0) {
        return fail(place.error);
    }
    if (!place.node) {
        return fail(ENOENT);
    }
    // Also covers "/" and paths ending in "." or "..", whose directory is null and would be
    // dereferenced below.
    if (place.node->kind == Kind::kDirectory) {
        return fail(EISDIR);
    }
    const NodePtr node = place.node;
    place.directory->children.erase(place.name);
    unlink_node(node);
    return 0;
}

int MemoryFileSystem::fchmod(int fd, mode_t /*mode*/) {
    return descriptor(fd) == nullptr ? fail(EBADF) : 0;
}

int MemoryFileSystem::rename(const char* from, const char* to) {
    const Place source = find(from, false);
    if (source.error != 0) {
        return fail(source.error);
    }
    if (!source.node || source.directory == nullptr) {
        return fail(ENOENT);
    }
    if (source.node->kind == Kind::kDirectory) {
        return fail(EPERM);
    }
    const Place target = find(to, false);
    if (target.error != 0) {
        return fail(target.error);
    }
    if (target.directory == nullptr) {
        return fail(EISDIR);
    }
    // Both names lead to the same node, so there is nothing to do; going on would put it back and
    // then unlink it as the replaced one.
    if (target.node == source.node) {
        return 0;
    }
    if (target.node && target.node->kind == Kind::kDirectory) {
        return fail(EISDIR);
    }
    const NodePtr moved = source.node;
    const NodePtr replaced = target.node;
    // `moved` keeps the node alive while it has no entry. Its parent is left as it was, because
    // only directories are asked for theirs and those are not renamed.
    source.directory->children.erase(source.name);
    target.directory->children[target.name] = moved;
    if (replaced) {
        // Open descriptors keep the replaced file's content until their last close; otherwise its
        // bytes are freed now.
        unlink_node(replaced);
    }
    return 0;
}

int MemoryFileSystem::fdatasync(int fd) {
    return descriptor(fd) == nullptr ? fail(EBADF) : 0;
}

int MemoryFileSystem::fsync(int fd) {
    return descriptor(fd) == nullptr ? fail(EBADF) : 0;
}

int MemoryFileSystem::fcntl(int fd, int command, int argument) {
    Descriptor* d = descriptor(fd);
    if (d == nullptr) {
        return fail(EBADF);
    }
    // The access mode and the creation flags stay; of the status flags, these two are modelled.
    constexpr int kSettable = O_APPEND | O_NONBLOCK;
    switch (command) {
        case F_GETFL:
            return d->flags &
                   ~(O_CREAT | O_EXCL | O_NOCTTY | O_TRUNC | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
        case F_SETFL:
            // Other bits in the argument are ignored, not refused. An argument of 0 clears
            // O_APPEND and O_NONBLOCK and leaves the access mode as it was.
            d->flags = (d->flags & ~kSettable) | (argument & kSettable);
            return 0;
        default:
            return fail(EINVAL);
    }
}

}  // namespace sorvanta::test
