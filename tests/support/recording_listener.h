// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/local_time.h"
#include "core/session_events.h"

namespace sorvanta::test {

// A session listener that only remembers what it was told, in order. The hooks let a test act
// at that point, inside the telling (a failure as if its box were up, a record as it is shown).
class RecordingListener : public SessionListener {
  public:
    // A record as it was told, its views copied.
    struct Record {
        std::string text;
        std::string stamp;
        LocalTime line_ended;
        LocalTime at;
        RecordFate fate = RecordFate::kWritten;
        std::string data_file;
    };

    void on_phase(SessionPhase phase) override;
    void on_record(const RecordEvent& record) override;
    void on_data_file_made(std::string_view path) override;
    void on_port_event(const PortEvent& event) override;
    void on_failure(const Message& message) override;
    void on_rescued(const RescueEvent& rescue) override;

    // The phase told last; kIdle before any.
    [[nodiscard]] SessionPhase phase() const;
    // The records' texts, in the order told.
    [[nodiscard]] std::vector<std::string> texts() const;
    // The text of the record told last; empty before any.
    [[nodiscard]] std::string last_record() const;
    // The texts of the records told since the last kReceiving, CR LF between them: what the
    // window's display shows of a run of fewer than ten records.
    [[nodiscard]] std::string run_records() const;

    std::vector<SessionPhase> phases;
    std::vector<Record> records;
    std::size_t run_start = 0;  // records told before the last kReceiving
    std::vector<std::string> data_files_made;
    std::vector<PortEvent::Kind> port_events;
    // The caption the window's label would show for the port event told last ("." before any),
    // and the alarms among the events (is_alarm), which the window beeps for.
    std::string label = ".";
    int beeps = 0;
    // The failures' messages, and beside each its informative text.
    std::vector<std::string> messages;
    std::vector<std::string> informative_texts;
    std::vector<std::string> rescue_reports;

    std::function<void(const std::string& message)> on_message;
    std::function<void(const Record& record)> on_each_record;
    std::function<void(SessionPhase phase)> on_each_phase;
};

// Observers with a recording listener of their own subscribed, for what tells observers: it
// stands for them where a function takes SessionObservers&, and remembers what it was told.
class RecordingObservers : public RecordingListener {
  public:
    RecordingObservers() = default;
    RecordingObservers(const RecordingObservers&) = delete;
    RecordingObservers& operator=(const RecordingObservers&) = delete;

    // Not explicit: it stands for its observers.
    operator SessionObservers&() { return observers; }  // NOLINT(google-explicit-constructor)

    SessionObservers observers;

  private:
    SessionObservers::Subscription listening_ = observers.subscribe(*this);
};

}  // namespace sorvanta::test
