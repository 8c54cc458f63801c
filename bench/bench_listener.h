// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/session_events.h"

namespace sorvanta::bench {

// What the benchmarks look at of the session's events: the phase, the records (counted as they
// are told), the last record and the failures.
class BenchListener final : public SessionListener {
  public:
    void on_phase(SessionPhase phase) override { phase_ = phase; }
    void on_record(const RecordEvent& record) override {
        ++records_;
        last_record_.assign(record.text);
    }
    void on_failure(const Message& message) override { messages_.push_back(message.text); }

    [[nodiscard]] SessionPhase phase() const { return phase_; }
    [[nodiscard]] std::uint64_t records() const { return records_; }
    [[nodiscard]] const std::string& last_record() const { return last_record_; }
    [[nodiscard]] const std::vector<std::string>& messages() const { return messages_; }

  private:
    SessionPhase phase_ = SessionPhase::kIdle;
    std::uint64_t records_ = 0;
    std::string last_record_;
    std::vector<std::string> messages_;
};

}  // namespace sorvanta::bench
