// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvanta::telnet {

// Command bytes, each after an IAC.
inline constexpr unsigned char kIac = 255;
inline constexpr unsigned char kVerbDont = 254;
inline constexpr unsigned char kVerbDo = 253;
inline constexpr unsigned char kVerbWont = 252;
inline constexpr unsigned char kVerbWill = 251;
inline constexpr unsigned char kSb = 250;
inline constexpr unsigned char kSe = 240;

// Options.
inline constexpr unsigned char kBinary = 0;
inline constexpr unsigned char kEcho = 1;
inline constexpr unsigned char kSuppressGoAhead = 3;
inline constexpr unsigned char kComPort = 44;

// What the other side said besides data: an option verb, or a subnegotiation whose payload
// (the bytes after the option, doubled IACs undone) is whole.
struct Command {
    enum class Kind { kWill, kWont, kDo, kDont, kSubnegotiation };
    Kind kind = Kind::kWill;
    unsigned char option = 0;
    std::string payload;

    friend bool operator==(const Command&, const Command&) = default;
};

// Splits a Telnet stream into its data and its commands. The state between calls is kept, so
// a command or a doubled IAC split across reads comes out as if it had arrived whole. Other
// commands (NOP, go-ahead, data mark, ...) carry nothing for a data line and are dropped.
class Reader {
  public:
    // Longer subnegotiations are no COM-port message: they are dropped whole.
    static constexpr std::size_t kMostSubnegotiation = 1024;

    // Appends the data in `in` to `data` and the commands to `commands`.
    void feed(std::string_view in, std::string& data, std::vector<Command>& commands);

  private:
    enum class State { kData, kAfterIac, kAfterVerb, kSub, kSubIac };

    void end_subnegotiation(std::vector<Command>& commands);

    State state_ = State::kData;
    Command::Kind verb_ = Command::Kind::kWill;
    std::string sub_;  // the option byte, then the payload
    bool sub_too_long_ = false;
};

// Appends `data` to `out` with every IAC doubled, as data must travel.
void append_escaped(std::string_view data, std::string& out);

// IAC <verb> <option>; the verb is kVerbWill, kVerbWont, kVerbDo or kVerbDont.
[[nodiscard]] std::string verb(unsigned char verb, unsigned char option);

// IAC SB <option> <payload, IACs doubled> IAC SE.
[[nodiscard]] std::string subnegotiation(unsigned char option, std::string_view payload);

}  // namespace sorvanta::telnet
