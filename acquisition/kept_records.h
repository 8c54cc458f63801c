// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "acquisition/data_channel.h"
#include "core/local_time.h"

namespace sorvanta {

// Records that could not be written to their data file (the file would not open, or the write
// failed), in the order they arrived, each with the moment its line ended, which names its
// file; waiting for their files to open. Bounded by the memory they take: past the limit the
// oldest are dropped.
class KeptRecords {
  public:
    static constexpr std::size_t kDefaultLimitBytes = std::size_t{64} << 20;  // 64 MiB

    explicit KeptRecords(std::size_t limit_bytes = kDefaultLimitBytes);

    // The memory one kept record takes: its share of the queue's blocks, and the heap block of a
    // text too long to live in the string itself (an empty record takes its share too).
    [[nodiscard]] static std::size_t memory_of(const std::string& record);

    // Keeps a record whose line ended at `ended` behind the others. Returns true when this made
    // the first drop since the queue was last empty, so the user is told once per spell of
    // failures, not per record.
    [[nodiscard]] bool keep(std::string record, const LocalTime& ended);

    // When the oldest kept record's line ended. Only while some are kept.
    [[nodiscard]] const LocalTime& oldest_ended() const { return records_.front().ended; }

    // Writes the kept records, oldest first, each as one line on the open channel, as long as
    // `belongs` says yes to the moment its line ended. A record leaves the queue as soon as it
    // is written, so none is ever written twice; at the first failure the rest stay and that
    // failure is returned (0 when all that belong went out).
    int write_to(DataChannel& channel, const std::function<bool(const LocalTime& ended)>& belongs);

    // Hands each kept record to `visit`, oldest first; they stay kept.
    void for_each(const std::function<void(std::string_view record)>& visit) const;

    [[nodiscard]] bool empty() const { return records_.empty(); }
    [[nodiscard]] std::size_t size() const { return records_.size(); }
    // The memory the kept records take, as memory_of counts it.
    [[nodiscard]] std::size_t memory() const { return memory_; }
    [[nodiscard]] std::size_t dropped() const { return dropped_; }
    [[nodiscard]] std::size_t limit_bytes() const { return limit_bytes_; }

  private:
    struct Kept {
        std::string text;
        LocalTime ended;
    };
    struct Share;
    void drop_oldest();

    std::size_t limit_bytes_;
    std::deque<Kept> records_;
    std::size_t memory_ = 0;
    std::size_t dropped_ = 0;         // since the program started
    bool dropping_reported_ = false;  // since the queue was last empty
};

}  // namespace sorvanta
