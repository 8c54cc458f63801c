// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pty/pty_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {

// A pseudo-terminal instrument reached as COM<n>: a temporary XDG_CONFIG_HOME, set in the
// environment for as long as this lives, holding the comN alias of the instrument's line.
// Plain C++ for tests and benchmarks alike: a failure to make the alias is not thrown but kept
// for the caller to report (aliased(), error()).
class AliasedInstrument {
  public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    explicit AliasedInstrument(std::int16_t com_port = 1);
    // Puts XDG_CONFIG_HOME back as it was; the alias and the configuration directory go with the
    // members.
    ~AliasedInstrument();
    AliasedInstrument(const AliasedInstrument&) = delete;
    AliasedInstrument& operator=(const AliasedInstrument&) = delete;

    // A new instrument under the same alias; the one before goes away with its line. False,
    // with error() saying why, when the alias cannot be made.
    bool plug_in_new();
    // The instrument goes away with its line, as an adapter pulled out, and its alias stays,
    // leading to unplugged_device(): a path in the configuration directory where nothing stands,
    // so no other pseudo-terminal can take the old one's place meanwhile. instrument() is not
    // to be used until plug_in_new(), which replaces the alias. False, with error() saying
    // why, when the alias cannot be made.
    bool unplug();
    [[nodiscard]] std::string unplugged_device() const { return config_.file("unplugged"); }

    [[nodiscard]] PtyInstrument& instrument() { return *instrument_; }
    // The configuration directory, also a scratch directory removed with everything in it.
    [[nodiscard]] const TempDir& config() const { return config_; }
    [[nodiscard]] bool aliased() const { return aliased_; }
    [[nodiscard]] const std::string& error() const { return error_; }

    // The COM number a program should open: the aliased one, or while there is no alias one
    // that names no device, as without its alias the number would name a real serial device.
    [[nodiscard]] std::int16_t com_port() const { return aliased() ? com_port_ : kNoDevice; }
    static constexpr std::int16_t kNoDevice = 200;

  private:
    std::int16_t com_port_;
    std::optional<std::string> config_home_before_;
    TempDir config_;
    std::unique_ptr<PtyInstrument> instrument_;
    bool aliased_ = false;
    bool unplugged_ = false;  // the alias leads to unplugged_device()
    std::string error_;
};

}  // namespace sorvanta::test
