// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include "tests/acquisition/loop_fixture.h"

namespace sorvanta::test {

// The loop's tests share one fixture class, so they stay under the one suite Loop whichever file
// holds them.
class Loop : public testing::Test, public LoopFixture {};

}  // namespace sorvanta::test
