// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/scripted_port.h"

#include <algorithm>
#include <cerrno>

namespace sorvanta::test {

// Plays a port from memory: arrive() appends bytes to a buffer while the port is open, and read()
// takes them from the front. Opening, closing, counting, discarding and reading are logged before
// anything else happens, so a failed open or a read on a closed port still leaves its entry.
PortError ScriptedPort::open(const PortConfig& with) {
    log.push_back("open");
    open_ = false;
    buffer_.clear();
    config = with;
    if (open_failure != 0) {
        return PortError{open_failure};
    }
    open_ = true;
    ++opens;
    if (on_open) {
        on_open();
    }
    return {};
}

void ScriptedPort::close() {
    log.push_back("close");
    open_ = false;
    buffer_.clear();
}

std::size_t ScriptedPort::waiting() {
    log.push_back("count");
    return open_ ? buffer_.size() : 0;
}

void ScriptedPort::discard() {
    log.push_back("discard");
    buffer_.clear();
}

Received ScriptedPort::read(std::size_t most) {
    log.push_back("input");
    if (!open_) {
        return {};
    }
    // Zero means no limit. With 5 bytes held, read(3) takes 3 and leaves 2, and read(0) takes all
    // 5.
    const std::size_t n = most == 0 ? buffer_.size() : std::min(buffer_.size(), most);
    Received chunk{buffer_.substr(0, n), {}};
    buffer_.erase(0, n);
    return chunk;
}

PortError ScriptedPort::write(std::string_view) {
    return PortError{open_ ? 0 : EBADF};
}

void ScriptedPort::arrive(std::string_view bytes) {
    if (open_) {
        buffer_ += bytes;
    }
}

}  // namespace sorvanta::test
