// SPDX-License-Identifier: GPL-3.0-or-later
#include "session/requests.h"

#include <utility>

namespace sorvanta {

// Sends the same bytes at once and then at each tick. begin() and the timer meet in send_now(),
// which counts the outcome.
Requests::Requests(Ticker& ticker, Send send, std::function<void()> not_sent)
    : send_(std::move(send)),
      not_sent_(std::move(not_sent)),
      timer_(ticker.make_timer([this] { send_now(); })) {}

void Requests::begin(std::string bytes, std::chrono::milliseconds interval) {
    end();
    bytes_ = std::move(bytes);
    if (bytes_.empty()) {
        return;
    }
    refusing_ = false;  // a new opening of the port: a refusal is news again
    // Started before the first send, so an end() called from within that send still stops it.
    timer_->start(interval);
    send_now();
}

void Requests::end() {
    timer_->stop();
}

void Requests::send_now() {
    if (send_(bytes_) == 0) {
        ++sent_;
        refusing_ = false;
        return;
    }
    ++refused_;
    // Refused, refused, sent, refused: told twice.
    if (!refusing_) {
        refusing_ = true;
        not_sent_();
    }
}

}  // namespace sorvanta
