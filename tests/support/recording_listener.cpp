// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/recording_listener.h"

#include "session/port_events.h"

namespace sorvanta::test {

// Turns what a session tells its listener into plain lists and fields that a test can read
// afterwards. Entries are only ever appended here, so the lists cover all runs since the listener
// was made; a kReceiving phase marks where the current run begins, and run_records() joins the
// texts from that mark on. Where a callback has a hook, the hook runs last, so it already finds
// the new entry stored.
void RecordingListener::on_phase(SessionPhase phase) {
    phases.push_back(phase);
    if (phase == SessionPhase::kReceiving) {
        run_start = records.size();
    }
    if (on_each_phase) {
        on_each_phase(phase);
    }
}

void RecordingListener::on_record(const RecordEvent& record) {
    records.push_back(Record{.text = std::string(record.text),
                             .stamp = std::string(record.stamp),
                             .line_ended = record.line_ended,
                             .at = record.at,
                             .fate = record.fate,
                             .data_file = std::string(record.data_file)});
    if (on_each_record) {
        // The hook gets a reference into the vector, which holds only until records grows again.
        on_each_record(records.back());
    }
}

void RecordingListener::on_data_file_made(std::string_view path) {
    data_files_made.emplace_back(path);
}

void RecordingListener::on_port_event(const PortEvent& event) {
    port_events.push_back(event.kind);
    label = port_event_caption(event);
    if (is_alarm(event)) {
        ++beeps;
    }
}

void RecordingListener::on_failure(const Message& message) {
    messages.push_back(message.text);
    informative_texts.push_back(message.informative);
    if (on_message) {
        on_message(message.text);
    }
}

void RecordingListener::on_rescued(const RescueEvent& rescue) {
    rescue_reports.emplace_back(rescue.report);
}

SessionPhase RecordingListener::phase() const {
    return phases.empty() ? SessionPhase::kIdle : phases.back();
}

std::vector<std::string> RecordingListener::texts() const {
    std::vector<std::string> all;
    all.reserve(records.size());
    for (const Record& record : records) {
        all.push_back(record.text);
    }
    return all;
}

std::string RecordingListener::last_record() const {
    return records.empty() ? std::string() : records.back().text;
}

std::string RecordingListener::run_records() const {
    std::string shown;
    for (std::size_t i = run_start; i < records.size(); ++i) {
        // The separator goes before each text but the run's first, so none trails. With run_start
        // 2 and five records, indexes 2, 3 and 4 give two separators; a run without records gives
        // an empty string.
        if (i > run_start) {
            shown += "\r\n";
        }
        shown += records[i].text;
    }
    return shown;
}

}  // namespace sorvanta::test
