// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "mqtt/record_reader.h"
#include "tests/mqtt/publisher_fixture.h"
#include "tests/support/temp_dir.h"

namespace sorvanta::test {
namespace {

// Every record line the reader has now, as text.
std::vector<std::string> read_all(RecordReader& reader) {
    std::vector<std::string> lines;
    // An empty result means no record for now, not for good: the tests below call this again on
    // the same reader after a file has grown.
    while (const std::optional<FileRecord> record = reader.next()) {
        lines.emplace_back(record->text);
    }
    return lines;
}

using Lines = std::vector<std::string>;

TEST(RecordReader, ReadsTheRecordLinesOfTheFilesInTheOrderOfTheirNames) {
    TempDir dir;
    // Written out of order, so that the expected order can come only from the names.
    // "20270102.txt" sorts before "20270102_23.txt" because '.' comes before '_'.
    write_file(dir.file("20270103_00.txt"), std::string(kTestHeader) + "c1\r\n");
    write_file(dir.file("20270102.txt"), std::string(kTestHeader) + "a1\r\na2\r\n");
    write_file(dir.file("20270102_23.txt"), std::string(kTestHeader) + "b1\r\n");
    write_file(dir.file("20270104.txt"), std::string(kTestHeader) + "d1\r\n");
    // Neither data files nor records: a rescue file, other names, a directory, a link.
    write_file(dir.file("kept-20270102_120000.txt"), "rescued\r\n");
    write_file(dir.file("2027010.txt"), "short\r\n");
    write_file(dir.file("20270102.txt.bak"), "backup\r\n");
    ::mkdir(dir.file("20270105.txt").c_str(), 0700);
    // Were the link followed, "d1" would be read twice.
    ASSERT_EQ(::symlink(dir.file("20270104.txt").c_str(), dir.file("20270106.txt").c_str()), 0);
    RecordReader reader(dir.path(), {});
    EXPECT_EQ(read_all(reader), (Lines{"a1", "a2", "b1", "c1", "d1"}));
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(data_file_names(dir.path()),
              (Lines{"20270102.txt", "20270102_23.txt", "20270103_00.txt", "20270104.txt"}));
}

TEST(RecordReader, GoesOnFromAPositionAndTellsEachLinesOffsets) {
    TempDir dir;
    const std::string header = kTestHeader;
    write_file(dir.file("20270102.txt"), header + "first\r\nsecond\r\nthird\r\n");
    // "first" and its CR LF take 7 bytes, so this position is the start of "second"; that line
    // takes 8 more, which gives the 15 below.
    RecordReader reader(dir.path(), {"20270102.txt", header.size() + 7});
    const std::optional<FileRecord> second = reader.next();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->text, "second");
    EXPECT_EQ(second->offset, header.size() + 7);
    EXPECT_EQ(second->next, header.size() + 15);
    // After next() the position is the end of the line just handed out, so a reader started from
    // it would go on with "third".
    EXPECT_EQ(reader.position(), (DataPosition{"20270102.txt", header.size() + 15}));
    EXPECT_EQ(read_all(reader), (Lines{"third"}));
}

TEST(RecordReader, WaitsForAnUnendedLineToEnd) {
    TempDir dir;
    const std::string path = dir.file("20270102.txt");
    // "hal" has no line end, so the reader must hold it back and still find its beginning when the
    // rest arrives in two more writes.
    write_file(path, std::string(kTestHeader) + "whole\r\nhal");
    RecordReader reader(dir.path(), {});
    EXPECT_EQ(read_all(reader), (Lines{"whole"}));
    append_to_data_file(path, "f\r");
    EXPECT_EQ(read_all(reader), Lines{});  // a CR without its LF is not the end yet
    append_to_data_file(path, "\nnext\r\n");
    EXPECT_EQ(read_all(reader), (Lines{"half", "next"}));
}

TEST(RecordReader, AnUnendedLineIsReadAsItStandsOnceALaterFileHasCome) {
    TempDir dir;
    write_file(dir.file("20270102_23.txt"), std::string(kTestHeader) + "whole\r\ncut sho");
    RecordReader reader(dir.path(), {});
    EXPECT_EQ(read_all(reader), (Lines{"whole"}));
    write_file(dir.file("20270103_00.txt"), std::string(kTestHeader) + "new day\r\n");
    EXPECT_EQ(read_all(reader), Lines{});  // not looked for yet
    // Only now is the directory listed again and the later file found, which shows that the cut
    // line will get no more text. It is then handed out without its line end, before the new
    // file's records.
    reader.look_again();
    EXPECT_EQ(read_all(reader), (Lines{"cut sho", "new day"}));
}

TEST(RecordReader, PassesOverHeadersOnlyAtTheTopOfAFile) {
    TempDir dir;
    // A file made empty and headed later has its header first; a record that reads like a
    // header further down is a record.
    write_file(dir.file("20270102.txt"),
               std::string(kTestHeader) + kTestHeader + "r1\r\n Recive Data ,instrument\r\n");
    // A file that existed but could not be read gets no header: its first line is a record.
    write_file(dir.file("20270103.txt"), "r2\r\n");
    RecordReader reader(dir.path(), {});
    // Both headers at the top are passed over, but the same opening words after "r1" come back as
    // a record, leading space included.
    EXPECT_EQ(read_all(reader), (Lines{"r1", " Recive Data ,instrument", "r2"}));
}

TEST(RecordReader, AHeaderStillBeingWrittenIsNoRecord) {
    TempDir dir;
    const std::string path = dir.file("20270102.txt");
    // The header stops in the middle of its line. Nothing may be handed out yet, and once the rest
    // is there the whole line must still be known as a header.
    write_file(path, " Recive Data ,27/01");
    RecordReader reader(dir.path(), {});
    EXPECT_EQ(read_all(reader), Lines{});
    append_to_data_file(path, "/02,00:00:00,\r\nr1\r\n");
    EXPECT_EQ(read_all(reader), (Lines{"r1"}));
}

TEST(RecordReader, APositionInAFileThatIsGoneGoesOnWithTheNext) {
    TempDir dir;
    write_file(dir.file("20270103.txt"), std::string(kTestHeader) + "c\r\n");
    // The offset belongs to the missing file alone. Applied to the next one, it would lie past
    // that file's end and "c" would be lost.
    RecordReader reader(dir.path(), {"20270102.txt", 5000});
    EXPECT_EQ(read_all(reader), (Lines{"c"}));
}

TEST(RecordReader, AFileShorterThanThePositionIsReadFromItsStart) {
    TempDir dir;
    write_file(dir.file("20270102.txt"), std::string(kTestHeader) + "again\r\n");
    // Here the named file exists but ends well before byte 5000, so the offset cannot be a place
    // in it and reading starts over.
    RecordReader reader(dir.path(), {"20270102.txt", 5000});
    EXPECT_EQ(read_all(reader), (Lines{"again"}));
}

TEST(RecordReader, KeepsNoMoreThanABufferOfALongFile) {
    TempDir dir;
    const std::string path = dir.file("20270102.txt");
    // No header is written, so the first line counts as a record too and the total is exactly the
    // number of lines.
    append_to_data_file(path, numbered_lines(0, 200'000));  // about 6 MB
    RecordReader reader(dir.path(), {});
    std::size_t count = 0;
    while (reader.next()) {
        ++count;
    }
    EXPECT_EQ(count, 200'000u);
    // A line longer than any record is handed on in parts rather than held whole.
    const std::string long_line(RecordReader::kMostLine + 10, 'x');
    append_to_data_file(path, long_line + "\r\n");
    const std::optional<FileRecord> part = reader.next();
    ASSERT_TRUE(part.has_value());
    EXPECT_EQ(part->text.size(), RecordReader::kMostLine);
    EXPECT_EQ(read_all(reader), (Lines{std::string(10, 'x')}));
}

TEST(RecordReader, TheEndOfRecordsIsAfterTheLastLineEndOfTheLastFile) {
    TempDir dir;
    // A directory without data files gives the default position, as does one that does not exist,
    // at the end of this test.
    EXPECT_EQ(end_of_records(dir.path()), DataPosition{});
    const std::string header = kTestHeader;
    write_file(dir.file("20270102.txt"), header + "a\r\n");
    write_file(dir.file("20270103.txt"), header + "b\r\nstill being writ");
    // "b" and its CR LF make the 3 bytes after the header; the unended text behind them is not
    // counted, so a reader starting here will get that line whole once it ends.
    EXPECT_EQ(end_of_records(dir.path()), (DataPosition{"20270103.txt", header.size() + 3}));
    write_file(dir.file("20270104.txt"), "");
    // An empty newest file still counts: the end is its byte 0, not the last line end of the file
    // before it.
    EXPECT_EQ(end_of_records(dir.path()), (DataPosition{"20270104.txt", 0}));
    EXPECT_EQ(end_of_records(dir.file("gone")), DataPosition{});
}

}  // namespace
}  // namespace sorvanta::test
