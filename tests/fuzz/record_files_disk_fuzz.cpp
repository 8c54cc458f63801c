// SPDX-License-Identifier: GPL-3.0-or-later
// The data files in a real temporary directory, through the real system calls: slow (a
// directory made and removed per input), so it is run for a few inputs only, beside the
// in-memory target that does the bulk.

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

#include "tests/fuzz/fuzz_disk.h"

namespace {

namespace fs = std::filesystem;
using sorvanta::FileSystem;
using sorvanta::fuzz::FuzzDisk;

// Lets the fuzz driver work on actual files and runs one input per call. Each input gets its own
// RealDisk, whose base directory holds the data directory and, beside it, a directory with the
// targets of planted links, so a write that follows a link shows up there. Leaked descriptors are
// found by comparing two counts of /proc/self/fd, the first taken when the disk is set up.
std::size_t descriptors_of_this_process() {
    std::size_t count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(fds);
    }
    return count;  // one of them is the listing's own
}

// A file that cannot be opened gives an empty string, as an empty file does.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// memory() keeps the base's null, which makes the driver skip the faults that need the in-memory
// disk.
class RealDisk final : public FuzzDisk {
  public:
    RealDisk() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char base[] = "/tmp/sorvanta-fuzz-XXXXXX";
        if (::mkdtemp(base) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        base_ = base;
        data_dir_ = (base_ / "data").string();
        fs::create_directory(base_ / "outside");
        std::ofstream(base_ / "outside/decoy.txt").close();
        make_data_dir();
        // Taken last, so that descriptors the process already holds appear in both counts and
        // cancel out, as does the one used for listing.
        descriptors_before_ = descriptors_of_this_process();
    }
    ~RealDisk() override {
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }
    RealDisk(const RealDisk&) = delete;
    RealDisk& operator=(const RealDisk&) = delete;

    FileSystem& files() override { return sorvanta::posix_file_system(); }
    [[nodiscard]] const std::string& data_dir() const override { return data_dir_; }
    void remove_data_dir() override {
        std::error_code ignored;
        // A planted link is removed itself and not followed, so the decoy survives; a directory
        // already gone is no error.
        fs::remove_all(data_dir_, ignored);
    }
    // The input may ask for this while the directory exists; mkdir then fails and the contents
    // stay.
    void make_data_dir() override { (void)::mkdir(data_dir_.c_str(), 0755); }

    // Each of these calls fails when the name is taken, even by a dangling link, or when the
    // directory is missing, so their result answers both without a check beforehand.
    bool plant(const std::string& name, Planted kind) override {
        const std::string path = data_dir_ + "/" + name;
        switch (kind) {
            case Planted::kSymlink:
                return ::symlink((base_ / "outside/decoy.txt").c_str(), path.c_str()) == 0;
            case Planted::kDanglingSymlink:
                return ::symlink((base_ / "outside/nowhere.txt").c_str(), path.c_str()) == 0;
            case Planted::kFifo:
                return ::mkfifo(path.c_str(), 0644) == 0;
            case Planted::kDirectory:
                return ::mkdir(path.c_str(), 0755) == 0;
        }
        return false;
    }

    [[nodiscard]] std::map<std::string, Entry> listing() override {
        std::map<std::string, Entry> entries;
        std::error_code error;
        // With the error argument a missing directory gives an empty listing instead of an
        // exception.
        for (const auto& file : fs::directory_iterator(data_dir_, error)) {
            // The status is that of the entry itself, so a link to the decoy is not regular. Only
            // regular files are read, as opening a FIFO with no writer would block.
            const bool regular = fs::is_regular_file(file.symlink_status());
            entries[file.path().filename().string()] =
                Entry{regular, regular ? read_all(file.path()) : std::string()};
        }
        return entries;
    }

    [[nodiscard]] std::string decoy_bytes() override {
        return read_all(base_ / "outside/decoy.txt");
    }
    [[nodiscard]] bool dangling_target_made() override {
        std::error_code error;
        // Looks at the name without following it, so even a link made there counts.
        return fs::exists(fs::symlink_status(base_ / "outside/nowhere.txt", error));
    }
    [[nodiscard]] std::size_t open_descriptors() override {
        const std::size_t now = descriptors_of_this_process();
        // The counts are unsigned: 5 now against 6 before would wrap to a huge number, so it gives
        // 0.
        return now > descriptors_before_ ? now - descriptors_before_ : 0;
    }

  private:
    fs::path base_;
    std::string data_dir_;
    std::size_t descriptors_before_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RealDisk disk;
    sorvanta::fuzz::run_record_files(data, size, disk);
    return 0;
}
