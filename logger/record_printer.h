// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/session_events.h"
#include "core/ticker.h"
#include "logger/output_stream.h"

namespace sorvanta {

// Each record on standard output, one a line, as the window's display shows them. Records are
// gathered and written together: once the line has gone quiet (no record for kQuiet), and at
// least every kMostDelay while records keep coming, so a fast line costs a few writes a second,
// never one a record, and a slow one shows each record at once. What the stream does not take
// in time is left out; one line through `tell` says how many records were, once it takes
// records again. The ticker must outlive the printer.
class RecordPrinter final : public SessionListener {
  public:
    static constexpr std::chrono::milliseconds kQuiet{10};
    static constexpr std::chrono::milliseconds kMostDelay{100};

    RecordPrinter(OutputStream& out, Ticker& ticker,
                  std::function<void(const std::string& line)> tell);
    RecordPrinter(const RecordPrinter&) = delete;
    RecordPrinter& operator=(const RecordPrinter&) = delete;

    void print(const RecordEvent& record);
    void on_record(const RecordEvent& record) override { print(record); }
    // Writes what is gathered now.
    void flush();

  private:
    void look();

    OutputStream& out_;
    Ticker& ticker_;
    std::function<void(const std::string&)> tell_;
    bool terminal_;
    std::string gathered_;
    std::size_t gathered_records_ = 0;
    std::uint64_t since_look_ = 0;  // records that came since the last look
    std::chrono::steady_clock::time_point oldest_;
    std::size_t not_printed_ = 0;
    std::unique_ptr<Timer> look_;
};

// The record's bytes as a terminal may be given them: a control character (ESC, DEL, one of the
// C1 set) would make the terminal act instead of show, so it is shown as \xNN. Appended to out.
void append_for_terminal(std::string_view record, std::string& out);

}  // namespace sorvanta
