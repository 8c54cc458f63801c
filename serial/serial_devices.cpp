// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/serial_devices.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include "serial/system_console.h"

namespace sorvanta {

namespace {

namespace fs = std::filesystem;

// A kernel tty name of the given family and its number: "ttyUSB12" is 12 of "ttyUSB".
std::optional<int> tty_number(std::string_view name, std::string_view family) {
    // The name must be longer than the family, so a bare "ttyS" has no number.
    if (name.size() <= family.size() || name.substr(0, family.size()) != family) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(family.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Digits must fill the rest of the name. This keeps families with a common start apart:
    // "ttySAC0" begins with "ttyS", but "AC0" is no number.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

// A file that is missing or empty gives an empty word, as the failed read leaves it untouched.
std::string first_word(const fs::path& file) {
    std::ifstream in(file);
    std::string word;
    in >> word;
    return word;
}

// A serial port driver registers every ttyS it could have; type 0 means no UART answered.
bool has_uart(const fs::path& sys, const std::string& tty) {
    const std::string type = first_word(sys / "class/tty" / tty / "type");
    // A tty without a readable type file is treated like type 0, as having no UART.
    return !type.empty() && type != "0";
}

// The number is kept beside the name because sorting by name would put ttyUSB10 before ttyUSB2.
struct Numbered {
    std::string family;
    int number;
    std::string name;
};

// The device nodes of these families under dev, each family in number order.
std::vector<Numbered> numbered_ttys(const fs::path& dev,
                                    std::initializer_list<std::string_view> families) {
    std::vector<Numbered> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dev, error)) {
        const std::string name = entry.path().filename().string();
        for (std::string_view family : families) {
            if (const auto number = tty_number(name, family)) {
                found.push_back({std::string(family), *number, name});
            }
        }
    }
    // The position in the families list decides first, then the number: with ttyACM listed before
    // ttyUSB, ttyACM1 comes before ttyUSB0, and ttyUSB2 before ttyUSB10.
    std::sort(found.begin(), found.end(), [&](const Numbered& a, const Numbered& b) {
        const auto rank = [&](const std::string& family) {
            return std::find(families.begin(), families.end(), family) - families.begin();
        };
        return std::pair(rank(a.family), a.number) < std::pair(rank(b.family), b.number);
    });
    return found;
}

}  // namespace

// Works on a view of the name, cutting both ends before it rewrites the middle:
// "usb-My__Cable_7-if00-port0" becomes "My__Cable_7" and then "My Cable 7". A name ending in
// "-if01" keeps that ending.
std::string readable_adapter_name(std::string_view by_id_name) {
    std::string_view rest = by_id_name;
    if (rest.starts_with("usb-")) {
        rest.remove_prefix(4);
    }
    // The first interface is what a single-port adapter always has; other interfaces keep
    // their suffix, which tells the ports of one adapter apart.
    for (std::string_view tail : {"-if00-port0", "-if00"}) {
        // A name that consists of the tail alone is left whole, so the cut never empties it.
        if (rest.ends_with(tail) && rest.size() > tail.size()) {
            rest.remove_suffix(tail.size());
            break;
        }
    }
    // udev writes the vendor's and product's spaces as underscores, often several together.
    std::string readable;
    for (char c : rest) {
        if (c == '_') {
            // Adds a space only after a visible character, which drops leading underscores and
            // makes one space of a run.
            if (!readable.empty() && readable.back() != ' ') {
                readable += ' ';
            }
        } else {
            readable += c;
        }
    }
    while (!readable.empty() && readable.back() == ' ') {
        readable.pop_back();
    }
    // A name such as "usb-" or "___" has nothing left by now; the raw name is returned so that the
    // entry still has a label.
    return readable.empty() ? std::string(by_id_name) : readable;
}

bool is_character_device(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The paths are tidied as text only, without touching the disk, so directories that do not exist
// are listed too. An empty root means "/".
std::vector<std::string> serial_device_directories(const std::string& root) {
    const fs::path dev = (root.empty() ? fs::path("/") : fs::path(root)) / "dev";
    return {dev.lexically_normal().string(), (dev / "serial").lexically_normal().string(),
            (dev / "serial/by-id").lexically_normal().string()};
}

// Lists by-id links first, then the remaining ttyACM and ttyUSB nodes, then ttyS ports. Each stage
// skips the system console and whatever fails is_device, and the later ones skip nodes a link has
// already offered.
std::vector<SerialDevice> present_serial_devices(const std::string& root,
                                                 CharacterDeviceTest is_device) {
    const fs::path base = root.empty() ? fs::path("/") : fs::path(root);
    const fs::path dev = base / "dev";
    const fs::path sys = base / "sys";
    const std::set<std::string> console = system_console_ttys(base.string());
    std::vector<SerialDevice> devices;
    std::set<std::string> linked;  // kernel names that a by-id link already offers

    std::vector<fs::path> links;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dev / "serial/by-id", error)) {
        links.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the list the same from call to call.
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        std::error_code gone;
        const fs::path target = fs::canonical(link, gone);
        if (gone) {
            continue;  // a link left behind by an adapter just unplugged
        }
        if (!is_device(target.string())) {
            continue;
        }
        const std::string tty = target.filename().string();
        // Recorded only once the target has passed the device test, so the loops below do not
        // offer the same adapter again under its kernel name.
        linked.insert(tty);
        if (console.contains(tty)) {
            continue;
        }
        // The path stays the link rather than its target, since kernel names can change when
        // adapters are plugged in again. The label shows both, as in "My Cable 7 (ttyUSB0)".
        devices.push_back({link.lexically_normal().string(),
                           readable_adapter_name(link.filename().string()) + " (" + tty + ")",
                           std::nullopt});
    }

    for (const Numbered& tty : numbered_ttys(dev, {"ttyACM", "ttyUSB"})) {
        if (!linked.contains(tty.name) && !console.contains(tty.name) &&
            is_device((dev / tty.name).string())) {
            devices.push_back(
                {(dev / tty.name).lexically_normal().string(), "/dev/" + tty.name, std::nullopt});
        }
    }

    for (const Numbered& tty : numbered_ttys(dev, {"ttyS"})) {
        // The limit keeps number + 1 within int16_t: ttyS32766 becomes COM32767, the highest there
        // is. The UART check drops ports that are registered but have no hardware.
        if (!linked.contains(tty.name) && !console.contains(tty.name) && has_uart(sys, tty.name) &&
            tty.number < 32767 && is_device((dev / tty.name).string())) {
            devices.push_back({(dev / tty.name).lexically_normal().string(), "/dev/" + tty.name,
                               static_cast<std::int16_t>(tty.number + 1)});
        }
    }
    return devices;
}

}  // namespace sorvanta
