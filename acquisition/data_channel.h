#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "acquisition/file_system.h"

namespace sorvanta {

// The single data channel: at most one data file open at a time. Every operation returns 0 or
// the failure number (errno). Opening while a file is open fails with EBUSY and leaves the
// open one as it is. A data file is a regular file: a symbolic link fails with ELOOP, a
// directory with EISDIR, a FIFO or a device with ENXIO, and no opening ever waits.
class DataChannel {
  public:
    explicit DataChannel(FileSystem& files = posix_file_system());
    ~DataChannel();
    DataChannel(const DataChannel&) = delete;
    DataChannel& operator=(const DataChannel&) = delete;

    int open_for_reading(const std::string& path);
    // Creates the file when it is missing. An existing file is never emptied.
    int open_for_writing(const std::string& path);
    // Creates the file when it is missing; every write goes to its end.
    int open_for_append(const std::string& path);
    // The same for a file that is there already; a missing one is not made.
    int open_existing_for_append(const std::string& path);

    // Length in bytes of the open file.
    int length(std::int64_t& bytes);

    // Up to `count` of the open file's last bytes (fewer when the file is shorter).
    int tail(std::size_t count, std::string& bytes);

    // Writes text followed by CR LF in one write. A write that fails part-way is cut back, so
    // the file never holds half a line.
    int write_line(std::string_view text);
    // Writes bytes as they stand, in one write, cut back in the same way.
    int write_bytes(std::string_view bytes);

    // Closing a closed channel does nothing.
    int close();

    // Removes a file; the channel must not hold it open.
    int remove(const std::string& path);

    [[nodiscard]] bool is_open() const { return fd_ >= 0; }

    // The file whose last line was found ended when it was opened, and to which every write
    // since has got out whole: a record can go straight to its end. Any failed write, and any
    // other file, makes the next opening look again.
    void note_whole(const std::string& path) { whole_ = path; }
    [[nodiscard]] bool known_whole(const std::string& path) const {
        return !whole_.empty() && path == whole_;
    }

  private:
    enum class Check { kRegularFile, kNone };
    int open_with(const std::string& path, int flags, Check check);

    FileSystem& files_;
    int fd_ = -1;
    std::string line_;  // reused for every record, so writing one allocates nothing
    std::string whole_;
};

}  // namespace sorvanta
