// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "core/file_system.h"

// Writing a file whole, the one way the settings file, the state files and the trend's exports
// are written: a reader, or a power cut, finds the old file or the new one, never a part.
namespace sorvanta {

// Hands the next bytes of the file to it; false once a write has failed, after which the rest
// is not asked for.
using WholeFileSink = std::function<bool(std::string_view bytes)>;
// Writes the file's content through the sink it is given.
using WholeFileContent = std::function<void(const WholeFileSink& write)>;

// Puts the content at path whole: written to a new file beside it (opened as a regular file,
// O_EXCL), its mode set, on the disk (fdatasync), closed, renamed into place, and the
// directory's entry on the disk (fsync), each step checked. A symbolic link at path is followed
// to the file it leads to, which is replaced (the link stays). The file replaced keeps its
// mode; a new one gets new_mode less what the umask takes, and its owner may always read and
// write it.
// What stands at the name and is no regular file is not replaced: a directory is EISDIR,
// anything else (a FIFO, a device) not_regular; a file the user may not write is not replaced
// either (EACCES). 0 only when the whole file is on the disk under its name, otherwise the errno
// of the step that failed, and the new file is gone again unless it had already taken the name.
[[nodiscard]] int write_whole_file(FileSystem& files, const std::string& path,
                                   const WholeFileContent& content, int not_regular,
                                   mode_t new_mode = 0666);
[[nodiscard]] int write_whole_file(FileSystem& files, const std::string& path,
                                   std::string_view bytes, int not_regular, mode_t new_mode = 0666);

// Where a write to path goes: the file a symbolic link there leads to, through at most 127
// links; path itself when there is no link, or too many.
[[nodiscard]] std::string write_target(const std::string& path);

}  // namespace sorvanta
