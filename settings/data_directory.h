// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

namespace sorvanta {

// Whether the running user may make files in a directory.
using WritableCheck = std::function<bool(const std::string& dir)>;

// The real check, as the running user (root passes it everywhere).
[[nodiscard]] bool may_write_in(const std::string& dir);

// The data directory at start: the program's own directory when the user may write there (a
// build tree, a copied folder), otherwise the folder Sorvanta in the user's documents directory,
// made here with any missing parents so that the first record finds it. An installed copy sits
// in a system directory, where an ordinary user's records would all fail. With no documents
// directory to go to, the program's own directory stays. A folder that cannot be made is still
// the answer: the first record then reports why.
[[nodiscard]] std::string prepare_data_directory(const std::string& program_dir,
                                                 const std::string& documents_dir,
                                                 const WritableCheck& writable);

// The same for this process: its executable's directory and the documents location the desktop
// gives the user.
[[nodiscard]] std::string program_data_directory();

}  // namespace sorvanta
