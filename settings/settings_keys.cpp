// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_keys.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

#include "core/escapes.h"
#include "core/one_line.h"
#include "core/request_interval.h"
#include "core/texts.h"
#include "mqtt/mqtt_settings.h"
#include "net/network_address.h"

namespace sorvanta {

namespace {

namespace key = settings_key;

// Changes the letters A to Z alone, whatever the locale, and passes other bytes through, so UTF-8
// text stays intact. The words compared with its result must themselves be in lower case.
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

// The whole text has to be the word, in upper or lower case: "TRUE" gives true, while "1", "yes",
// an empty text or " true" give nothing.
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

// The words for both directions: parse_parity compares with what this returns. A new parity needs
// a case here and a place in the list there; with the case alone it would be written but not read
// back.
std::string_view parity_word(Parity parity) {
    switch (parity) {
        case Parity::kEven:
            return "even";
        case Parity::kOdd:
            return "odd";
        case Parity::kMark:
            return "mark";
        case Parity::kSpace:
            return "space";
        case Parity::kNone:
            // Leaves the switch for the return below, which also gives a word for a value that
            // matches no case.
            break;
    }
    return "none";
}

std::optional<Parity> parse_parity(std::string_view text) {
    const std::string word = lower(text);
    for (const Parity parity :
         {Parity::kNone, Parity::kEven, Parity::kOdd, Parity::kMark, Parity::kSpace}) {
        // The text is in lower case by now, so "Even" matches "even"; spaces around the word are
        // not taken off here and make it no match.
        if (word == parity_word(parity)) {
            return parity;
        }
    }
    return std::nullopt;
}

// Paired with parse_flow as parity_word is with parse_parity: the same word is written and looked
// for, so changing one here makes files that hold the old word unusable for this key.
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

// Carriage return is what is left when no other case matches, so "cr" is also the word for a value
// outside the enumeration.
std::string_view line_end_word(LineEnd end) {
    switch (end) {
        case LineEnd::kLf:
            return "lf";
        case LineEnd::kCrOrLf:
            return "cr_or_lf";
        case LineEnd::kCr:
            break;
    }
    return "cr";
}

std::optional<LineEnd> parse_line_end(std::string_view text) {
    const std::string word = lower(text);
    for (const LineEnd end : {LineEnd::kCr, LineEnd::kLf, LineEnd::kCrOrLf}) {
        if (word == line_end_word(end)) {
            return end;
        }
    }
    return std::nullopt;
}

// One of the two numbers a key allows.
std::optional<int> parse_either(std::string_view text, int one, int other) {
    // Compares texts, not numbers, so just the plain decimal form passes: for 1 and 2, "2" gives
    // 2, but "02", "+2" and "2 " give nothing.
    if (text == std::to_string(one)) {
        return one;
    }
    if (text == std::to_string(other)) {
        return other;
    }
    return std::nullopt;
}

// Tries the forms in a fixed order: network address, device path, then number. Nothing is opened
// here, so a path to a device that is not plugged in is still taken.
std::optional<PortLocation> parse_port(std::string_view text) {
    // Returns whatever the address parser says, a failure included, so a malformed address does
    // not fall through to the forms below.
    if (has_network_scheme(text)) {
        return parse_network_address(text);
    }
    if (text.starts_with('/')) {
        return DevicePath{std::string(text)};
    }
    std::string_view digits = text;
    // substr takes what there is when the text is shorter than three characters, so "6" is safe
    // here and keeps its digit, while "COM6" and "com6" are both cut to "6".
    if (lower(text.substr(0, 3)) == "com") {
        digits.remove_prefix(3);
    }
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The empty test has to come before digits[0] is read. The end test refuses "6x", the error
    // test a number too big for int, and the range 1 to 32767 makes the narrowing below lossless:
    // "COM007" gives 7, "COM0" and "COM32768" give nothing.
    if (digits.empty() || digits[0] < '0' || digits[0] > '9' || error != std::errc() ||
        end != digits.data() + digits.size() || number < 1 ||
        number > std::numeric_limits<std::int16_t>::max()) {
        return std::nullopt;
    }
    return ComPort{static_cast<std::int16_t>(number)};
}

// Addresses between spaces (commas are taken as spaces too), the same one once.
std::optional<std::vector<NetworkAddress>> parse_recent_ports(std::string_view text) {
    // An empty text, or one of separators alone, is a valid empty list and not a failure, so it
    // replaces the start value's ports.
    std::vector<NetworkAddress> recent;
    while (!text.empty()) {
        const std::size_t start = text.find_first_not_of(" \t,");
        if (start == std::string_view::npos) {
            break;
        }
        text.remove_prefix(start);
        // The last address has no separator after it; min turns npos into the length of the text.
        // The text begins with no separator here, so end is at least 1 and each pass gets shorter.
        const std::size_t end = std::min(text.find_first_of(" \t,"), text.size());
        // One address that cannot be read refuses the whole list, even when good ones came before
        // it.
        const auto address = parse_network_address(text.substr(0, end));
        if (!address) {
            return std::nullopt;
        }
        // The first of two equal addresses keeps its place, which holds the newest-first order.
        if (std::find(recent.begin(), recent.end(), *address) == recent.end()) {
            recent.push_back(*address);
        }
        text.remove_prefix(end);
    }
    // The cut comes after the loop, so addresses beyond the limit must still be readable, and
    // repeated ones do not use up places.
    if (recent.size() > kRecentPortsKept) {
        recent.resize(kRecentPortsKept);
    }
    return recent;
}

std::string recent_ports_text(const std::vector<NetworkAddress>& recent) {
    std::string text;
    for (const NetworkAddress& address : recent) {
        text += (text.empty() ? "" : " ") + address_text(address);
    }
    return text;
}

}  // namespace

// Both directions in settings_file.cpp ask this: reading skips the INI unquoting for a bare value,
// and writing forces double quotes. A key added here changes both together.
bool written_as_is(std::string_view key) {
    return key == key::kRequest;
}

// Works on a copy of start, one key after another, so warnings come in the order of the calls
// below and not in the file's order.
SettingsRead settings_from_texts(const SettingsTexts& texts, const Settings& start,
                                 std::string_view file) {
    SettingsRead read;
    read.settings = start;
    Settings& settings = read.settings;
    // The start values in the form the file has them, so that a warning can name the value used
    // instead.
    const SettingsTexts start_texts = texts_of(start);
    // Runs take(text) for the key's text when the file has the key; a take that cannot use
    // the text returns false and the key keeps its start value.
    const auto with = [&](std::string_view name, std::string_view expected, auto take) {
        const auto found = texts.find(name);
        if (found == texts.end()) {
            return;
        }
        // A key the start values write none of (no recent ports) starts empty.
        const auto start_text = start_texts.find(name);
        const std::string used = start_text == start_texts.end() ? "" : start_text->second;
        // No value of ours needs more; the comment is cut to its own bound instead.
        if (found->second.size() > kMostValueBytes && name != key::kComment) {
            read.warnings.push_back(
                text::setting_too_long(file, name, one_line(found->second), kMostValueBytes, used));
            read.unusable.push_back({std::string(name), one_line(found->second),
                                     std::string(text::kExpectedAtMostValueBytes), used});
            return;
        }
        // A take that returns false must leave its setting at the start value. Some assign only on
        // success, others assign start's value again; a new one has to do either.
        if (take(found->second)) {
            return;
        }
        // A hand-made value may hold a line break; the warning stays one line.
        read.warnings.push_back(
            text::unusable_setting(file, name, one_line(found->second), expected, used));
        read.unusable.push_back(
            {std::string(name), one_line(found->second), std::string(expected), used});
    };
    // Makes a take for a bool. It holds a reference to that bool, which must outlive the call;
    // with runs it at once and does not keep it.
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
    // This take accepts every text, so the empty expected text is not shown to anyone.
    with(key::kSpeed, {}, [&](std::string_view text) {
        settings.speed = text;
        return true;
    });
    with(key::kDataBits, text::kExpectedDataBits, [&](std::string_view text) {
        // Exactly one character from '5' to '8', so subtracting '0' gives the number: "7" gives 7,
        // while "9", "07" and an empty text are refused.
        const bool digit = text.size() == 1 && text[0] >= '5' && text[0] <= '8';
        const auto bits = digit ? std::optional<int>(text[0] - '0') : std::nullopt;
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
    // The setting is an enumeration and the file has a truth value, so it goes through this bool.
    // Beginning with start's span keeps it when the key is missing or unusable; the assignment
    // back must follow the call that fills the bool.
    bool hourly = start.file_span == FileSpan::kHourly;
    with(key::kHourlyFiles, text::kExpectedTruth, truth(hourly));
    settings.file_span = hourly ? FileSpan::kHourly : FileSpan::kDaily;
    // A directory that is gone is still the setting: the data files then say it is missing,
    // as they do for one removed during a run.
    with(key::kDataDirectory, text::kExpectedDirectory, [&](std::string_view text) {
        // A relative path would depend on the directory the program is run from. "data", "~/data"
        // and an empty text are all refused.
        if (!text.starts_with('/')) {
            return false;
        }
        settings.data_directory = text;
        return true;
    });
    with(key::kComment, {}, [&](std::string_view text) {
        settings.comment = file_comment(text);
        // Measured against the text already put on one line, so that making it one line does not
        // itself count as a cut.
        if (settings.comment.size() < one_line(text).size()) {
            read.warnings.push_back(text::comment_cut(file, settings.comment.size()));
            read.unusable.push_back({std::string(key::kComment), one_line(text),
                                     std::string(text::kExpectedComment),
                                     text::comment_kept(settings.comment.size())});
        }
        // True even after a cut, since the shortened comment is used; false would add a second
        // warning that names the start value.
        return true;
    });
    with(key::kLineEnd, text::kExpectedLineEnd, [&](std::string_view text) {
        const auto end = parse_line_end(text);
        settings.line_end = end.value_or(start.line_end);
        return end.has_value();
    });
    with(key::kSkipLines, text::kExpectedSkipLines, [&](std::string_view text) {
        const bool digit = text.size() == 1 && text[0] >= '0' && text[0] <= '9';
        settings.skip_lines = digit ? text[0] - '0' : start.skip_lines;
        return digit;
    });
    with(key::kRequest, text::kExpectedRequest, [&](std::string_view text) {
        const auto bytes = decode_escapes(text);
        if (bytes) {
            // Stored as encode_escapes spells the decoded bytes, not as the file has it, so
            // different spellings of the same bytes become one text, which the next save writes.
            settings.request = encode_escapes(*bytes);
        }
        return bytes.has_value();
    });
    with(key::kRequestInterval, text::kExpectedRequestInterval, [&](std::string_view text) {
        const auto interval = request_interval_of(text);
        settings.request_interval = interval.value_or(start.request_interval);
        return interval.has_value();
    });
    with(key::kRecentPorts, text::kExpectedRecentPorts, [&](std::string_view text) {
        auto recent = parse_recent_ports(text);
        if (recent) {
            settings.recent_ports = std::move(*recent);
        }
        return recent.has_value();
    });
    // The mqtt_ keys, read as the publishing room reads them, with the same warning.
    MqttSettingsRead mqtt = mqtt_settings_from_texts(texts, start.mqtt, file);
    // The publishing reader gets the whole map and start's own mqtt part, and its result replaces
    // that part at once; its warnings follow those of the keys above.
    settings.mqtt = std::move(mqtt.settings);
    read.warnings.insert(read.warnings.end(), std::make_move_iterator(mqtt.warnings.begin()),
                         std::make_move_iterator(mqtt.warnings.end()));
    return read;
}

// Serves the file writer and the warnings alike. texts_in looks up the data directory here with
// at(), which throws for a key that is absent, so that key must stay in the list whatever its
// value.
SettingsTexts texts_of(const Settings& settings) {
    const LineFormat& format = settings.line_format;
    // Each text has to be one that settings_from_texts takes back for the same key, or a saved
    // setting would return to its start value at the next read.
    SettingsTexts texts{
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
        {std::string(key::kLineEnd), std::string(line_end_word(settings.line_end))},
        {std::string(key::kSkipLines), std::to_string(settings.skip_lines)},
        {std::string(key::kRequest), settings.request},
        {std::string(key::kRequestInterval), request_interval_text(settings.request_interval)},
    };
    // Written once there are some, so a file without network ports stays as earlier versions
    // wrote it.
    if (!settings.recent_ports.empty()) {
        texts.emplace(key::kRecentPorts, recent_ports_text(settings.recent_ports));
    }
    // merge leaves out a key that is already in the map, so a publishing key with the name of one
    // above would be dropped without notice.
    texts.merge(mqtt_texts_of(settings.mqtt));
    return texts;
}

}  // namespace sorvanta
