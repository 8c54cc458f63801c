// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/telnet_options.h"

namespace sorvanta::telnet {

Options::Options(std::initializer_list<unsigned char> taken) {
    for (const unsigned char option : taken) {
        taken_[option] = true;
    }
}

std::string Options::ask_ours(unsigned char option) {
    if (ours_[option] != State::kNo) {
        return {};
    }
    ours_[option] = State::kAsked;
    return verb(kVerbWill, option);
}

std::string Options::ask_theirs(unsigned char option) {
    if (theirs_[option] != State::kNo) {
        return {};
    }
    theirs_[option] = State::kAsked;
    return verb(kVerbDo, option);
}

std::string Options::on_verb(Command::Kind kind, unsigned char option) {
    // WILL and WONT are about their side, DO and DONT about ours; each side's answer to a yes it
    // did not ask for is its own yes or no.
    const bool about_theirs = kind == Command::Kind::kWill || kind == Command::Kind::kWont;
    const bool yes = kind == Command::Kind::kWill || kind == Command::Kind::kDo;
    State& state = about_theirs ? theirs_[option] : ours_[option];
    const unsigned char agree = about_theirs ? kVerbDo : kVerbWill;
    const unsigned char refuse = about_theirs ? kVerbDont : kVerbWont;

    if (yes) {
        switch (state) {
            case State::kYes:
                return {};
            case State::kAsked:
                state = State::kYes;
                return {};
            case State::kNo:
                if (taken_[option]) {
                    state = State::kYes;
                    return verb(agree, option);
                }
                return verb(refuse, option);
        }
    }
    switch (state) {
        case State::kNo:
            return {};
        case State::kAsked:
            state = State::kNo;  // refused
            return {};
        case State::kYes:
            state = State::kNo;
            return verb(refuse, option);
    }
    return {};
}

}  // namespace sorvanta::telnet
