// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/port_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// Pins how a COM number becomes a path: the alias directory comes from the environment, an entry
// named com<n> in it wins, and without one the number maps to a ttyS device under a device root.
// Where the lookup matters, ScopedEnv points the variables at a temporary directory, so aliases in
// the home of whoever runs the tests cannot change a result.
TEST(PortNames, AliasDirectoryFollowsXdgConfigHomeElseHome) {
    TempDir dir;
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
        EXPECT_EQ(ports_directory(), dir.path() + "/sorvanta/ports");
        EXPECT_EQ(port_alias_path(3), dir.path() + "/sorvanta/ports/com3");
    }
    {
        ScopedEnv home("HOME", dir.path().c_str());
        ScopedEnv unset("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(port_alias_path(12), dir.path() + "/.config/sorvanta/ports/com12");
        // A relative XDG_CONFIG_HOME is not to be used.
        ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
        EXPECT_EQ(ports_directory(), dir.path() + "/.config/sorvanta/ports");
    }
    {
        ScopedEnv no_home("HOME", nullptr);
        ScopedEnv no_xdg("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(ports_directory(), "");
    }
}

TEST(PortNames, AnythingAtTheAliasPathIsWhatOpens) {
    TempDir dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
    const std::string alias = port_alias_path(4);
    // Asked before anything exists at the alias path, so this is the fallback path.
    const std::string without = port_device_path(4);
    EXPECT_NE(without, alias);
    EXPECT_FALSE(without.empty());

    // True only if something was made, so the lookups above must not have created the directory.
    ASSERT_TRUE(std::filesystem::create_directories(ports_directory()));
    // Even a broken link: a stale alias must fail visibly, not fall through to another port.
    ASSERT_EQ(::symlink(dir.file("missing").c_str(), alias.c_str()), 0);
    EXPECT_EQ(port_device_path(4), alias);
    EXPECT_NE(port_device_path(5), port_alias_path(5));
}

// Only the names are looked at: COM<n> names the n-1st of the traditional serial devices. None
// is opened.
TEST(PortNames, WithoutAliasTheTraditionalDeviceUnderTheDeviceRoot) {
    TempDir dir;
    ScopedEnv xdg("XDG_CONFIG_HOME", dir.path().c_str());
    const std::string traditional = "/dev/ttyS";
    EXPECT_EQ(port_device_path(1), traditional + "0");
    EXPECT_EQ(port_device_path(12, "/"), traditional + "11");
    EXPECT_EQ(port_device_path(2, dir.path()), dir.path() + traditional + "1");
    EXPECT_EQ(port_device_path(2, dir.path() + "/"), dir.path() + traditional + "1");
}

TEST(PortNames, NumbersBelowOneNameNothing) {
    EXPECT_EQ(port_device_path(0), "");
    EXPECT_EQ(port_device_path(-3), "");
    EXPECT_EQ(port_alias_path(0), "");
}

}  // namespace
}  // namespace sorvanta::test
