// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace sorvanta::test {

// Names each row of a table of cases after its `name`, so a test's name stays the same from
// run to run and `ctest -R` can pick it.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& row) {
    return row.param.name;
}

}  // namespace sorvanta::test
