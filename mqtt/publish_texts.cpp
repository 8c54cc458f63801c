// SPDX-License-Identifier: GPL-3.0-or-later
#include "mqtt/publish_texts.h"

#include <cstring>

namespace sorvanta::text {

namespace {

// Builds the wording for publishing: short states, log lines, and Messages that pair what happened
// with what to do about it. The functions keep no state and only format their arguments, so
// callers choose the function that fits the failure. Counts go through grouped, and failure_line
// joins both parts of a Message for a single line of output.
constexpr std::string_view kRecordsGoOn =
    "Records go on into the data files meanwhile and are published from where publishing "
    "stopped.";

// Makes an owned string because std::string and std::string_view do not join with "+" in the C++
// standards this can count on.
std::string str(std::string_view view) {
    return std::string(view);
}

// Only 1 takes the singular; 0 reads "0 records".
std::string records(std::uint64_t count) {
    return grouped(count) + (count == 1 ? " record" : " records");
}

}  // namespace

std::string grouped(std::uint64_t number) {
    std::string digits = std::to_string(number);
    std::string out;
    // Room for the digits and the most commas possible: 7 digits reserve 7 + 2 = 9 characters,
    // just what "1,234,567" takes.
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in 1234567 a comma goes in at i = 1 (6 left) and i = 4
        // (3 left). The test for i > 0 keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

std::string publishing_state(std::string_view host, std::uint64_t behind) {
    return "Publishing to " + str(host) + ": " + grouped(behind) + " behind";
}

std::string connecting_state(std::string_view host, std::uint64_t behind) {
    return "Connecting to " + str(host) + ": " + grouped(behind) + " behind";
}

std::string broker_away_state(std::uint64_t behind) {
    return "Broker away: " + grouped(behind) + " behind";
}

std::string broker_away_line(std::string_view host, std::string_view why, std::uint64_t behind) {
    // Uses records() rather than grouped(), so a single record reads "1 record behind", where the
    // window's states give the bare number.
    return "MQTT broker " + str(host) + " away (" + str(why) + "): " + records(behind) +
           " behind, kept in the data files";
}

std::string broker_back_line(std::string_view host, std::uint64_t caught_up) {
    return "MQTT broker " + str(host) + " back: " + records(caught_up) + " caught up";
}

std::string failure_line(const Message& message) {
    // A message without advice is returned as it is, so the line has no trailing space.
    return message.informative.empty() ? message.text : message.text + " " + message.informative;
}

// failure must be an errno value: the number goes into the first part and strerror's words into
// the second. ENOENT, for one, shows as 2 on Linux with the system's text for a missing file.
// strerror's buffer is copied at once, as a later call may overwrite it.
Message credentials_unreadable(std::string_view path, int failure) {
    return {
        "The MQTT credentials file " + str(path) + " cannot be read.  " + std::to_string(failure),
        str(std::strerror(failure)) +
            ". Check mqtt_credentials in the settings file: it names a file of two lines, "
            "username=... and password=..., that only you can read. Nothing is published "
            "until it can be read; records go on into the data files."};
}

Message credentials_open_to_others(std::string_view path) {
    return {"The MQTT credentials file " + str(path) + " can be read by others: it is refused.",
            "A password file must be readable by its owner alone. Make it so with: chmod 600 " +
                str(path) +
                " . Nothing is published until then; records go on into the data files."};
}

// Advises a copy rather than chmod alone, because an ordinary user cannot change the mode of a
// file that belongs to someone else.
Message credentials_not_owned(std::string_view path) {
    return {"The MQTT credentials file " + str(path) + " belongs to another user: it is refused.",
            "A password file must belong to the user who publishes with it: make a copy of "
            "your own, readable by you alone (chmod 600). Nothing is published until then; "
            "records go on into the data files."};
}

Message credentials_not_regular(std::string_view path) {
    return {"The MQTT credentials file " + str(path) + " is not a regular file: it is refused.",
            "mqtt_credentials must name a file of two lines, username=... and password=..., "
            "that only you can read."};
}

// what continues the sentence after the path and brings its own verb but no full stop: "has no
// password= line" gives "The MQTT credentials file <path> has no password= line."
Message credentials_malformed(std::string_view path, std::string_view what) {
    return {"The MQTT credentials file " + str(path) + " " + str(what) + ".",
            "It must hold two lines, username=<name> and password=<password>. Nothing is "
            "published until then; records go on into the data files."};
}

Message login_refused(std::string_view host, std::string_view credentials_path) {
    const std::string where =
        credentials_path.empty()
            ? str("No credentials are set: give mqtt_credentials a file "
                  "with the username= and password= the broker knows.")
            : "Check the username= and password= lines of " + str(credentials_path) + ".";
    return {"The MQTT broker " + str(host) + " refused the login: bad user name or password.",
            where + " " + str(kRecordsGoOn)};
}

Message login_not_authorised(std::string_view host, std::string_view credentials_path) {
    // Brokers give this for a wrong password as often as for a user they keep out.
    const std::string where =
        credentials_path.empty()
            ? str("No credentials are set: give mqtt_credentials a file with the username= "
                  "and password= of a user the broker lets in.")
            : "Check the username= and password= lines of " + str(credentials_path) +
                  ", and that the broker lets that user in.";
    return {"The MQTT broker " + str(host) + " refused the login: not authorised.",
            where + " " + str(kRecordsGoOn)};
}

// reason is set between a colon and a full stop, so it should come without a stop of its own.
Message broker_refused(std::string_view host, std::string_view reason) {
    return {"The MQTT broker " + str(host) + " refused the connection: " + str(reason) + ".",
            "Check mqtt_broker and mqtt_version in the settings file against what the broker "
            "offers. " +
                str(kRecordsGoOn)};
}

Message tls_failed(std::string_view host, std::string_view detail) {
    return {"The TLS connection to the MQTT broker " + str(host) + " failed" +
                (detail.empty() ? str(".") : ": " + str(detail) + "."),
            "The broker's certificate must be signed by the authority of mqtt_ca_file (or by "
            "one the system trusts when it is empty) and be made out to " +
                str(host) +
                ", the host of mqtt_broker; a broker that asks for a client certificate needs "
                "mqtt_client_certificate and mqtt_client_key. " +
                str(kRecordsGoOn)};
}

Message tls_files_refused(std::string_view detail) {
    return {"The TLS files for MQTT cannot be used: " + str(detail) + ".",
            "Check mqtt_ca_file, mqtt_client_certificate and mqtt_client_key in the settings "
            "file: each names a PEM file you can read, and a certificate needs its key. "
            "Nothing is published until then; records go on into the data files."};
}

// For a failed name lookup, so the advice is about the host alone and leaves out login and TLS
// settings.
Message broker_not_found(std::string_view host, std::string_view why) {
    return {"The MQTT broker " + str(host) + " cannot be found: " + str(why) + ".",
            "Check the host of mqtt_broker in the settings file. " + str(kRecordsGoOn)};
}

// PositionStore::open gives this only when flock reports EWOULDBLOCK, that is, when another holder
// has the lock; other lock errors go to position_unusable. path is the position file, not the
// ".lock" file beside it.
Message position_busy(std::string_view path) {
    return {"Another program publishes the records of this settings file and port already.",
            "Its publishing position " + str(path) +
                " is locked. Only one program may publish them: end the other one, or give "
                "this one a settings file of its own. Records go on into the data files."};
}

// path is whatever could not be used: the position file, its lock file, or the literal
// "$XDG_STATE_HOME/sorvanta" when publisher_setup has no directory at all. failure is an errno
// value, shown as in credentials_unreadable.
Message position_unusable(std::string_view path, int failure) {
    return {"The MQTT publishing position " + str(path) + " cannot be kept.  " +
                std::to_string(failure),
            str(std::strerror(failure)) +
                ". Nothing is published until it can be; records go on into the data files."};
}

}  // namespace sorvanta::text
