// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/telnet.h"

#include <cstring>

namespace sorvanta::telnet {

namespace {

constexpr char kIacChar = static_cast<char>(kIac);

}  // namespace

void Reader::feed(std::string_view in, std::string& data, std::vector<Command>& commands) {
    std::size_t i = 0;
    while (i < in.size()) {
        switch (state_) {
            case State::kData: {
                // The common case by far: a run of plain data up to the next IAC, copied whole.
                const void* found = std::memchr(in.data() + i, kIac, in.size() - i);
                const std::size_t end =
                    found == nullptr ? in.size() : static_cast<const char*>(found) - in.data();
                data.append(in.data() + i, end - i);
                i = end;
                if (i < in.size()) {
                    state_ = State::kAfterIac;
                    ++i;
                }
                break;
            }
            case State::kAfterIac: {
                const auto c = static_cast<unsigned char>(in[i++]);
                state_ = State::kData;
                switch (c) {
                    case kIac:
                        data.push_back(kIacChar);
                        break;
                    case kVerbWill:
                    case kVerbWont:
                    case kVerbDo:
                    case kVerbDont:
                        verb_ = c == kVerbWill   ? Command::Kind::kWill
                                : c == kVerbWont ? Command::Kind::kWont
                                : c == kVerbDo   ? Command::Kind::kDo
                                                 : Command::Kind::kDont;
                        state_ = State::kAfterVerb;
                        break;
                    case kSb:
                        sub_.clear();
                        sub_too_long_ = false;
                        state_ = State::kSub;
                        break;
                    default:
                        break;  // a command without meaning for the line's data
                }
                break;
            }
            case State::kAfterVerb:
                commands.push_back(
                    Command{verb_, static_cast<unsigned char>(in[i++]), std::string()});
                state_ = State::kData;
                break;
            case State::kSub: {
                const auto c = static_cast<unsigned char>(in[i++]);
                if (c == kIac) {
                    state_ = State::kSubIac;
                } else if (sub_.size() < kMostSubnegotiation) {
                    sub_.push_back(static_cast<char>(c));
                } else {
                    sub_too_long_ = true;
                }
                break;
            }
            case State::kSubIac: {
                const auto c = static_cast<unsigned char>(in[i++]);
                if (c == kIac) {
                    state_ = State::kSub;
                    if (sub_.size() < kMostSubnegotiation) {
                        sub_.push_back(kIacChar);
                    } else {
                        sub_too_long_ = true;
                    }
                } else if (c == kSe) {
                    end_subnegotiation(commands);
                    state_ = State::kData;
                } else {
                    // A subnegotiation left unterminated: dropped, and the command that cut it
                    // short is read as a command.
                    sub_.clear();
                    state_ = State::kAfterIac;
                    --i;
                }
                break;
            }
        }
    }
}

void Reader::end_subnegotiation(std::vector<Command>& commands) {
    if (!sub_.empty() && !sub_too_long_) {
        commands.push_back(Command{Command::Kind::kSubnegotiation,
                                   static_cast<unsigned char>(sub_.front()), sub_.substr(1)});
    }
    sub_.clear();
    sub_too_long_ = false;
}

void append_escaped(std::string_view data, std::string& out) {
    std::size_t i = 0;
    while (i < data.size()) {
        const void* found = std::memchr(data.data() + i, kIac, data.size() - i);
        const std::size_t end =
            found == nullptr ? data.size() : static_cast<const char*>(found) - data.data();
        out.append(data.data() + i, end - i);
        i = end;
        if (i < data.size()) {
            out.push_back(kIacChar);
            out.push_back(kIacChar);
            ++i;
        }
    }
}

std::string verb(unsigned char verb, unsigned char option) {
    return std::string{kIacChar, static_cast<char>(verb), static_cast<char>(option)};
}

std::string subnegotiation(unsigned char option, std::string_view payload) {
    std::string out{kIacChar, static_cast<char>(kSb), static_cast<char>(option)};
    append_escaped(payload, out);
    out.push_back(kIacChar);
    out.push_back(static_cast<char>(kSe));
    return out;
}

}  // namespace sorvanta::telnet
