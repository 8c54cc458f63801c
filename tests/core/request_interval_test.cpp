// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/request_interval.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <utility>

namespace sorvanta {
namespace {

using std::chrono::milliseconds;

TEST(RequestInterval, SecondsInDecimalToTheMillisecond) {
    struct Case {
        const char* text;
        // The interval expected, or nullopt where the text must be refused. Both limits are
        // themselves accepted: 0.1 gives 100 ms and 86400 gives 86,400,000 ms, while 0.099 and
        // 86400.001 fall just outside.
        std::optional<milliseconds> interval;
    } cases[] = {
        {"1", milliseconds(1000)},     {"0.2", milliseconds(200)},
        {"0.1", milliseconds(100)},    {"0.25", milliseconds(250)},
        {"2.500", milliseconds(2500)}, {"86400", milliseconds(86'400'000)},
        {"0005", milliseconds(5000)},  {"0.099", std::nullopt},  // shorter than 0.1 s
        {"86400.001", std::nullopt},   {"0", std::nullopt},
        {"0.0001", std::nullopt},      {"1.", std::nullopt},
        {".5", std::nullopt},          {"0,2", std::nullopt},
        {"1e3", std::nullopt},         {"-1", std::nullopt},
        {" 1", std::nullopt},          {"", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(request_interval_of(c.text), c.interval) << c.text;
    }
}

TEST(RequestInterval, WrittenShortestAndReadBack) {
    // Each std::pair deduces int and const char*, so texts of different lengths still share the
    // one type this list needs. Trailing zeros go but inner ones stay: 1050 ms is "1.05", 1000 ms
    // is "1" with no point.
    for (const auto& [ms, text] :
         {std::pair{100, "0.1"}, std::pair{250, "0.25"}, std::pair{1000, "1"},
          std::pair{1050, "1.05"}, std::pair{86'400'000, "86400"}}) {
        EXPECT_EQ(request_interval_text(milliseconds(ms)), text);
        EXPECT_EQ(request_interval_of(text), milliseconds(ms));
    }
}

}  // namespace
}  // namespace sorvanta
