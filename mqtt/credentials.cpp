// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/credentials.h"

#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/regular_file.h"
#include "mqtt/publish_texts.h"

namespace sorvanta {

namespace {

// What the opening tells for anything that is not a regular file (a FIFO, a device).
constexpr int kNotRegular = EINVAL;

// Far more than two lines need; a bigger file is no credentials file.
constexpr std::size_t kMostBytes = std::size_t{64} * 1024;

// Wipes the copy of the file's text once its lines are taken.
struct Wiped {
    std::string text;
    ~Wiped() { ::explicit_bzero(text.data(), text.size()); }
};

}  // namespace

CredentialsRead read_credentials(const std::string& path) {
    // Not O_NOFOLLOW: a link is judged by the file it leads to, which fstat looks at.
    const RegularFile opened =
        open_regular_file(posix_file_system(), path, O_RDONLY | O_NOCTTY, 0, kNotRegular);
    if (opened.error == EISDIR || opened.error == kNotRegular) {
        return {std::nullopt, text::credentials_not_regular(path)};
    }
    if (opened.error != 0) {
        return {std::nullopt, text::credentials_unreadable(path, opened.error)};
    }
    const int fd = opened.fd.get();
    // Its owner too, which the opening does not ask for.
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return {std::nullopt, text::credentials_unreadable(path, errno)};
    }
    if (info.st_uid != ::geteuid()) {
        return {std::nullopt, text::credentials_not_owned(path)};
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return {std::nullopt, text::credentials_open_to_others(path)};
    }

    Wiped file;
    file.text.resize(kMostBytes + 1);
    std::size_t size = 0;
    while (size < file.text.size()) {
        const ssize_t got = ::read(fd, file.text.data() + size, file.text.size() - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return {std::nullopt, text::credentials_unreadable(path, errno)};
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    if (size > kMostBytes) {
        return {std::nullopt, text::credentials_malformed(path, "is too big for two lines")};
    }

    Credentials credentials;
    bool have_user = false;
    bool have_password = false;
    std::string_view rest(file.text.data(), size);
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        if (line.starts_with("username=")) {
            credentials.username = std::string(line.substr(9));
            have_user = true;
        } else if (line.starts_with("password=")) {
            credentials.password = std::string(line.substr(9));
            have_password = true;
        } else {
            // The line itself is not shown: it may be a password.
            return {std::nullopt,
                    text::credentials_malformed(path, "has a line " + std::to_string(number) +
                                                          " that is neither username= nor "
                                                          "password=")};
        }
    }
    if (!have_user || credentials.username.empty()) {
        return {std::nullopt, text::credentials_malformed(path, "has no username= line")};
    }
    if (!have_password) {
        return {std::nullopt, text::credentials_malformed(path, "has no password= line")};
    }
    return {std::move(credentials), std::nullopt};
}

}  // namespace sorvanta
