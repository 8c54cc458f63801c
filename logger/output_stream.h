// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QSocketNotifier;

namespace sorvanta {

// Standard output or standard error as the logger writes them: never holding the event loop up.
// A pipe nobody reads, a terminal held with Ctrl+S or a journal that lags takes what it can;
// the rest waits here and goes when the stream has room again, told by a notifier. Once bytes
// wait, a write that would take them past a bound is dropped whole, so a stream that never moves
// costs a bounded amount of memory and nothing else. A stream whose reader has gone (EPIPE) takes
// nothing more, quietly. Needs a QCoreApplication for the notifier and lives on its thread.
//
// A pipe, FIFO or terminal is written through a description of its own, opened non-blocking
// through /proc/self/fd: setting O_NONBLOCK on the one the process was given would change it for
// the shell and everyone else sharing it. A socket (the journal's stream) is sent to without
// waiting; a regular file is written as it is, since a disk never waits for a reader.
class OutputStream {
  public:
    static constexpr std::size_t kDefaultBacklogLimit = std::size_t{1} << 20;  // bytes

    explicit OutputStream(int fd, std::size_t backlog_limit = kDefaultBacklogLimit);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    // Writes what the stream takes now and keeps the rest for later. False when the bytes were
    // dropped: others were waiting already, and all together would pass the bound.
    bool write(std::string_view bytes);
    // Waits at most `patience` for what is kept to be written: at the end, when the event loop
    // no longer runs.
    void drain(std::chrono::milliseconds patience);

    // The stream was a terminal when the program started.
    [[nodiscard]] bool terminal() const { return terminal_; }
    // Bytes kept for later.
    [[nodiscard]] std::size_t backlog() const { return backlog_.size() - sent_; }
    // The reader has gone, or the stream failed: nothing is written any more.
    [[nodiscard]] bool closed() const { return closed_; }

  private:
    enum class Kind { kDirect, kSocket, kGuarded };
    // One try at the bytes; what write(2) returns.
    long put(const char* data, std::size_t size);
    // Writes what is kept until the stream has no room; true when nothing is left.
    bool send_backlog();
    void watch_for_room(bool on);

    int fd_ = -1;
    bool own_fd_ = false;
    Kind kind_ = Kind::kDirect;
    bool terminal_ = false;
    bool closed_ = false;
    std::size_t backlog_limit_;
    std::string backlog_;
    std::size_t sent_ = 0;  // bytes at the front of backlog_ that are written already
    std::unique_ptr<QSocketNotifier> room_;
};

}  // namespace sorvanta
