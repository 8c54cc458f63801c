// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "pty/pty_instrument.h"
#include "tests/reliability/line_model.h"

namespace sorvanta::test {

// Numbered lines L000001, L000002, ... sent from a thread of their own as fast as the line takes
// them, until stop() or the end of this object: an instrument in full flow while the program is
// killed or signalled.
class NumberedBurst {
  public:
    explicit NumberedBurst(PtyInstrument& instrument)
        : thread_([this, &instrument] {
              for (int n = 1; !over_.load(); ++n) {
                  const std::string line = numbered("L", n) + "\r\n";
                  std::size_t sent = 0;
                  while (!over_.load() && sent < line.size()) {
                      sent += instrument.write_some(std::string_view(line).substr(sent));
                      if (sent < line.size()) {
                          std::this_thread::sleep_for(std::chrono::microseconds(200));
                      }
                  }
                  lines_sent_ = n;
              }
          }) {}
    ~NumberedBurst() { stop(); }
    NumberedBurst(const NumberedBurst&) = delete;
    NumberedBurst& operator=(const NumberedBurst&) = delete;

    void stop() {
        over_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    // Lines handed to the line whole (the last one may have been cut by stop()).
    [[nodiscard]] int lines_sent() const { return lines_sent_.load(); }

  private:
    std::atomic<bool> over_{false};
    std::atomic<int> lines_sent_{0};
    std::jthread thread_;
};

}  // namespace sorvanta::test
