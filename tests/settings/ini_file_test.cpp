// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's lines: read with every byte kept, groups and keys named as QSettings named
// them, and one group written as the versions that used QSettings (Qt 6.4) wrote it.
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sorvanta::ini {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;

Values settings_of(const std::string& text) {
    return File::parse(text).values("settings");
}

// Future request texts are written unquoted: commas, backslashes, quotes and semicolons are
// the value's own.
TEST(IniFile, ValuesAreExactlyAsWritten) {
    const Values values = settings_of(
        "[settings]\n"
        "request=SI\\r\\n\n"
        "query=READ?,x\n"
        "both=a\\,b, \"c\";d\n"
        "spaced =  two  words  \n"
        "empty=\n"
        "equals=a=b\n"
        "trailing=C:\\\n");
    EXPECT_EQ(values, (Values{{"request", R"(SI\r\n)"},
                              {"query", "READ?,x"},
                              {"both", R"(a\,b, "c";d)"},
                              {"spaced", "  two  words  "},
                              {"empty", ""},
                              {"equals", "a=b"},
                              {"trailing", "C:\\"}}));
}

TEST(IniFile, BytesComeBackAsTheyWere) {
    const std::string files[] = {
        "",
        "[settings]\nport=COM6\n",
        "[settings]\r\nport=COM6\r\n",
        "[settings]\rport=COM6\r",
        "\xEF\xBB\xBF[settings]\nport=COM6",
        "; a lab's note\n\n  [settings]  \n\tport = COM6 ; COM6 is the balance\nno equals sign\n",
        std::string("[settings]\ncomment=n\0l\xff\n\n\n", 20),
        "[settings\n\"odd quote=1\n",
    };
    for (const std::string& bytes : files) {
        EXPECT_EQ(File::parse(bytes).bytes(), bytes) << bytes;
    }
}

TEST(IniFile, LinesEndAtLfCrLfOrCr) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        const std::string text = std::string("[settings]") + end + "port=COM6" + end + "speed=9600";
        EXPECT_EQ(settings_of(text), (Values{{"port", "COM6"}, {"speed", "9600"}})) << text;
    }
}

struct GroupCase {
    const char* file;
    Values settings;  // the settings group's values
};

TEST(IniFile, GroupsAndKeysAreNamedAsQSettingsNamedThem) {
    const GroupCase cases[] = {
        {"[ settings ]\nport=COM6\n", {{"port", "COM6"}}},
        {"[%73ettings]\nport=COM6\n", {{"port", "COM6"}}},
        {"[settings] and a note\nport=COM6\n", {{"port", "COM6"}}},
        {"[settings];note\nport=COM6\n", {{"port", "COM6"}}},
        {"[Settings]\nport=COM6\n", {}},
        {"[settings/sub]\nport=COM6\n", {}},
        {"port=COM6\n[settings]\n", {}},          // the general group
        {"[General]\nsettings/port=COM6\n", {}},  // QSettings read no such key
        {"[settings]\n%70ort=COM6\nspe%U0065d=9600\n", {{"port", "COM6"}, {"speed", "9600"}}},
        {"[settings]\nsub\\port=COM6\nsub/speed=9600\n", {}},  // keys of a group within
        {"[settings]\nport=COM1\nport=COM2\n[other]\n[settings]\nport=COM6\n", {{"port", "COM6"}}},
        {"[settings]\n  port  =COM6\n", {{"port", "COM6"}}},
        {"[settings]\n;port=COM6\n  ; port=COM7\n", {}},
        {"[settings]\nport;x=COM6\n", {}},  // the ';' ends the line before its '='
        {"[settings]\n\"a=b\"=c\n", {{"\"a=b\"", "c"}}},
        {"[settings]\na\\=b=c\nd=e\n", {{"d", "e"}}},  // "\=" is no '=': the key is "a/=b"
        {"[settings]\n=nameless\n", {{"", "nameless"}}},
    };
    for (const GroupCase& c : cases) {
        EXPECT_EQ(settings_of(c.file), c.settings) << c.file;
    }
    EXPECT_EQ(File::parse("[%General]\nport=COM6\n").values("General"), (Values{{"port", "COM6"}}));
    EXPECT_EQ(File::parse("[General]\nport=COM6\n").values("General"), Values{});
}

TEST(IniFile, GroupLineWithoutItsBracketIsNoIniFile) {
    EXPECT_FALSE(File::parse("[settings\nport=COM6\n").well_formed());
    EXPECT_FALSE(File::parse("[settings;]\n").well_formed());  // the ';' ends the line first
    EXPECT_FALSE(File::parse("[settings]\n  [x\n").well_formed());
    EXPECT_TRUE(File::parse("[settings]\nport=[x\nno equals sign\n\"\n").well_formed());
    EXPECT_TRUE(File::parse("").well_formed());
}

const File::Entries kEntries = {{"comment", "\"a, b\""}, {"port", "COM6"}, {"speed", "9600"}};
constexpr const char* kGroup =
    "[settings]\n"
    "comment=\"a, b\"\n"
    "port=COM6\n"
    "speed=9600\n";

std::string with_group(const std::string& text) {
    File file = File::parse(text);
    file.set_group("settings", kEntries);
    return file.bytes();
}

struct WriteCase {
    const char* name;
    std::string before;
    std::string after;
};

// What the versions that used QSettings wrote for the same file, where they and this agree.
TEST(IniFile, GroupIsWrittenAsQSettingsWroteIt) {
    const WriteCase cases[] = {
        {"NoFile", "", kGroup},
        {"AsWrittenBefore", "[settings]\ncomment=\nport=COM1\nspeed=4800\n", kGroup},
        {"KeysItLacksInTheirPlace", "[settings]\ndata_bits=7\nport=COM1\nstop_bits=2\n",
         "[settings]\ncomment=\"a, b\"\ndata_bits=7\nport=COM6\nspeed=9600\nstop_bits=2\n"},
        {"OtherGroupsAround",
         "[General]\nquiet=true\n\n[logger]\nquiet=true\n\n[settings]\nport=COM1\n\n[x]\nk=1\n",
         std::string("[General]\nquiet=true\n\n[logger]\nquiet=true\n\n") + kGroup +
             "\n[x]\nk=1\n"},
        {"GroupMissingGoesByName", "[logger]\nquiet=true\n\n[x]\nk=1\n",
         std::string("[logger]\nquiet=true\n\n") + kGroup + "\n[x]\nk=1\n"},
        {"GroupMissingGoesLast", "[logger]\nquiet=true\n",
         std::string("[logger]\nquiet=true\n\n") + kGroup},
        {"EmptyGroupCountsAsMissing", "[settings]\n; nothing\n\n[logger]\nquiet=true\n",
         std::string("[logger]\nquiet=true\n\n") + kGroup},
        {"GroupsCommentsAndRepeatsGo",
         "[logger]\nq=1\n\n[settings]\n; the balance\nport = COM1\n\nno equals sign\n\n"
         "[settings]\nspeed=4800\n",
         std::string("[logger]\nq=1\n\n") + kGroup},
        {"BlankLinesAloneGo", "\n\n", kGroup},
        {"LastLineGetsItsEnd", "[a]\nk=1", std::string("[a]\nk=1\n\n") + kGroup},
    };
    for (const WriteCase& c : cases) {
        EXPECT_EQ(with_group(c.before), c.after) << c.name;
    }
}

// Where this keeps what it was given and QSettings wrote it anew: the values of the group's keys
// it does not set (their names and values lose only the blanks around them), and every line
// outside the group.
TEST(IniFile, WhatIsNotTheGroupsIsKeptAsWritten) {
    EXPECT_EQ(with_group("[settings]\n  zeta = READ?,x\nalpha=SI\\r\\n ;note\nsub\\key=1\n"),
              "[settings]\nalpha=SI\\r\\n ;note\ncomment=\"a, b\"\nport=COM6\nspeed=9600\n"
              "sub\\key=1\nzeta=READ?,x\n");
    EXPECT_EQ(with_group("; a lab's note\r\n[logger]\r\nquiet = yes, please\r\n"),
              std::string("; a lab's note\r\n[logger]\r\nquiet = yes, please\r\n\n") + kGroup);
    EXPECT_EQ(with_group("\xEF\xBB\xBF[settings]\nport=COM1\n"),
              std::string("\xEF\xBB\xBF") + kGroup);
    // QSettings wrote the groups in the order of their names; here the group keeps its place.
    EXPECT_EQ(with_group("[settings]\nport=COM1\n\n[logger]\nq=1\n\n[settings]\nspeed=1\n"),
              std::string(kGroup) + "\n[logger]\nq=1\n");
}

TEST(IniFile, WrittenGroupReadsBack) {
    File file = File::parse("[logger]\nquiet=true\n");
    file.set_group("settings", kEntries);
    const File again = File::parse(file.bytes());
    EXPECT_EQ(again.values("settings"),
              (Values{{"comment", "\"a, b\""}, {"port", "COM6"}, {"speed", "9600"}}));
    EXPECT_EQ(again.values("logger"), (Values{{"quiet", "true"}}));
    EXPECT_EQ(again.bytes(), file.bytes());
}

}  // namespace
}  // namespace sorvanta::ini
