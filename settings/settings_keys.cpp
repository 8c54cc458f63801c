// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_keys.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "core/one_line.h"
#include "core/texts.h"
#include "core/utf8.h"

namespace sorvanta {

namespace {

namespace key = settings_key;

std::string lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

std::string truth_text(bool value) {
    return value ? "true" : "false";
}

std::optional<bool> parse_truth(std::string_view text) {
    const std::string word = lower(text);
    if (word == "true") {
        return true;
    }
    if (word == "false") {
        return false;
    }
    return std::nullopt;
}

std::string_view parity_word(Parity parity) {
    switch (parity) {
        case Parity::kEven:
            return "even";
        case Parity::kOdd:
            return "odd";
        case Parity::kNone:
            break;
    }
    return "none";
}

std::optional<Parity> parse_parity(std::string_view text) {
    const std::string word = lower(text);
    for (const Parity parity : {Parity::kNone, Parity::kEven, Parity::kOdd}) {
        if (word == parity_word(parity)) {
            return parity;
        }
    }
    return std::nullopt;
}

std::string_view flow_word(FlowControl flow) {
    switch (flow) {
        case FlowControl::kRtsCts:
            return "rts_cts";
        case FlowControl::kXonXoff:
            return "xon_xoff";
        case FlowControl::kNone:
            break;
    }
    return "none";
}

std::optional<FlowControl> parse_flow(std::string_view text) {
    const std::string word = lower(text);
    for (const FlowControl flow :
         {FlowControl::kNone, FlowControl::kRtsCts, FlowControl::kXonXoff}) {
        if (word == flow_word(flow)) {
            return flow;
        }
    }
    return std::nullopt;
}

// One of the two numbers a key allows.
std::optional<int> parse_either(std::string_view text, int one, int other) {
    if (text == std::to_string(one)) {
        return one;
    }
    if (text == std::to_string(other)) {
        return other;
    }
    return std::nullopt;
}

std::optional<PortLocation> parse_port(std::string_view text) {
    if (text.starts_with('/')) {
        return DevicePath{std::string(text)};
    }
    std::string_view digits = text;
    if (lower(text.substr(0, 3)) == "com") {
        digits.remove_prefix(3);
    }
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || digits[0] < '0' || digits[0] > '9' || error != std::errc() ||
        end != digits.data() + digits.size() || number < 1 ||
        number > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return ComPort{static_cast<std::int16_t>(number)};
}

}  // namespace

SettingsRead settings_from_texts(const SettingsTexts& texts, const Settings& start,
                                 std::string_view file) {
    SettingsRead read;
    read.settings = start;
    Settings& settings = read.settings;
    const SettingsTexts start_texts = texts_of(start);
    // Runs take(text) for the key's text when the file has the key; a take that cannot use
    // the text returns false and the key keeps its start value.
    const auto with = [&](std::string_view name, std::string_view expected, auto take) {
        const auto found = texts.find(name);
        if (found == texts.end()) {
            return;
        }
        // No value of ours needs more; the comment is cut to its own bound instead.
        if (found->second.size() > kMostValueBytes && name != key::kComment) {
            read.warnings.push_back(text::setting_too_long(file, name, one_line(found->second),
                                                           kMostValueBytes,
                                                           start_texts.at(std::string(name))));
            return;
        }
        if (take(found->second)) {
            return;
        }
        // A hand-made value may hold a line break; the warning stays one line.
        read.warnings.push_back(text::unusable_setting(
            file, name, one_line(found->second), expected, start_texts.at(std::string(name))));
    };
    const auto truth = [](bool& to) {
        return [&to](std::string_view text) {
            const auto value = parse_truth(text);
            if (value) {
                to = *value;
            }
            return value.has_value();
        };
    };

    with(key::kPort, text::kExpectedPort, [&](std::string_view text) {
        const auto port = parse_port(text);
        if (port) {
            settings.port = *port;
        }
        return port.has_value();
    });
    with(key::kSpeed, {}, [&](std::string_view text) {
        settings.speed = text;
        return true;
    });
    with(key::kDataBits, text::kExpectedDataBits, [&](std::string_view text) {
        const auto bits = parse_either(text, 7, 8);
        settings.line_format.data_bits = bits.value_or(start.line_format.data_bits);
        return bits.has_value();
    });
    with(key::kParity, text::kExpectedParity, [&](std::string_view text) {
        const auto parity = parse_parity(text);
        settings.line_format.parity = parity.value_or(start.line_format.parity);
        return parity.has_value();
    });
    with(key::kStopBits, text::kExpectedStopBits, [&](std::string_view text) {
        const auto bits = parse_either(text, 1, 2);
        settings.line_format.stop_bits = bits.value_or(start.line_format.stop_bits);
        return bits.has_value();
    });
    with(key::kFlowControl, text::kExpectedFlowControl, [&](std::string_view text) {
        const auto flow = parse_flow(text);
        settings.line_format.flow_control = flow.value_or(start.line_format.flow_control);
        return flow.has_value();
    });
    with(key::kStampDateTime, text::kExpectedTruth, truth(settings.stamp_date_time));
    with(key::kStampMilliseconds, text::kExpectedTruth, truth(settings.stamp_milliseconds));
    bool hourly = start.file_span == FileSpan::kHourly;
    with(key::kHourlyFiles, text::kExpectedTruth, truth(hourly));
    settings.file_span = hourly ? FileSpan::kHourly : FileSpan::kDaily;
    // A directory that is gone is still the setting: the data files then say it is missing,
    // as they do for one removed during a run.
    with(key::kDataDirectory, text::kExpectedDirectory, [&](std::string_view text) {
        if (!text.starts_with('/')) {
            return false;
        }
        settings.data_directory = text;
        return true;
    });
    with(key::kComment, {}, [&](std::string_view text) {
        settings.comment = file_comment(text);
        if (settings.comment.size() < one_line(text).size()) {
            read.warnings.push_back(text::comment_cut(file, settings.comment.size()));
        }
        return true;
    });
    return read;
}

SettingsTexts texts_of(const Settings& settings) {
    const LineFormat& format = settings.line_format;
    return SettingsTexts{
        {std::string(key::kPort), text::port_name(settings.port)},
        {std::string(key::kSpeed), settings.speed},
        {std::string(key::kDataBits), std::to_string(format.data_bits)},
        {std::string(key::kParity), std::string(parity_word(format.parity))},
        {std::string(key::kStopBits), std::to_string(format.stop_bits)},
        {std::string(key::kFlowControl), std::string(flow_word(format.flow_control))},
        {std::string(key::kStampDateTime), truth_text(settings.stamp_date_time)},
        {std::string(key::kStampMilliseconds), truth_text(settings.stamp_milliseconds)},
        {std::string(key::kHourlyFiles), truth_text(settings.file_span == FileSpan::kHourly)},
        {std::string(key::kDataDirectory), settings.data_directory},
        {std::string(key::kComment), settings.comment},
    };
}

}  // namespace sorvanta
