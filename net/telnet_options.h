// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <initializer_list>
#include <string>

#include "net/telnet.h"

namespace sorvanta::telnet {

// Where each option stands on each side, kept so that a verb is answered only when it changes
// something: two sides that keep answering each other's answers would never stop (RFC 1143).
class Options {
  public:
    enum class State { kNo, kAsked, kYes };

    // The options this side takes, both on its own side and on the other's; any other is
    // refused.
    Options(std::initializer_list<unsigned char> taken);

    // Asks to enable the option on our side (WILL) or on theirs (DO); returns what to send.
    [[nodiscard]] std::string ask_ours(unsigned char option);
    [[nodiscard]] std::string ask_theirs(unsigned char option);

    // Takes a verb the other side sent; returns the answer to send, often none.
    [[nodiscard]] std::string on_verb(Command::Kind kind, unsigned char option);

    [[nodiscard]] State ours(unsigned char option) const { return ours_[option]; }
    [[nodiscard]] State theirs(unsigned char option) const { return theirs_[option]; }

  private:
    std::array<bool, 256> taken_{};
    std::array<State, 256> ours_{};
    std::array<State, 256> theirs_{};
};

}  // namespace sorvanta::telnet
