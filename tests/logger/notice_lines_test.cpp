// SPDX-License-Identifier: GPL-3.0-or-later
// The lines on standard error: the port they name with the device it leads to, and one line for
// what the label shows, not one each time it is set.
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
    NoticeFile() : fd_(::open(dir_.file("stderr").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
    ~NoticeFile() { ::close(fd_); }
    NoticeFile(const NoticeFile&) = delete;
    NoticeFile& operator=(const NoticeFile&) = delete;

    [[nodiscard]] int fd() const { return fd_; }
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

    lines.message_box("Error : <COM6> 16");
    settings.port = DevicePath{com6.instrument().slave_path()};  // a device path as the port
    lines.message_box("Data file output error.  28");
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
    for (const char* caption :
         {"/dev/ttyNONE : Framing error detected", "/dev/ttyNONE : Framing error detected",
          "/dev/ttyNONE : Disconnection detected", "/dev/ttyNONE : Reconnected", ".",
          "/dev/ttyNONE : Reconnected"}) {
        lines.label_caption(caption);
    }
    EXPECT_EQ(err_file.text(),
              "sorvanta-logger: /dev/ttyNONE: /dev/ttyNONE : Framing error detected\n"
              "sorvanta-logger: /dev/ttyNONE: /dev/ttyNONE : Disconnection detected\n"
              "sorvanta-logger: /dev/ttyNONE: /dev/ttyNONE : Reconnected\n"
              "sorvanta-logger: /dev/ttyNONE: /dev/ttyNONE : Reconnected\n");
}

}  // namespace
}  // namespace sorvanta
