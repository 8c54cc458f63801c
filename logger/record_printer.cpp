// SPDX-License-Identifier: GPL-3.0-or-later
#include "logger/record_printer.h"

#include <utility>

#include "core/texts.h"

namespace sorvanta {

// Collects records into one string and writes them in batches, paced by a timer. print() adds a
// record and starts the timer if it is idle, look() decides at each tick whether the batch is due,
// and flush() stops the timer, writes and empties the batch. Control characters are escaped only
// if the stream was a terminal at construction.
RecordPrinter::RecordPrinter(OutputStream& out, Ticker& ticker,
                             std::function<void(const std::string&)> tell)
    : out_(out),
      ticker_(ticker),
      tell_(std::move(tell)),
      terminal_(out.terminal()),
      look_(ticker.make_timer([this] { look(); })) {}

void RecordPrinter::print(const RecordEvent& record) {
    if (terminal_) {
        append_for_terminal(record.text, gathered_);
    } else {
        gathered_.append(record.text);
    }
    gathered_ += '\n';
    ++gathered_records_;
    ++since_look_;
    if (!look_->active()) {
        oldest_ = ticker_.now();
        // The record that starts the timer is not counted, so if it stays alone the first look
        // finds quiet and writes it. With another at 4 ms, the look at 10 ms sees one and waits,
        // and the one at 20 ms writes both.
        since_look_ = 0;
        look_->start(kQuiet);
    }
}

void RecordPrinter::look() {
    const bool quiet = since_look_ == 0;
    since_look_ = 0;
    if (quiet || ticker_.now() - oldest_ >= kMostDelay) {
        flush();
    }
}

void RecordPrinter::flush() {
    look_->stop();
    if (gathered_records_ == 0) {
        return;
    }
    if (out_.write(gathered_)) {
        if (not_printed_ > 0 && tell_) {
            tell_(text::records_not_printed(not_printed_));
        }
        not_printed_ = 0;
    } else {
        // A refused batch is dropped below like a written one; only its count is kept, adding up
        // until a write succeeds.
        not_printed_ += gathered_records_;
    }
    gathered_.clear();
    gathered_records_ = 0;
}

void append_for_terminal(std::string_view record, std::string& out) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto escape = [&out](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    };
    for (std::size_t i = 0; i < record.size(); ++i) {
        const auto byte = static_cast<unsigned char>(record[i]);
        if (byte < 0x20 || byte == 0x7f) {
            escape(byte);
        } else if (byte == 0xc2 && i + 1 < record.size() &&
                   static_cast<unsigned char>(record[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(record[i + 1]) <= 0x9f) {
            // U+0080 to U+009F in UTF-8: C1 controls, CSI among them.
            escape(byte);
            // Stepping i here keeps the loop from visiting the second byte again. The bytes c2 9b
            // become \xc2\x9b, while c2 b0, a degree sign, passes unchanged.
            escape(static_cast<unsigned char>(record[++i]));
        } else {
            out += record[i];
        }
    }
}

}  // namespace sorvanta
