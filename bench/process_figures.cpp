// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/process_figures.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

namespace sorvanta::bench {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so the callers notice a process that has
// gone by what is missing from the text.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The value after "Name:" in a status file, 0 when the line is missing.
std::uint64_t status_field(const std::string& status, const std::string& name) {
    // The newline ties the name to the start of a line, which keeps voluntary_ctxt_switches from
    // matching inside nonvoluntary_ctxt_switches. It and the colon are the 2 added below; strtoull
    // skips the blanks and stops at the unit.
    const std::size_t at = status.find("\n" + name + ":");
    if (at == std::string::npos) {
        return 0;
    }
    return std::strtoull(status.c_str() + at + name.size() + 2, nullptr, 10);
}

}  // namespace

std::optional<ProcessSample> sample_process(pid_t pid) {
    ProcessSample sample;
    sample.at = std::chrono::steady_clock::now();
    const std::string base = "/proc/" + std::to_string(pid);

    // utime and stime of the whole process, dead threads included, in clock ticks; the comm
    // field may hold spaces, so the fields are counted from its closing parenthesis.
    const std::string stat = read_text(base + "/stat");
    const std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(stat.substr(paren + 2));
    std::vector<std::string> rest{std::istream_iterator<std::string>(fields),
                                  std::istream_iterator<std::string>()};
    // Counting starts at the state, field 3 of the file, so utime and stime, fields 14 and 15, are
    // rest[11] and rest[12], and 13 entries are needed. State Z is a process that has ended but is
    // not reaped.
    if (rest.size() < 13 || rest[0] == "Z") {
        return std::nullopt;
    }
    const double ticks = std::stod(rest[11]) + std::stod(rest[12]);
    const double tick_seconds = ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));

    // The scheduler's nanoseconds per live thread are finer than ticks, which matters for the
    // short idle phases; the larger of the two keeps threads that have ended.
    double scheduled_seconds = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator(base + "/task", ec)) {
        const std::string dir = task.path().string();
        // The first number in schedstat is the time on a CPU; strtod stops at the blank after it,
        // and gives 0 for a thread gone meanwhile.
        scheduled_seconds += std::strtod(read_text(dir + "/schedstat").c_str(), nullptr) / 1e9;
        const std::string status = read_text(dir + "/status");
        sample.context_switches += status_field(status, "voluntary_ctxt_switches") +
                                   status_field(status, "nonvoluntary_ctxt_switches");
    }
    if (ec) {
        return std::nullopt;
    }
    sample.cpu_seconds = std::max(tick_seconds, scheduled_seconds);
    return sample;
}

Rates rates_between(const ProcessSample& from, const ProcessSample& to) {
    const double seconds = std::chrono::duration<double>(to.at - from.at).count();
    if (seconds <= 0) {
        return {};
    }
    // One full core is 100: 0.5 CPU seconds over 2 s give 25.
    return Rates{100.0 * (to.cpu_seconds - from.cpu_seconds) / seconds,
                 static_cast<double>(to.context_switches - from.context_switches) / seconds};
}

// VmHWM is in the status file only while the process lives, so this has to be asked before it
// ends; afterwards the answer is 0.
std::uint64_t peak_resident_kib(pid_t pid) {
    return status_field(read_text("/proc/" + std::to_string(pid) + "/status"), "VmHWM");
}

bool holds_open(pid_t pid, const std::string& path) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code link_ec;
        // The link holds the full resolved path, so path has to be given in that form. A
        // descriptor closed meanwhile reads as an empty path.
        if (fs::read_symlink(fd.path(), link_ec).string() == path) {
            return true;
        }
    }
    return false;
}

std::optional<pid_t> find_x_server(const std::string& display) {
    // Cuts the screen number: ":99.0" becomes ":99". The dot is looked for after the colon, so
    // dots in a host name stay.
    const std::string wanted = display.substr(0, display.find('.', display.find(':')));
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(),
                                         [](unsigned char c) { return std::isdigit(c) != 0; })) {
            continue;
        }
        const std::string cmdline = read_text(entry.path().string() + "/cmdline");
        std::vector<std::string> args;
        for (std::size_t at = 0; at < cmdline.size();) {
            const std::size_t end = std::min(cmdline.find('\0', at), cmdline.size());
            args.push_back(cmdline.substr(at, end - at));
            at = end + 1;
        }
        // Matched as a whole argument, so ":9" does not find a server on ":99".
        if (!args.empty() && fs::path(args[0]).filename() == "Xvfb" &&
            std::find(args.begin() + 1, args.end(), wanted) != args.end()) {
            return static_cast<pid_t>(std::stol(name));
        }
    }
    return std::nullopt;
}

}  // namespace sorvanta::bench
