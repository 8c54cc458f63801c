// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "core/local_time.h"
#include "acquisition/record_assembly.h"
#include "core/record_event.h"
#include "session/session_control.h"

namespace sorvanta::test {

// A session whose records the test hands to its views, as a run would, with the settings given.
class ViewSession : public SessionControl {
  public:
    explicit ViewSession(Settings settings) : settings_(std::move(settings)) {}

    bool start() override { return false; }
    bool stop() override { return false; }
    void end() override {}
    [[nodiscard]] bool running() const override { return false; }
    [[nodiscard]] const Settings& settings() const override { return settings_; }
    void set_settings(const Settings& settings) override { settings_ = settings; }
    [[nodiscard]] const std::string& data_file() const override { return data_file_; }
    int send(std::string_view) override { return 0; }

    int add_record_view(RecordView view) override {
        views_.emplace_back(next_, std::move(view));
        return next_++;
    }
    void remove_record_view(int view) override {
        std::erase_if(views_, [view](const auto& entry) { return entry.first == view; });
    }
    [[nodiscard]] std::size_t views() const { return views_.size(); }

    // A record of `line` stamped to the millisecond at `at`, its line ended then too.
    void stamped(const LocalTime& at, std::string_view line) {
        const std::string stamp = format_stamp(at, true);
        const std::string text = stamp + "," + std::string(line);
        hand_over(RecordEvent{text, stamp, at});
    }
    // A record without a stamp whose line ended at `ended`.
    void bare(const LocalTime& ended, std::string_view line) {
        hand_over(RecordEvent{line, {}, ended});
    }

  private:
    void hand_over(const RecordEvent& record) {
        for (const auto& [id, view] : views_) {
            view(record);
        }
    }

    Settings settings_;
    std::string data_file_;
    std::vector<std::pair<int, RecordView>> views_;
    int next_ = 1;
};

}  // namespace sorvanta::test
