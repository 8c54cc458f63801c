// SPDX-License-Identifier: GPL-3.0-or-later
// The data files on a file system in memory: no system call per input, so the fuzzer runs
// fast, and the disk can fill up and refuse opens as the input says.

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "tests/fuzz/fuzz_disk.h"
#include "tests/support/memory_file_system.h"

namespace {

using sorvanta::FileSystem;
using sorvanta::fuzz::FuzzDisk;
using sorvanta::test::MemoryFileSystem;

// Holds one input's whole world in memory: an empty data directory, and beside it an outside
// directory with a decoy file that planted links can point to. Since the links' targets lie
// outside the data directory, a write that follows a link shows up there.
class MemoryDisk final : public FuzzDisk {
  public:
    MemoryDisk() {
        (void)files_.make_directory(kOutside);
        // The directory has to exist before the file in it is created. Nothing is written, so the
        // decoy starts empty, and it is closed at once so that it does not count among the open
        // descriptors.
        const int decoy = files_.open(kDecoy, O_WRONLY | O_CREAT, 0644);
        (void)files_.close(decoy);
        make_data_dir();
    }

    FileSystem& files() override { return files_; }
    [[nodiscard]] const std::string& data_dir() const override { return data_dir_; }
    // Only the data directory goes; the decoy outside it stays for later checks.
    void remove_data_dir() override { files_.remove_tree(data_dir_); }
    void make_data_dir() override { (void)files_.make_directory(data_dir_); }

    // True only when the file system reports 0, so a refused plant comes back as false.
    bool plant(const std::string& name, Planted kind) override {
        const std::string path = data_dir_ + "/" + name;
        switch (kind) {
            case Planted::kSymlink:
                return files_.make_symlink(kDecoy, path) == 0;
            case Planted::kDanglingSymlink:
                return files_.make_symlink(kNowhere, path) == 0;
            case Planted::kFifo:
                return files_.make_fifo(path) == 0;
            case Planted::kDirectory:
                return files_.make_directory(path) == 0;
        }
        return false;
    }

    // The flag tells an empty file, {true, ""}, from an entry whose content cannot be had, {false,
    // ""}.
    [[nodiscard]] std::map<std::string, Entry> listing() override {
        std::map<std::string, Entry> entries;
        for (const std::string& name : files_.entries(data_dir_)) {
            const auto bytes = files_.content(data_dir_ + "/" + name);
            entries[name] = Entry{bytes.has_value(), bytes.value_or("")};
        }
        return entries;
    }

    [[nodiscard]] std::string decoy_bytes() override { return files_.content(kDecoy).value_or(""); }
    // Nothing in this class creates the target, so finding any kind of entry there means it was
    // made through a planted link.
    [[nodiscard]] bool dangling_target_made() override {
        return files_.kind(kNowhere) != MemoryFileSystem::Kind::kNone;
    }
    [[nodiscard]] std::size_t open_descriptors() override { return files_.open_descriptors(); }
    MemoryFileSystem* memory() override { return &files_; }

  private:
    static constexpr const char* kOutside = "/outside";
    static constexpr const char* kDecoy = "/outside/decoy.txt";
    static constexpr const char* kNowhere = "/outside/nowhere.txt";

    MemoryFileSystem files_;
    std::string data_dir_ = "/data";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A new disk for each input, so no file or open descriptor carries over and a failing input
    // can be replayed alone.
    MemoryDisk disk;
    sorvanta::fuzz::run_record_files(data, size, disk);
    return 0;
}
