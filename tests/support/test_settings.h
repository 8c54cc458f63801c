// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

#include "acquisition/kvtm37_def.h"

namespace sorvanta::test {

// The start values, with data files in `directory` and the header's comment.
[[nodiscard]] inline kvtm37_def settings_in(std::string directory, std::string comment = {}) {
    kvtm37_def settings;
    settings.save_path = std::move(directory);
    settings.file_comment = std::move(comment);
    return settings;
}

}  // namespace sorvanta::test
