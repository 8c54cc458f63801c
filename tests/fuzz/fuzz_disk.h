// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/file_system.h"

namespace sorvanta::test {
class MemoryFileSystem;
}

namespace sorvanta::fuzz {

// Where one fuzz input keeps its data directory: in memory (fast, and a disk that can fill up
// or refuse opens) or in a real temporary directory (the real system calls).
class FuzzDisk {
  public:
    // Something named like a data file that is no regular file.
    enum class Planted { kSymlink, kDanglingSymlink, kFifo, kDirectory };

    // What stands in the data directory: a regular file's bytes, or that it is something else.
    struct Entry {
        bool regular = false;
        std::string bytes;
    };

    virtual ~FuzzDisk() = default;

    virtual FileSystem& files() = 0;
    [[nodiscard]] virtual const std::string& data_dir() const = 0;

    // The data directory goes with everything in it, or comes back empty.
    virtual void remove_data_dir() = 0;
    virtual void make_data_dir() = 0;
    // Puts `kind` at data_dir/name when nothing stands there; false when something does or the
    // directory is gone. A link leads out of the data directory: to decoy(), a regular file
    // that must stay empty, or to a name where nothing may ever be made.
    virtual bool plant(const std::string& name, Planted kind) = 0;

    [[nodiscard]] virtual std::map<std::string, Entry> listing() = 0;
    // The decoy's bytes, and whether anything was made where the dangling links lead.
    [[nodiscard]] virtual std::string decoy_bytes() = 0;
    [[nodiscard]] virtual bool dangling_target_made() = 0;
    // Descriptors of this disk still open.
    [[nodiscard]] virtual std::size_t open_descriptors() = 0;

    // The in-memory file system, for the faults only it can make; null for a real disk.
    virtual test::MemoryFileSystem* memory() { return nullptr; }
};

// Drives one fuzz input through record assembly and the data files on `disk`, checking both
// against a model of what they must do; aborts with a message when they do not. The input's
// first bytes choose the faults (see the driver), the rest is what the line sends and when.
void run_record_files(const std::uint8_t* data, std::size_t size, FuzzDisk& disk);

}  // namespace sorvanta::fuzz
