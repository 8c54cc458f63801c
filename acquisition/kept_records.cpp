// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/kept_records.h"

#include <algorithm>
#include <utility>

namespace sorvanta {

namespace {
// What the allocator adds to every block it hands out: its header and the rounding up.
constexpr std::size_t kHeapBlockOverhead = 16;
// The text a string holds inside itself, without a block of its own.
const std::size_t kTextInsideString = std::string().capacity();
}  // namespace

// The queue holds its records in blocks of 512 bytes (as many whole records as fit), each block
// one heap block of its own: a record's share is that block over the records it holds.
struct KeptRecords::Share {
    static constexpr std::size_t kQueueBlock = 512;
    static constexpr std::size_t kPerBlock =
        sizeof(Kept) < kQueueBlock ? kQueueBlock / sizeof(Kept) : 1;
    static constexpr std::size_t kBytes =
        (std::max(kQueueBlock, sizeof(Kept)) + kHeapBlockOverhead + kPerBlock - 1) / kPerBlock;
};

KeptRecords::KeptRecords(std::size_t limit_bytes) : limit_bytes_(limit_bytes) {}

std::size_t KeptRecords::memory_of(const std::string& record) {
    std::size_t memory = Share::kBytes;
    if (record.capacity() > kTextInsideString) {
        memory += record.capacity() + 1 + kHeapBlockOverhead;
    }
    return memory;
}

bool KeptRecords::keep(std::string record, const LocalTime& ended) {
    record.shrink_to_fit();
    memory_ += memory_of(record);
    records_.push_back(Kept{std::move(record), ended});
    bool first_drop = false;
    // The newest record always stays, even one larger than the limit on its own.
    while (memory_ > limit_bytes_ && records_.size() > 1) {
        drop_oldest();
        ++dropped_;
        if (!dropping_reported_) {
            dropping_reported_ = true;
            first_drop = true;
        }
    }
    return first_drop;
}

void KeptRecords::drop_oldest() {
    memory_ -= memory_of(records_.front().text);
    records_.pop_front();
}

int KeptRecords::write_to(DataChannel& channel,
                          const std::function<bool(const LocalTime& ended)>& belongs) {
    while (!records_.empty() && belongs(records_.front().ended)) {
        if (const int failure = channel.write_line(records_.front().text); failure != 0) {
            return failure;
        }
        drop_oldest();
    }
    if (!records_.empty()) {
        return 0;  // the rest belong to other files
    }
    // Gives the deque's blocks back too: a long spell of failures may have grown it a lot.
    std::deque<Kept>().swap(records_);
    dropping_reported_ = false;
    return 0;
}

void KeptRecords::for_each(const std::function<void(std::string_view record)>& visit) const {
    for (const Kept& record : records_) {
        visit(record.text);
    }
}

}  // namespace sorvanta
