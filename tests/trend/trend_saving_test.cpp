// SPDX-License-Identifier: GPL-3.0-or-later
// The trend's exports as files: "Saved" only when the file is whole on the disk under its name;
// a write, sync or rename that fails is told, and the file of that name stays as it was.
#include "ui/trend_saving.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"
#include "trend/trend_export.h"

namespace sorvanta::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TrendHistory ten_values() {
    TrendHistory history;
    for (std::uint16_t second = 0; second < 10; ++second) {
        history.push(LocalTime{2026, 5, 25, 8, 0, second, 0}, 12.5 + second);
    }
    return history;
}

QString qpath(const std::string& path) {
    return QString::fromStdString(path);
}

struct FailingStep {
    const char* name;
    void (*fail)(FaultyFileSystem&);
    int failure;
    bool in_place;  // the new file has taken the name, though it may not be on the disk
};

void PrintTo(const FailingStep& c, std::ostream* os) {
    *os << c.name;
}

class CsvExportFailing : public testing::TestWithParam<FailingStep> {};

TEST_P(CsvExportFailing, IsToldAndLeavesTheOldFileWhole) {
    const FailingStep& step = GetParam();
    TempDir dir;
    const std::string path = dir.file("trend.csv");
    write_file(path, "the export before\r\n");
    const TrendHistory history = ten_values();
    FaultyFileSystem files;
    step.fail(files);

    EXPECT_EQ(save_trend_csv(history, TimeSpan{}, "g", qpath(path), files),
              std::generic_category().message(step.failure));
    EXPECT_EQ(read_file(path),
              step.in_place ? trend_csv(history, TimeSpan{}, "g") : "the export before\r\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"trend.csv"});
}

const FailingStep kFailingSteps[] = {
    {"WriteDiskFull", [](FaultyFileSystem& f) { f.disk_full = true; }, ENOSPC, false},
    {"WriteCutShort", [](FaultyFileSystem& f) { f.bytes_before_full = 40; }, ENOSPC, false},
    {"DataSync", [](FaultyFileSystem& f) { f.data_sync_failure = EIO; }, EIO, false},
    {"Rename", [](FaultyFileSystem& f) { f.rename_failure = EXDEV; }, EXDEV, false},
    {"DirectorySync", [](FaultyFileSystem& f) { f.directory_sync_failure = EIO; }, EIO, true},
};

INSTANTIATE_TEST_SUITE_P(Steps, CsvExportFailing, testing::ValuesIn(kFailingSteps),
                         case_name<FailingStep>);

// A FIFO or a directory at the name chosen is neither replaced nor waited on.
TEST(TrendExportFile, WhatIsNoFileIsNotReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    fs::create_directories(dir.file("directory"));
    const TrendHistory history = ten_values();
    const QImage picture(64, 32, QImage::Format_RGB32);
    for (const auto& [name, why] : {std::pair{"fifo", "what stands there is not a regular file"},
                                    std::pair{"directory", "Is a directory"}}) {
        SCOPED_TRACE(name);
        const QString path = qpath(dir.file(name));
        auto csv = std::async(std::launch::async,
                              [&] { return save_trend_csv(history, TimeSpan{}, "g", path); });
        ASSERT_EQ(csv.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(csv.get(), why);
        EXPECT_EQ(save_trend_png(picture, path), why);
    }
    EXPECT_TRUE(fs::is_fifo(dir.file("fifo")));
    EXPECT_TRUE(fs::is_empty(dir.file("directory")));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"directory", "fifo"}));
}

// A tmpfs of its own, filled up: the disk really full, as the PNG export met it.
class FullDisk : public testing::Test {
  protected:
    void SetUp() override {
        if (::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=256k,mode=0700") != 0) {
            GTEST_SKIP() << "no tmpfs may be mounted here: " << std::strerror(errno);
        }
        mounted = true;
    }
    void TearDown() override {
        if (mounted) {
            ::umount2(dir.path().c_str(), MNT_DETACH);
        }
    }

    // Fills what is left with a file of its own.
    void fill() const {
        std::FILE* filler = std::fopen(dir.file("filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::vector<char> block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }

    TempDir dir;
    bool mounted = false;
};

TEST_F(FullDisk, PngExportIsToldAndLeavesTheOldFileWhole) {
    const std::string path = dir.file("trend.png");
    write_file(path, "the picture before");
    fill();
    // Noise, so the picture does not shrink to a few bytes in PNG.
    QImage picture(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, QRandomGenerator::global()->generate());
        }
    }

    EXPECT_EQ(save_trend_png(picture, qpath(path)), std::generic_category().message(ENOSPC));
    EXPECT_EQ(read_file(path), "the picture before");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"filler", "trend.png"}));

    // With room again, the same export is saved whole.
    fs::remove(dir.file("filler"));
    EXPECT_EQ(save_trend_png(picture, qpath(path)), "");
    EXPECT_EQ(QImage(qpath(path)).convertToFormat(QImage::Format_RGB32), picture);
}

}  // namespace
}  // namespace sorvanta::test
