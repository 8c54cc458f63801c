// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvanta {

// Where publishing stands in a data directory: the data file and the byte offset of the next
// record line. An empty file name stands before the directory's first data file.
struct DataPosition {
    std::string file;  // a data file's name: "20270102.txt", "20270102_13.txt"
    std::uint64_t offset = 0;

    friend bool operator==(const DataPosition&, const DataPosition&) = default;
};

// Whether a name is a data file's: "yyyymmdd.txt" or "yyyymmdd_hh.txt".
[[nodiscard]] bool is_data_file_name(std::string_view name);

// The data files of a directory, in the order of their names (which is the order of their days
// and hours, daily and hourly files alike), regular files only.
[[nodiscard]] std::vector<std::string> data_file_names(const std::string& directory);

// The position after the last ended record line of the directory's last data file: where a
// publisher that starts on a directory begins, so that it publishes the records written from
// then on. Before the first file when the directory has none.
[[nodiscard]] DataPosition end_of_records(const std::string& directory);

// A record line read from a data file.
struct FileRecord {
    std::string_view text;     // without its line end; valid until the next read
    std::uint64_t offset = 0;  // of its first byte
    std::uint64_t next = 0;    // of the byte after its line end
};

// Reads the record lines of a directory's data files one after the other from a position, in
// the order of the files' names, passing over each file's header lines. A line is a record
// once its line end is in the file: an unended last line is waited for, unless a later data
// file has come, in which case nothing will end it any more (a write cut short) and it is read
// as it stands. Reads ahead only a buffer's worth (64 KiB, more for a longer line), so the
// records it has not reached stay on the disk.
class RecordReader {
  public:
    RecordReader(std::string directory, DataPosition from);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // The next record line; empty while there is none (yet).
    [[nodiscard]] std::optional<FileRecord> next();

    // A later data file may have come: the directory is looked at again once the current file
    // has no more ended lines and no later file is known. Without it, only the files seen at
    // the last look are read further.
    void look_again() { look_again_ = true; }
    // Whether the last read found nothing more in the files as they were at the last look:
    // every ended record line of the directory has been read, unless files came since.
    [[nodiscard]] bool at_end() const { return at_end_; }

    [[nodiscard]] const std::string& directory() const { return directory_; }
    // The name of the file being read (the position's file before the first read).
    [[nodiscard]] const std::string& file_name() const { return position_.file; }
    // The full path of that file.
    [[nodiscard]] std::string file_path() const;
    // Where the next record line starts.
    [[nodiscard]] DataPosition position() const;

    // The longest line taken whole; a longer one is read in parts of this size.
    static constexpr std::size_t kMostLine = std::size_t{2} * 1024 * 1024;

  private:
    // Opens the file of the position, or the first one after it; false when there is none.
    bool open_file();
    // The first data file after the one read, as far as the last look saw; empty when none.
    [[nodiscard]] std::string later_file() const;
    // Reads more of the file into the buffer; the bytes read, 0 at its end or on a failure.
    std::size_t fill();
    void close_file();
    [[nodiscard]] FileRecord take(std::size_t length, std::size_t skip);

    std::string directory_;
    DataPosition position_;  // the file read; offset of the next line when no file is open
    int fd_ = -1;
    bool look_again_ = true;
    bool at_end_ = false;
    bool at_top_ = false;             // no record yet in this file: a header line may come
    std::vector<std::string> names_;  // the data files at the last look
    std::vector<char> buffer_;
    std::size_t start_ = 0;            // the next line's first byte in the buffer
    std::size_t end_ = 0;              // the end of what the buffer holds
    std::uint64_t buffer_offset_ = 0;  // the file offset of buffer_[0]
};

}  // namespace sorvanta
