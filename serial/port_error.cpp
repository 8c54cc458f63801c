// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_error.h"

#include <cerrno>

namespace sorvanta::port_error {

int from_errno(int err) {
    switch (err) {
        // The name leads nowhere, or the device is gone (what is there and is no serial line
        // is told as kNotASerialLine before it is opened).
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
        case ENOTTY:
            return kNoSuchPort;
        case EACCES:
        case EPERM:
        case EROFS:
            return kNoPermission;
        // flock answers EWOULDBLOCK where the tty's own exclusive flag does not stop root.
        case EBUSY:
        case EWOULDBLOCK:
            return kBusy;
        case EINVAL:
            return kInvalidSettings;
        default:
            return kIo;
    }
}

}  // namespace sorvanta::port_error
