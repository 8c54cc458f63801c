// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/scripted_port.h"

#include <algorithm>
#include <cerrno>

namespace sorvanta::test {

int ScriptedPort::CommPort(std::int16_t port) {
    if (open_) {
        return EBUSY;
    }
    port_ = port;
    return 0;
}

int ScriptedPort::LineSettings(std::string_view text) {
    settings = text;
    return 0;
}

int ScriptedPort::InputLen(int count) {
    if (count < 0) {
        return EINVAL;
    }
    input_len_ = count;
    return 0;
}

int ScriptedPort::PortOpen(bool open) {
    log.push_back(open ? "open" : "close");
    if (open == open_) {
        return open ? EBUSY : 0;
    }
    if (open && open_failure != 0) {
        return open_failure;
    }
    open_ = open;
    if (open) {
        ++opens;
        if (on_open) {
            on_open();
        }
    } else {
        buffer_.clear();
    }
    return 0;
}

int ScriptedPort::InBufferCount() {
    log.push_back("count");
    return open_ ? static_cast<int>(buffer_.size()) : 0;
}

int ScriptedPort::InBufferCount(int count) {
    log.push_back("discard");
    if (count != 0) {
        return EINVAL;
    }
    buffer_.clear();
    return 0;
}

std::string ScriptedPort::Input() {
    log.push_back("input");
    if (!open_) {
        return {};
    }
    const std::size_t n = (input_len_ == 0)
                              ? buffer_.size()
                              : std::min(buffer_.size(), static_cast<std::size_t>(input_len_));
    std::string chunk = buffer_.substr(0, n);
    buffer_.erase(0, n);
    return chunk;
}

int ScriptedPort::Output(std::string_view) {
    return open_ ? 0 : EBADF;
}

void ScriptedPort::arrive(std::string_view bytes) {
    if (open_) {
        buffer_ += bytes;
    }
}

}  // namespace sorvanta::test
