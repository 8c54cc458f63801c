// SPDX-License-Identifier: GPL-3.0-or-later
// What a fresh start of the program does before anyone opens the Setting window.

#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "serial/serial_port.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/headless_session.h"
#include "tests/support/serial_port_of.h"
#include "tests/support/temp_dir.h"
#include "tests/support/waiting.h"

namespace sorvanta {
namespace {

using test::may25;

// The settings as the program starts with them: the start values, with the data directory chosen
// at start. START runs on COM1 at 9600, 8N1, and the records go unstamped into one file a day in
// that directory, under a header whose comment is empty.
TEST(FreshSession, RunsOnCom1At9600IntoDailyUnstampedFilesWithAnEmptyComment) {
    test::AliasedInstrument com1(1);
    // Without the alias, COM1 would be the machine's first serial device: the test must not run.
    ASSERT_TRUE(com1.aliased()) << com1.error();
    test::TempDir data;
    test::FixedClock clock(may25(10, 30, 0));
    Settings settings;
    settings.data_directory = data.path();
    test::HeadlessSession logger(settings, {.clock = clock.clock()});

    ASSERT_TRUE(logger.session.start());
    ASSERT_TRUE(logger.session.port().is_open());
    // What the line was set to from these is the port's to test (tests/serial).
    PortConfig com1_9600_8n1;
    com1_9600_8n1.where = ComPort{1};
    com1_9600_8n1.speed = 9600;
    com1_9600_8n1.format = LineFormat{8, Parity::kNone, 1, FlowControl::kNone};
    EXPECT_EQ(test::serial_port_of(logger.session).config(), com1_9600_8n1);
    EXPECT_EQ(logger.session.port().where(), com1.instrument().alias_path());

    ASSERT_TRUE(com1.instrument().write_all("s1\r\ns2\r\ns3\r\nFIRST\r\n+12.5 g\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logger.events.run_records() == "FIRST\r\n+12.5 g"; },
                                test::kPatienceMs));
    ASSERT_TRUE(logger.session.stop());

    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(data.path())) {
        files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"20050525.txt"});
    EXPECT_EQ(test::read_file(data.file("20050525.txt")),
              " Recive Data ,05/05/25,10:30:00,\r\nFIRST\r\n+12.5 g\r\n");
    EXPECT_EQ(logger.events.label, ".");
    EXPECT_TRUE(logger.events.messages.empty());
}

}  // namespace
}  // namespace sorvanta
