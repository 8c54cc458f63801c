// SPDX-License-Identifier: GPL-3.0-or-later
// The lines on standard error: the port they name with the device it leads to, one line for what
// the label would show, not one for each port event told, and the rescue line as it stands.
#include "logger/notice_lines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "core/texts.h"
#include "tests/support/aliased_instrument.h"
#include "tests/support/temp_dir.h"

namespace sorvanta {
namespace {

// What the lines come to, read back from a file.
class NoticeFile {
  public:
    // Members are initialised in the order declared below, so dir_ exists by the time its path is
    // opened here.
    NoticeFile() : fd_(::open(dir_.file("stderr").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    // The descriptor is closed before dir_ goes, since members are destroyed after this body has
    // run.
    ~NoticeFile() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    NoticeFile(const NoticeFile&) = delete;
    NoticeFile& operator=(const NoticeFile&) = delete;

    [[nodiscard]] int fd() const { return fd_; }
    // Read by path rather than through fd_, so the offset at which the next line is written does
    // not move.
    [[nodiscard]] std::string text() const { return test::read_file(dir_.file("stderr")); }

  private:
    test::TempDir dir_;
    int fd_;
};

TEST(NoticeLinesPort, NamesTheComNumberAndTheDeviceItLeadsTo) {
    test::AliasedInstrument com6(6);
    ASSERT_TRUE(com6.aliased()) << com6.error();
    NoticeFile err_file;
    OutputStream err(err_file.fd());
    Settings settings;
    settings.port = ComPort{6};
    NoticeLines lines(err, settings);
    EXPECT_EQ(lines.port(), "COM6 (" + com6.instrument().slave_path() + ")");

    lines.on_failure(Message("Error : <COM6> 16", "advice the window shows below it"));
    // The lines object was built before this change, yet the second line is expected to name the
    // new port: the port is looked up in the caller's settings for each line, not fixed at
    // construction. The advice given to the first message is not expected on the stream.
    settings.port = DevicePath{com6.instrument().slave_path()};  // a device path as the port
    lines.on_failure(Message("Data file output error.  28"));
    EXPECT_EQ(err_file.text(), "sorvanta-logger: COM6 (" + com6.instrument().slave_path() +
                                   "): Error : <COM6> 16\n"
                                   "sorvanta-logger: " +
                                   com6.instrument().slave_path() +
                                   ": Data file output error.  28\n");
}

TEST(NoticeLinesLabel, ACaptionIsToldWhenTheLabelChanges) {
    NoticeFile err_file;
    OutputStream err(err_file.fd());
    Settings settings;
    settings.port = DevicePath{"/dev/ttyNONE"};
    NoticeLines lines(err, settings);
    using Kind = PortEvent::Kind;
    // Six events come to four lines. The second kFrame leaves the label as it was and prints
    // nothing; kCleared prints nothing either, but after it the second kReconnected is told again,
    // though its text equals the last line printed.
    const PortEvent events[] = {
        {.kind = Kind::kLineEvent,
         .line_event = LineEvent::kFrame,
         .port = DevicePath{"/dev/ttyNONE"}},
        {.kind = Kind::kLineEvent,
         .line_event = LineEvent::kFrame,
         .port = DevicePath{"/dev/ttyNONE"}},
        {.kind = Kind::kLineEvent,
         .line_event = LineEvent::kHangUp,
         .port = DevicePath{"/dev/ttyNONE"}},
        {.kind = Kind::kReconnected, .port = DevicePath{"/dev/ttyNONE"}},
        {.kind = Kind::kCleared},
        {.kind = Kind::kReconnected, .port = DevicePath{"/dev/ttyNONE"}},
    };
    for (const PortEvent& event : events) {
        lines.on_port_event(event);
    }
    // The device stands twice in each line: once as the prefix for the port in the settings, once
    // from the caption itself.
    EXPECT_EQ(err_file.text(),
              "sorvanta-logger: /dev/ttyNONE: /dev/ttyNONE : Framing error detected\n"
              "sorvanta-logger: /dev/ttyNONE: /dev/ttyNONE : Disconnection detected\n"
              "sorvanta-logger: /dev/ttyNONE: /dev/ttyNONE : Reconnected\n"
              "sorvanta-logger: /dev/ttyNONE: /dev/ttyNONE : Reconnected\n");
}

TEST(NoticeLinesRescue, TheRescueLineIsToldAsItStands) {
    NoticeFile err_file;
    OutputStream err(err_file.fd());
    Settings settings;
    settings.port = DevicePath{"/dev/ttyNONE"};
    NoticeLines lines(err, settings);
    const std::string report =
        "sorvanta: 2 records that could not be written to the data files went to /d/kept.txt";
    // The report brings its own program name, so no port prefix goes in front and only the line
    // end is added.
    lines.on_rescued(RescueEvent{.rescued = 2, .lost = 0, .path = "/d/kept.txt", .report = report});
    EXPECT_EQ(err_file.text(), report + "\n");
}

}  // namespace
}  // namespace sorvanta
