// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/aliased_instrument.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "serial/port_names.h"

namespace sorvanta::test {

// Puts a pseudo-terminal under a COM alias in a temporary configuration directory, which the
// environment names before the first alias is made. plug_in_new and unplug take turns over one
// alias path, each dropping the old instrument before making its own link. aliased_ and error_
// tell how the last attempt went; unplugged_ marks a link no instrument owns, which plug_in_new
// must remove itself.
AliasedInstrument::AliasedInstrument(std::int16_t com_port) : com_port_(com_port) {
    if (const char* before = std::getenv("XDG_CONFIG_HOME")) {
        config_home_before_ = before;
    }
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    plug_in_new();
}

AliasedInstrument::~AliasedInstrument() {
    if (config_home_before_) {
        ::setenv("XDG_CONFIG_HOME", config_home_before_->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

bool AliasedInstrument::plug_in_new() {
    // The old alias must be gone first: make_alias never replaces what stands there.
    instrument_.reset();
    if (unplugged_) {
        ::unlink(port_alias_path(com_port_).c_str());
        unplugged_ = false;
    }
    instrument_ = std::make_unique<PtyInstrument>();
    error_.clear();
    aliased_ = instrument_->make_alias(port_alias_path(com_port_), &error_);
    return aliased_;
}

bool AliasedInstrument::unplug() {
    instrument_.reset();
    // The dangling link already stands, and a second symlink would fail with EEXIST.
    if (unplugged_) {
        return true;
    }
    error_.clear();
    const std::string alias = port_alias_path(com_port_);
    aliased_ = ::symlink(unplugged_device().c_str(), alias.c_str()) == 0;
    if (!aliased_) {
        error_ = "cannot make " + alias + ": " + std::strerror(errno);
    }
    unplugged_ = aliased_;
    return aliased_;
}

}  // namespace sorvanta::test
