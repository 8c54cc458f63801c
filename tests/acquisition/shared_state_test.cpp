/*
 * Pins the values a new kvtm37_def holds before anything is read or set, and that a new
 * LineAssembler keeps no text, so that a changed default fails here rather than in a later run.
 */
#include <gtest/gtest.h>

#include "acquisition/kvtm37_def.h"
#include "acquisition/record_assembly.h"

namespace sorvanta {
namespace {

TEST(SharedState, StartValues) {
    const kvtm37_def state;
    EXPECT_EQ(state.com_port, 1);
    EXPECT_EQ(state.baud_rate, "9600");
    EXPECT_EQ(state.flg_datetime, kFalse);
    EXPECT_EQ(state.flg_msec, kFalse);
    EXPECT_EQ(state.flg_hour, 0);
    EXPECT_EQ(state.file_comment, "");
    EXPECT_EQ(state.stop_flag, kTrue);
    EXPECT_EQ(state.tim_flag, kFalse);
    EXPECT_TRUE(state.data_file.empty());
    // The line being received starts empty.
    EXPECT_TRUE(LineAssembler().kept().empty());
}

}  // namespace
}  // namespace sorvanta
