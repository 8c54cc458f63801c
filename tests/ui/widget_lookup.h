#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

namespace sorvanta::test {

// The control called name under parent; the test fails when there is none.
template <typename Widget>
Widget* find_control(const QObject& parent, const char* name) {
    auto* found = parent.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

}  // namespace sorvanta::test
