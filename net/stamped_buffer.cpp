// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/stamped_buffer.h"

#include <algorithm>

namespace sorvanta {

void StampedBuffer::append(std::string_view bytes, const LocalTime& arrived) {
    if (bytes.empty()) {
        return;
    }
    // What was taken is dropped once it is the larger part, so appending stays amortised
    // constant and the buffer holds little more than what waits.
    if (head_ > 0 && head_ >= bytes_.size() / 2) {
        bytes_.erase(0, head_);
        head_ = 0;
    }
    bytes_.append(bytes);
    const std::uint64_t end = taken_ + size();
    // Chunks taken within the same millisecond share their stamp: one entry does for them.
    if (!chunks_.empty() && chunks_.back().arrived == arrived) {
        chunks_.back().end = end;
    } else {
        chunks_.push_back(Chunk{end, arrived});
    }
}

Received StampedBuffer::take(std::size_t most) {
    Received received;
    const std::size_t n = most == 0 ? size() : std::min(most, size());
    if (n == 0) {
        return received;
    }
    received.arrived = chunks_.front().arrived;
    received.bytes.assign(bytes_, head_, n);
    head_ += n;
    taken_ += n;
    while (!chunks_.empty() && chunks_.front().end <= taken_) {
        chunks_.pop_front();
    }
    if (head_ == bytes_.size()) {
        bytes_.clear();
        head_ = 0;
    }
    return received;
}

void StampedBuffer::clear() {
    taken_ += size();
    bytes_.clear();
    head_ = 0;
    chunks_.clear();
}

}  // namespace sorvanta
