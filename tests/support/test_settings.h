// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

#include "core/settings.h"

namespace sorvanta::test {

// The start values, with data files in `directory` and the header's comment.
[[nodiscard]] inline Settings settings_in(std::string directory, std::string comment = {}) {
    Settings settings;
    settings.data_directory = std::move(directory);
    settings.comment = std::move(comment);
    return settings;
}

}  // namespace sorvanta::test
