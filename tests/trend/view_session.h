// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "acquisition/record_assembly.h"
#include "core/local_time.h"
#include "core/session_events.h"
#include "core/settings.h"
#include "session/session_control.h"

namespace sorvanta::test {

// A session whose records the test tells its listeners, as a run would, with the settings given.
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

    [[nodiscard]] SessionObservers::Subscription subscribe(SessionListener& listener) override {
        return observers_.subscribe(listener);
    }
    // The listeners subscribed now.
    [[nodiscard]] std::size_t views() const { return observers_.count(); }

    // A record of `line` stamped to the millisecond at `at`, its line ended then too.
    void stamped(const LocalTime& at, std::string_view line) {
        const std::string stamp = format_stamp(at, true);
        const std::string text = stamp + "," + std::string(line);
        hand_over(RecordEvent{.text = text, .stamp = stamp, .line_ended = at, .at = at});
    }
    // A record without a stamp whose line ended at `ended`.
    void bare(const LocalTime& ended, std::string_view line) {
        hand_over(RecordEvent{.text = line, .stamp = {}, .line_ended = ended, .at = ended});
    }

  private:
    void hand_over(const RecordEvent& record) {
        observers_.tell(&SessionListener::on_record, record);
    }

    Settings settings_;
    std::string data_file_;
    SessionObservers observers_;
};

}  // namespace sorvanta::test
