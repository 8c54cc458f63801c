// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "core/session_events.h"

namespace sorvanta {

// A user name and password for the broker. Never logged and never shown.
struct Credentials {
    std::string username;
    std::string password;
};

struct CredentialsRead {
    std::optional<Credentials> credentials;
    std::optional<Message> failure;  // why the file was refused; then no credentials
};

// Reads a file of two lines, "username=<name>" and "password=<password>" (each value runs to
// the end of its line; blank lines are passed over). The file is refused unless it is a regular
// file owned by this user that no one else may read or write (no group or other permission
// bits), since it holds a password in the clear.
[[nodiscard]] CredentialsRead read_credentials(const std::string& path);

}  // namespace sorvanta
