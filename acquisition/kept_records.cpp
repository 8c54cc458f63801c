#include "acquisition/kept_records.h"

#include <utility>

namespace sorvanta {

KeptRecords::KeptRecords(std::size_t limit_bytes) : limit_bytes_(limit_bytes) {}

bool KeptRecords::keep(std::string record) {
    bytes_ += record.size();
    records_.push_back(std::move(record));
    bool first_drop = false;
    // The newest record always stays, even one larger than the limit on its own.
    while (bytes_ > limit_bytes_ && records_.size() > 1) {
        bytes_ -= records_.front().size();
        records_.pop_front();
        ++dropped_;
        if (!dropping_reported_) {
            dropping_reported_ = true;
            first_drop = true;
        }
    }
    return first_drop;
}

int KeptRecords::write_to(DataChannel& channel) {
    while (!records_.empty()) {
        if (const int failure = channel.write_line(records_.front()); failure != 0) {
            return failure;
        }
        bytes_ -= records_.front().size();
        records_.pop_front();
    }
    dropping_reported_ = false;
    return 0;
}

}  // namespace sorvanta
