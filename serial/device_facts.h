// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace sorvanta {

// A process that has a device open.
struct DeviceHolder {
    int pid = 0;
    std::string name;  // as /proc/<pid>/comm gives it; empty when it could not be read

    friend bool operator==(const DeviceHolder&, const DeviceHolder&) = default;
};

// What a port's path leads to: the device at the end of its links, or, when nothing stands
// there any more (an adapter unplugged), where the link itself points; the path when it is no
// link at all.
[[nodiscard]] std::string device_target(const std::string& path);

// The group that `device` (followed through its links) belongs to, by name ("dialout"), or by
// number when the group has no name; empty when there is nothing to look at.
[[nodiscard]] std::string device_group(const std::string& device);

// A process with a descriptor open on `device`, found through the fd links under `proc`
// ("/proc" for this machine; tests build a tree of their own). Only what /proc shows can be
// found: another user's descriptors are hidden from us. Nothing is opened.
[[nodiscard]] std::optional<DeviceHolder> device_holder(const std::string& proc,
                                                        const std::string& device);

}  // namespace sorvanta
