// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "acquisition/sync_worker.h"
#include "core/file_system.h"
#include "core/local_time.h"

namespace sorvanta {

// The single data channel: at most one data file open at a time. Every operation returns 0 or
// the failure number (errno). Opening while a file is open fails with EBUSY and leaves the
// open one as it is. A data file is a regular file, whichever way it is opened: a symbolic link
// fails with ELOOP, a directory with EISDIR, a FIFO or a device with ENXIO, and no opening ever
// waits. A file that took records is handed, when the channel closes or keeps it open, to the sync
// worker, when there is one, which puts them on the disk through the channel's own descriptor.
//
// Between the acquisition loop's passes the data file of the day (or hour) stays open
// (keep_open()), so a pass costs one write and one fstat instead of an opening and a closing.
// Before each pass the file kept is checked: still the file the channel wrote, still linked,
// regular and as long as the channel left it, and at least once a second still the file its path
// leads to; otherwise it is closed and the path opened afresh.
class DataChannel {
  public:
    explicit DataChannel(FileSystem& files = posix_file_system(), SyncWorker* sync = nullptr);
    ~DataChannel();
    DataChannel(const DataChannel&) = delete;
    DataChannel& operator=(const DataChannel&) = delete;

    int open_for_reading(const std::string& path);
    // Creates the file when it is missing. An existing file is never emptied.
    int open_for_writing(const std::string& path);
    // Creates the file when it is missing; every write goes to its end.
    int open_for_append(const std::string& path);

    // Opens for appending the file the channel last noted whole (note_whole()), when `path`
    // still leads to that very file (the same device and inode), still regular and as long as
    // the channel left it: a record can go straight to its end. A file kept open (keep_open())
    // is taken again as it is after the same checks through its descriptor, with its path
    // looked at once for each second of `now`, the moment of the records it is to take.
    // Otherwise the channel forgets it and stays closed.
    [[nodiscard]] bool reopen_whole(const std::string& path, const LocalTime& now);
    // The pass is over, the file stays open for the next: a file noted whole is kept (its
    // records are handed to the sync worker now), any other is closed.
    void keep_open();
    // A file is kept open between passes.
    [[nodiscard]] bool keeps_open() const { return kept_; }
    // The open file's last line is ended, as it should be before a record: until a write or an
    // opening fails, reopen_whole() may take it.
    void note_whole();
    // The open file was made by this opening: its directory is synced with it.
    void note_made() { made_ = true; }

    // Length in bytes of the open file.
    int length(std::int64_t& bytes);

    // Up to `count` of the open file's last bytes (fewer when the file is shorter).
    int tail(std::size_t count, std::string& bytes);

    // Writes text followed by CR LF in one write. A write that fails part-way is cut back, so
    // the file never holds half a line.
    int write_line(std::string_view text);
    // Writes bytes as they stand, in one write, cut back in the same way.
    int write_bytes(std::string_view bytes);

    // Closes the file, kept open or not. Closing a closed channel does nothing.
    int close();

    // Removes a file; the channel must not hold it open.
    int remove(const std::string& path);

    [[nodiscard]] bool is_open() const { return fd_ >= 0; }

    // The sync worker's, when there is one: a run ends (sync now), the program ends (sync now,
    // wait for it and end the worker's thread).
    void sync_now();
    void finish_syncing();

  private:
    int open_with(const std::string& path, int flags);
    void forget_whole() { whole_path_.clear(); }
    // The file kept open is the one noted whole, as the channel left it, and (once a second)
    // the one at its path.
    [[nodiscard]] bool kept_file_whole(const LocalTime& now);
    [[nodiscard]] bool path_leads_to_open_file();
    // Hands the records written since the last time to the sync worker, with the descriptor.
    void tell_sync_worker();

    FileSystem& files_;
    SyncWorker* sync_;
    int fd_ = -1;
    // The open file: its name, which file it is, and its length with what was written since.
    std::string path_;
    FileId id_;
    off_t size_ = 0;
    bool took_records_ = false;  // a write to the open file got out, not told to the worker yet
    bool made_ = false;
    bool kept_ = false;  // open between passes, not in use
    // The open file's descriptor as shared with the sync worker, once it has been told of it.
    SyncWorker::SharedDescriptor shared_;
    // The second of the records' moment at which the path was last found to lead to the file.
    std::optional<LocalTime> path_checked_at_;
    std::string line_;  // reused for every record, so writing one allocates nothing
    // The file last noted whole, and written to since without a failure.
    std::string whole_path_;
    FileId whole_id_;
    off_t whole_size_ = 0;
};

}  // namespace sorvanta
