// SPDX-License-Identifier: GPL-3.0-or-later
// A demo instrument: a laboratory balance on a pseudo-terminal, linked as a COM port of
// Sorvanta, so the program can be tried without a serial device.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "pty/pty_instrument.h"
#include "serial/port_names.h"
#include "tools/demo_lines.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Plays a balance that sends weight lines through a pseudo-terminal, which an alias makes
// reachable as a COM port. main turns the arguments into Options and hands them to run, which sets
// up signals, terminal and alias in that order and then loops. Each pass sends a batch if one is
// due, then waits for the next due time, for input from the program or for a signal. The handler
// only sets g_signal; the loop sees it and ends, so the alias is removed in ordinary code.
constexpr const char* kName = "sorvanta-demo-instrument";
// The usage text and the start message in run spell this number out as 20, so they have to change
// with it.
constexpr int kBurstLines = 20;
// More unread than this and nobody is reading: the lines are dropped, as on a line with no
// receiver, so the program does not get a backlog of stale readings when it opens the port.
constexpr std::size_t kUnreadLimit = 2048;   // bytes
// Inclusive, and repeated as 10000 in the error text of parse_options.
constexpr double kMaxRate = 10000.0;         // lines per second
constexpr double kEachLineShownUpTo = 10.0;  // lines per second; above, a summary now and then

constexpr const char* kUsage =
    "Usage: sorvanta-demo-instrument [options]\n"
    "Acts as a laboratory balance on a pseudo-terminal and links it as a COM port of\n"
    "Sorvanta, so the program can be tried without a serial device.\n"
    "\n"
    "  --com N          the COM number to appear as (default 1)\n"
    "  --rate R         lines per second (default 5)\n"
    "  --control-chars  wrap each reading in STX ... ETX\n"
    "  --bare-cr        end lines with CR alone instead of CR LF\n"
    "  --burst          send the lines in bursts of 20, at the same average rate\n"
    "  --help           show this text\n"
    "\n"
    "The alias is made in $XDG_CONFIG_HOME/sorvanta/ports (default ~/.config/sorvanta/ports)\n"
    "and removed when the instrument ends, Ctrl-C included. Anything already standing there\n"
    "is left alone.\n";

// Zero means that no signal has come, which works because signal numbers are positive. A volatile
// sig_atomic_t is a type that a handler may write while the main flow reads it.
volatile std::sig_atomic_t g_signal = 0;

extern "C" void on_signal(int signal_number) {
    g_signal = signal_number;
}

// The defaults for com and rate are also stated in kUsage; keep the two in step.
struct Options {
    int com = 1;
    double rate = 5.0;
    sorvanta::demo::LineStyle style;
    bool burst = false;
    bool help = false;
};

// The whole text has to be a number from 1 to 32767: "12" gives 12, while "12x", " 12", "+12" and
// an empty text give nothing. The upper bound is what lets run narrow the value to 16 bits without
// loss.
std::optional<int> parse_com(std::string_view text) {
    int value = 0;
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size() || value < 1 || value > 32767) {
        return std::nullopt;
    }
    return value;
}

// Takes a std::string because strtod needs a terminating null. Exponents are accepted, so "1e3"
// gives 1000, but trailing characters, "nan" and "inf" are refused. Refusing zero matters to run,
// which divides by the rate.
std::optional<double> parse_rate(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) ||
        value <= 0.0 || value > kMaxRate) {
        return std::nullopt;
    }
    return value;
}

// Returns nothing and fills error at the first bad argument. A repeated option takes its last
// value, and --help does not stop the parsing, so a bad option after it is still an error.
std::optional<Options> parse_options(int argc, char** argv, std::string& error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;
        // Splits at the first equals sign: "--rate=2.5" becomes "--rate" and "2.5". With "--com="
        // the value is empty but still counts as given, so parse_com refuses it and the next
        // argument is not consumed.
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            has_value = true;
        }
        const auto take_value = [&]() -> bool {
            if (has_value) {
                return true;
            }
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            // Moving i on keeps the loop from reading the value as an option. The next argument is
            // taken whatever it looks like: "--com --burst" makes "--burst" the value, which
            // parse_com then refuses.
            value = argv[++i];
            return true;
        };
        if (arg == "--com") {
            if (!take_value()) {
                return std::nullopt;
            }
            const auto com = parse_com(value);
            if (!com) {
                error = "--com takes a port number from 1 to 32767, not \"" + value + "\"";
                return std::nullopt;
            }
            options.com = *com;
        } else if (arg == "--rate") {
            if (!take_value()) {
                return std::nullopt;
            }
            const auto rate = parse_rate(value);
            if (!rate) {
                error =
                    "--rate takes lines per second above 0 and up to 10000, not \"" + value + "\"";
                return std::nullopt;
            }
            options.rate = *rate;
        } else if (has_value) {  // NOLINT(bugprone-branch-clone): a value given to an option
                                 // that takes none makes it unknown too
            error = "unknown option " + arg;
            return std::nullopt;
        } else if (arg == "--control-chars") {
            options.style.control_chars = true;
        } else if (arg == "--bare-cr") {
            options.style.bare_cr = true;
        } else if (arg == "--burst") {
            options.burst = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else {
            error = "unknown option " + arg;
            return std::nullopt;
        }
    }
    return options;
}

// Gives the time left as ppoll wants it, with whole seconds apart from nanoseconds below one
// billion: 1.25 s becomes 1 and 250000000. A moment already past gives zero, as ppoll rejects a
// negative timeout.
timespec until(Clock::time_point when) {
    const auto left = std::max(Clock::duration::zero(), when - Clock::now());
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(left);
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left - secs);
    return timespec{static_cast<time_t>(secs.count()), static_cast<long>(nanos.count())};
}

int run(const Options& options) {
    const auto com = static_cast<std::int16_t>(options.com);
    const std::string alias = sorvanta::port_alias_path(com);
    if (alias.empty()) {
        std::fprintf(stderr, "%s: cannot tell where COM aliases go: set HOME or XDG_CONFIG_HOME\n",
                     kName);
        return 1;
    }

    // The signals that end the instrument are blocked except while it waits, so one that
    // arrives between a check and the wait is not missed.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
        sigaddset(&ending, s);
        struct sigaction action {};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        sigaction(s, &action, nullptr);
    }
    sigset_t while_waiting;
    // Saves the mask in force before blocking. Taking the three signals out of that copy gives the
    // mask for ppoll, so they get through there even if the process was started with them blocked.
    sigprocmask(SIG_BLOCK, &ending, &while_waiting);
    sigdelset(&while_waiting, SIGINT);
    sigdelset(&while_waiting, SIGTERM);
    sigdelset(&while_waiting, SIGHUP);

    // An optional lets the constructor run, and throw, inside the try block while the object lives
    // on until run returns.
    std::optional<sorvanta::PtyInstrument> instrument;
    try {
        instrument.emplace();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: no pseudo-terminal: %s\n", kName, e.what());
        return 1;
    }
    std::string error;
    if (!instrument->make_alias(alias, &error)) {
        std::fprintf(stderr,
                     "%s: %s\nRemove it yourself if it is stale, or choose another number with "
                     "--com.\n",
                     kName, error.c_str());
        return 1;
    }
    std::printf("COM%d is now %s (alias %s)\n", options.com, instrument->slave_path().c_str(),
                alias.c_str());
    std::printf(
        "Sending %g balance lines a second%s%s%s. In Sorvanta choose COM%d and press "
        "START; Ctrl-C here ends the instrument.\n",
        options.rate, options.burst ? ", in bursts of 20" : "",
        options.style.control_chars ? ", wrapped in STX/ETX" : "",
        options.style.bare_cr ? ", ended by CR alone" : "", options.com);
    // Output to a pipe or file is buffered in blocks, so without this the start message could stay
    // unseen for a long time.
    std::fflush(stdout);

    const int per_send = options.burst ? kBurstLines : 1;
    // A burst stretches the period to keep the average rate: at 5 lines a second, single lines go
    // every 0.2 s and bursts of 20 every 4 s.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(per_send / options.rate));
    const bool show_each = options.rate <= kEachLineShownUpTo;
    sorvanta::demo::WeightWalk walk;
    unsigned long long sent = 0;
    bool nobody_reading = false;
    std::size_t unread_after_last_send = 0;
    // The first batch is due at once. Later due times are counted from the previous due time and
    // not from the actual send, so small delays do not add up.
    auto next_send = Clock::now();
    auto next_summary = Clock::now() + 5s;

    while (g_signal == 0) {
        const auto now = Clock::now();
        if (now >= next_send) {
            const std::size_t unread = instrument->unread_by_program();
            if (unread > kUnreadLimit) {
                // Only the backlog goes; the new batch is still written below, so a program that
                // opens the port finds recent readings.
                instrument->discard_unread();
                if (!nobody_reading) {
                    std::printf(
                        "Nobody is reading COM%d: lines are dropped until the program "
                        "opens it.\n",
                        options.com);
                    nobody_reading = true;
                }
            } else if (nobody_reading && unread < unread_after_last_send) {
                std::printf("The program is reading COM%d.\n", options.com);
                nobody_reading = false;
            }
            std::string batch;
            for (int i = 0; i < per_send; ++i) {
                const std::string line = sorvanta::demo::balance_line(walk.next(), options.style);
                if (show_each) {
                    std::printf("sent %s\n", sorvanta::demo::visible(line).c_str());
                }
                batch += line;
            }
            instrument->write_some(batch);
            unread_after_last_send = instrument->unread_by_program();
            // Counts the lines made, including those discarded later because nobody read them.
            sent += static_cast<unsigned long long>(per_send);
            // Late by more than a second (the machine was suspended): start afresh, no flood.
            next_send = std::max(next_send + period, now - 1s);
        }
        if (!show_each && now >= next_summary) {
            std::printf("%llu lines sent\n", sent);
            next_summary = now + 5s;
        }
        std::fflush(stdout);

        pollfd wait{instrument->master_fd(), POLLIN, 0};
        // When each line is shown, next_summary is never moved on. Including it here would make
        // the timeout zero after five seconds and turn the loop into a busy one.
        const timespec timeout = until(show_each ? next_send : std::min(next_send, next_summary));
        // ppoll swaps the mask and starts waiting in one step, so a signal held back since the
        // check of g_signal interrupts it at once. It then returns -1, the read is skipped and the
        // loop condition ends the loop. A timeout returns 0 and leads to the next pass.
        if (ppoll(&wait, 1, &timeout, &while_waiting) > 0 && (wait.revents & POLLIN) != 0) {
            const std::string got = instrument->read_available();
            if (!got.empty()) {
                std::printf("received from the program: %s\n",
                            sorvanta::demo::visible(got).c_str());
            }
        }
    }

    // The result picks the wording of the last message: an alias that is not removed is reported
    // as changed and left alone.
    const bool removed = instrument->remove_alias();
    std::printf("Stopped after %llu lines; %s %s.\n", sent,
                removed ? "removed" : "found changed and left alone", alias.c_str());
    return 0;
}

}  // namespace

// Exit status 2 means bad arguments and 1 that run could not set up the port. Help and a normal
// stop give 0.
int main(int argc, char** argv) {
    std::string error;
    const auto options = parse_options(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "%s: %s\nTry %s --help.\n", kName, error.c_str(), kName);
        return 2;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return run(*options);
}
