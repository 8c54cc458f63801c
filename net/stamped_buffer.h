// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "core/local_time.h"
#include "core/port.h"

namespace sorvanta {

// Received bytes waiting to be taken, each remembered with the time the chunk that brought it
// was taken from the system. A take hands out the bytes in order with the time of its first
// byte, so a record is stamped when its bytes reached the program, however late it is read.
class StampedBuffer {
  public:
    void append(std::string_view bytes, const LocalTime& arrived);
    // At most `most` bytes (all of them for 0); empty with no time when nothing waits.
    [[nodiscard]] Received take(std::size_t most);
    void clear();

    [[nodiscard]] std::size_t size() const { return bytes_.size() - head_; }
    [[nodiscard]] bool empty() const { return size() == 0; }

  private:
    struct Chunk {
        std::uint64_t end = 0;  // position just past the chunk's last byte, counted from the start
        LocalTime arrived;
    };

    std::string bytes_;
    std::size_t head_ = 0;      // first waiting byte in bytes_
    std::uint64_t taken_ = 0;   // bytes handed out since the start
    std::deque<Chunk> chunks_;  // of the waiting bytes, oldest first
};

}  // namespace sorvanta
