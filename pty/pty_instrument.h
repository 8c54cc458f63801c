// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvanta {

// An instrument on a pseudo-terminal: the program opens the slave (through a COM alias), the
// instrument writes and reads on the master. The line is raw, so bytes pass unchanged both
// ways. The instrument keeps a descriptor of the slave open itself, so the line lives on
// while the program closes and reopens the port. Plain C++: tests, the demo instrument and
// the benchmarks all use it.
class PtyInstrument {
  public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    PtyInstrument();
    // Closes the line and removes the alias if this instrument made it.
    ~PtyInstrument();
    PtyInstrument(const PtyInstrument&) = delete;
    PtyInstrument& operator=(const PtyInstrument&) = delete;

    [[nodiscard]] const std::string& slave_path() const { return slave_path_; }
    [[nodiscard]] int master_fd() const { return master_; }
    [[nodiscard]] bool live() const { return master_ >= 0; }

    // Links the slave as `alias_path` (e.g. <ports directory>/com1), creating the directory.
    // Never replaces anything that stands there already: returns false and says why in
    // `error`.
    bool make_alias(const std::string& alias_path, std::string* error = nullptr);
    // Removes the alias made by make_alias if it still points at this slave; true if it did.
    bool remove_alias();
    [[nodiscard]] const std::string& alias_path() const { return alias_; }

    // Writes what the line takes now; returns how many bytes went.
    std::size_t write_some(std::string_view bytes);
    // Writes everything, waiting for room up to `timeout`; false if time ran out first.
    bool write_all(std::string_view bytes,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // What the program has sent, without waiting.
    [[nodiscard]] std::string read_available();
    // Waits until at least `count` bytes have come from the program or `timeout` passed.
    [[nodiscard]] std::string read_at_least(std::size_t count, std::chrono::milliseconds timeout);

    // Bytes written by the instrument that the program has not read yet.
    [[nodiscard]] std::size_t unread_by_program() const;
    // Drops them, as a line with nobody listening loses what is sent on it.
    void discard_unread();

    // Closes the instrument's side: whoever holds the slave sees a hang-up.
    void hang_up();

    // The line as the program set it, seen from the instrument's end: what a test checks of
    // a program in another process. Nothing once the instrument has hung up.
    struct LineSeen {
        std::uint32_t speed = 0;  // bits a second, out (the input speed follows it)
        bool two_stop_bits = false;
        bool rts_cts = false;
        bool xon_xoff = false;  // both ways
    };
    [[nodiscard]] std::optional<LineSeen> line_seen() const;

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slave_path_;
    std::string alias_;
};

}  // namespace sorvanta
