// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/telnet.h"
#include "net/telnet_options.h"

namespace sorvanta::telnet {
namespace {

using Kind = Command::Kind;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

struct Split {
    std::string data;
    std::vector<Command> commands;
};

// Feeds one reader piece by piece, so a command cut in two depends on the state kept between
// calls. The cuts are positions in ascending order: {7, 500} feeds 0 to 6, 7 to 499 and the rest.
// Equal cuts, or a cut at 0, feed an empty piece.
Split read_in_pieces(const std::string& stream, const std::vector<std::size_t>& cuts) {
    Reader reader;
    Split out;
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        reader.feed(std::string_view(stream).substr(from, cut - from), out.data, out.commands);
        from = cut;
    }
    // Whatever follows the last cut, or the whole stream when there are no cuts.
    reader.feed(std::string_view(stream).substr(from), out.data, out.commands);
    return out;
}

// Data with every byte value, a doubled IAC, option verbs, a COM-port answer whose value holds
// a doubled IAC, commands that carry nothing, and a subnegotiation of another option.
std::string mixed_stream() {
    std::string stream = "AB";
    stream += bytes({kIac, kIac});
    stream += bytes({kIac, kVerbWill, kBinary, kIac, kVerbDo, kComPort});
    stream += "C";
    // Of the three IACs in a row the first two are one data byte 255 and the third, with SE, ends
    // the subnegotiation. A reader that paired them otherwise would miss the end.
    stream += bytes({kIac, kSb, kComPort, 101, 0, 0, 1, kIac, kIac, kIac, kSe});
    stream += bytes({kIac, 241, kIac, 249});  // NOP, go-ahead
    stream += bytes({kIac, kSb, 24, 0, 'x', kIac, kSe});
    for (int v = 0; v < 256; ++v) {
        stream.push_back(static_cast<char>(v));
        // A lone 255 would start a command, so it goes out twice and is read back as one byte.
        if (v == kIac) {
            stream.push_back(static_cast<char>(v));
        }
    }
    stream += bytes({kIac, kVerbWont, kEcho});
    return stream;
}

Split expected_of_mixed_stream() {
    Split out;
    out.data = "AB" + bytes({kIac}) + "C";
    for (int v = 0; v < 256; ++v) {
        out.data.push_back(static_cast<char>(v));
    }
    // The two bare commands, 241 and 249, leave no entry here and no data either.
    out.commands = {
        Command{Kind::kWill, kBinary, ""},
        Command{Kind::kDo, kComPort, ""},
        Command{Kind::kSubnegotiation, kComPort, bytes({101, 0, 0, 1, kIac})},
        Command{Kind::kSubnegotiation, 24, bytes({0, 'x'})},
        Command{Kind::kWont, kEcho, ""},
    };
    return out;
}

TEST(TelnetReader, SeparatesDataFromCommands) {
    const Split got = read_in_pieces(mixed_stream(), {});
    const Split want = expected_of_mixed_stream();
    EXPECT_EQ(got.data, want.data);
    EXPECT_EQ(got.commands, want.commands);
}

TEST(TelnetReader, GivesTheSameWhereverTheStreamIsCut) {
    const std::string stream = mixed_stream();
    const Split want = expected_of_mixed_stream();
    // Cut once at every place, then twice at every pair of places near the commands, then
    // a byte at a time.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        const Split got = read_in_pieces(stream, {cut});
        ASSERT_EQ(got.data, want.data) << "cut at " << cut;
        ASSERT_EQ(got.commands, want.commands) << "cut at " << cut;
    }
    // The first group of commands ends at position 33, so cuts up to 40 cover each pair of places
    // within it, including a equal to b. Trying the pairs over the whole stream would take far
    // more runs.
    for (std::size_t a = 0; a <= 40; ++a) {
        for (std::size_t b = a; b <= 40; ++b) {
            const Split got = read_in_pieces(stream, {a, b});
            ASSERT_EQ(got.data, want.data) << "cuts at " << a << ", " << b;
            ASSERT_EQ(got.commands, want.commands) << "cuts at " << a << ", " << b;
        }
    }
    std::vector<std::size_t> every_byte;
    for (std::size_t i = 1; i < stream.size(); ++i) {
        every_byte.push_back(i);
    }
    const Split got = read_in_pieces(stream, every_byte);
    EXPECT_EQ(got.data, want.data);
    EXPECT_EQ(got.commands, want.commands);
}

TEST(TelnetReader, DropsASubnegotiationTooLongAndGoesOn) {
    std::string stream = bytes({kIac, kSb, kComPort});
    // Ten bytes over the limit. The cuts at 7 and 500 make the reader remember, from one feed to
    // the next, that it is dropping; it must still find IAC SE, or the filler would turn up as
    // data.
    stream += std::string(Reader::kMostSubnegotiation + 10, 'x');
    stream += bytes({kIac, kSe});
    stream += "data";
    const Split got = read_in_pieces(stream, {7, 500});
    EXPECT_EQ(got.data, "data");
    EXPECT_TRUE(got.commands.empty());
}

TEST(TelnetReader, ReadsTheCommandThatCutsASubnegotiationShort) {
    const std::string stream =
        bytes({kIac, kSb, kComPort, 106, kIac, kVerbWill, kBinary}) + "after";
    const Split got = read_in_pieces(stream, {});
    EXPECT_EQ(got.data, "after");
    ASSERT_EQ(got.commands.size(), 1U);
    EXPECT_EQ(got.commands[0], (Command{Kind::kWill, kBinary, ""}));
}

TEST(TelnetEscape, DoublesEveryIac) {
    std::string out;
    append_escaped(bytes({1, kIac, kIac, 2, kIac}), out);
    EXPECT_EQ(out, bytes({1, kIac, kIac, kIac, kIac, 2, kIac, kIac}));
    // Only the IAC in the value is doubled; those of the frame stay single, or the reader would
    // take them for data.
    EXPECT_EQ(subnegotiation(kComPort, bytes({1, 0, 0, 0, kIac})),
              bytes({kIac, kSb, kComPort, 1, 0, 0, 0, kIac, kIac, kIac, kSe}));
}

TEST(TelnetOptions, AnswersOnlyWhatChangesSomething) {
    struct Row {
        const char* what;
        Kind kind;
        unsigned char option;
        std::string answer;
    };
    // The list names the options we agree to; others are refused. DO and DONT act on our side,
    // WILL and WONT on theirs, each with its own state.
    Options options({kBinary, kComPort});
    EXPECT_EQ(options.ask_ours(kComPort), bytes({kIac, kVerbWill, kComPort}));
    EXPECT_EQ(options.ask_ours(kComPort), "") << "asked once";
    // The rows run in order on one object, and each depends on the state left by those before. The
    // first DO answers the WILL just asked, so replying again could set off an endless exchange.
    const Row rows[] = {
        {"our asked option taken: no answer", Kind::kDo, kComPort, ""},
        {"taken again: no answer", Kind::kDo, kComPort, ""},
        {"an option we take, offered", Kind::kWill, kBinary, bytes({kIac, kVerbDo, kBinary})},
        {"offered again", Kind::kWill, kBinary, ""},
        {"an option we do not take, offered", Kind::kWill, kEcho, bytes({kIac, kVerbDont, kEcho})},
        {"asked of us", Kind::kDo, kSuppressGoAhead, bytes({kIac, kVerbWont, kSuppressGoAhead})},
        {"switched off while on", Kind::kWont, kBinary, bytes({kIac, kVerbDont, kBinary})},
        {"switched off while off", Kind::kWont, kBinary, ""},
        {"told not to while on", Kind::kDont, kComPort, bytes({kIac, kVerbWont, kComPort})},
        {"told not to while off", Kind::kDont, kEcho, ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(options.on_verb(row.kind, row.option), row.answer) << row.what;
    }
    EXPECT_EQ(options.theirs(kBinary), Options::State::kNo);
    EXPECT_EQ(options.ours(kComPort), Options::State::kNo);
}

TEST(TelnetOptions, ARefusalOfWhatWasAskedIsNotAnswered) {
    Options options({kComPort});
    (void)options.ask_theirs(kComPort);
    // Nothing was on yet, so the WONT just settles our own request. A WONT for an option that is
    // on gets a DONT, as in the table above.
    EXPECT_EQ(options.on_verb(Kind::kWont, kComPort), "");
    EXPECT_EQ(options.theirs(kComPort), Options::State::kNo);
}

}  // namespace
}  // namespace sorvanta::telnet
