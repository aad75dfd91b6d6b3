// The readers and the writer of the update files, on real files read through
// the platform's text-mode stream.

#include "net/update_files.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;
using namespace std::string_literals;

// Builds the std::string from the pointer and the length rather than from c_str() alone, so the
// NUL bytes in the last two table cases survive into the compared strings instead of cutting them
// short.
std::string str(const TextString& t) { return std::string(t.c_str(), static_cast<size_t>(t.length())); }

// What the readers made of one server configuration, read the way the update
// run reads it: the lists only after a header that is not outdated, the file
// list only after a complete version list. `rest` is what the stream still
// holds afterwards, so a reader that went past its marker shows there.
struct Reading {
    // Set from readServerHeader; when true, neither list is read, so versionsComplete and
    // filesComplete stay false and versions and files stay empty.
    bool outdated = false;
    bool versionsComplete = false;
    std::string versions;  // "<version>[<description>]" per entry
    bool filesComplete = false;
    std::string files;  // "<url> <path>;" per entry
    std::string rest;
};

// Writes the bytes to a real file and opens it through platform::openTextInput, so the CRLF and
// Ctrl-Z handling of the platform reader apply exactly as in an update run; installed is passed
// only to readFileList.
Reading readConfig(const std::string& bytes, double installed) {
    TempDir dir;
    dir.write("serverconfig.cfg", bytes);
    std::unique_ptr<std::istream> in = platform::openTextInput(TextString(dir.file("serverconfig.cfg").c_str()));
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(in);
    Reading r;
    // A file that cannot be opened gives a default Reading: every flag false and every string
    // empty.
    if (!in) return r;
    r.outdated = readServerHeader(*in);
    if (!r.outdated) {
        CheckedVector<VersionEntry> versions(0);
        r.versionsComplete = readVersionList(*in, versions);
        // Each version goes through formatVersion, so the expected strings show the formatted
        // number, for example 1.0 as "1" and 1.10 as "1.1".
        for (int i = 0; i < versions.size(); ++i)
            r.versions += str(formatVersion(versions[i].version)) + "[" + str(versions[i].description) + "]";
        if (r.versionsComplete) {
            skipSeparator(*in);
            CheckedVector<FileEntry> files(0);
            // The table cases expect only entries newer than installed to be kept: with installed
            // 1.5, the entry 1.10 (which is 1.1) is dropped and 1.9 is kept.
            r.filesComplete = readFileList(*in, installed, files);
            for (int i = 0; i < files.size(); ++i) {
                // Every entry read must have the same local and display path; a difference fails
                // the test without changing the case's result.
                EXPECT_EQ(str(files[i].localPath), str(files[i].displayPath));
                r.files += str(files[i].url) + " " + str(files[i].localPath) + ";";
            }
        }
    }
    // Clears the flags the readers left after stopping or hitting the end, before the rest is
    // collected.
    in->clear();
    // Collects the remaining bytes through the stream buffer without skipping whitespace, so
    // "\nTRAILER 7\n" shows that the file reader stopped right after the "end end" of its marker
    // line.
    r.rest.assign(std::istreambuf_iterator<char>(*in), std::istreambuf_iterator<char>());
    return r;
}

// One table row: the raw bytes and installed version as inputs, and the expected value of every
// Reading field; name goes into SCOPED_TRACE.
struct ConfigCase {
    const char* name;
    std::string bytes;  // as stored on disk
    double installed;
    bool outdated;
    bool versionsComplete;
    std::string versions;
    bool filesComplete;
    std::string files;
    std::string rest;
};

const std::string kHead = "OK\nany text at all\n";
const std::string kVersions = "1.0 First release\n1.1 New sky textures\n-5\n";
// "1.0" comes back as "1" and each description keeps the blank after its number.
const std::string kVersionsRead = "1[ First release]1.1[ New sky textures]";

// clang-format off
const ConfigCase kConfigCases[] = {
    {"complete example; nothing after the file marker is read",
     kHead + kVersions + "FILES\n1.0 http://h/a.bsp maps\\a.bsp\n1.1 http://h/sky.tga gfx\\env\\sky.tga\n-5 end end\nTRAILER 7\n",
     1.0, false, true, kVersionsRead, true, "http://h/sky.tga gfx\\env\\sky.tga;", "\nTRAILER 7\n"},
    {"outdated: nothing after the second line is read",
     "X marks it\nsecond\n1.1 a\n-5\n", 1.0, true, false, "", false, "", "1.1 a\n-5\n"},
    {"lower-case x is not outdated", "x\n\n1.1 a\n-5\nS\n-5 e e", 1.0, false, true, "1.1[ a]", true, "", ""},
    {"empty status line is not outdated", "\n\n1.1 a\n-5\nS\n-5 e e", 1.0, false, true, "1.1[ a]", true, "", ""},
    {"-5.0 and -05 end the lists like -5",
     kHead + "1.1 a\n-5.0\nS\n1.1 u p\n-05 e e\n9 z z\n", 1.0, false, true, "1.1[ a]", true, "u p;", "\n9 z z\n"},
    {"the marker's line holding the separator; files start on the next line",
     kHead + "1.1 a\n-5 FILES\n1.1 u p\n-5 e e", 1.0, false, true, "1.1[ a]", true, "u p;", ""},
    {"file marker as the last token of the file", kHead + "1.1 a\n-5\nS\n1.1 u p\n-5", 1.0,
     false, true, "1.1[ a]", true, "u p;", ""},
    {"file marker followed by one word only", kHead + "1.1 a\n-5\nS\n1.1 u p\n-5 e", 1.0,
     false, true, "1.1[ a]", true, "u p;", ""},
    {"empty description, and a number glued to its text",
     kHead + "1.1\n1.2desc\n-5\nS\n-5 e e", 1.0, false, true, "1.1[]1.2[desc]", true, "", ""},
    {"1.10 is older than 1.9", kHead + "1.10 a\n1.9 b\n-5\nS\n1.10 u1 p1\n1.9 u2 p2\n-5 e e", 1.5,
     false, true, "1.1[ a]1.9[ b]", true, "u2 p2;", ""},
    {"a version below -5 is an entry; -5 ends the list even above the installed version",
     kHead + "1 a\n-5\nS\n-7 u0 p0\n1.0 u1 p1\n1.01 u2 p2\n-5 e e\n1.5 late p", -10, false, true, "1[ a]", true,
     "u0 p0;u1 p1;u2 p2;", "\n1.5 late p"},
    {"entry split over lines, number as URL", kHead + "1.1 a\n-5\nS\n2\n3.5\nmaps\\b.bsp\n-5 e e", 1.0,
     false, true, "1.1[ a]", true, "3.5 maps\\b.bsp;", ""},
    {"CRLF lines: CR stays in lines and descriptions, not in numbers or words",
     "X\r\r\nsecond\r\r\n", 1.0, true, false, "", false, "", ""},
    {"CRLF lines in a complete configuration",
     "OK\r\r\nsecond\r\r\n1.1 desc\r\r\n-5\r\r\nFILES\r\r\n1.1 http://h/a maps\\a\r\r\n-5 e e\r\r\n", 1.0,
     false, true, "1.1[ desc\r]", true, "http://h/a maps\\a;", "\r\n"},
    // A file that ends inside each section.
    {"empty file", "", 1.0, false, false, "", false, "", ""},
    {"ends in the status line", "OK", 1.0, false, false, "", false, "", ""},
    {"ends in the second line", "OK\nsec", 1.0, false, false, "", false, "", ""},
    {"ends in a description", kHead + "1.1 a\n1.2 b", 1.0, false, false, "1.1[ a]1.2[ b]", false, "", ""},
    {"version list without its marker", kHead + "1.1 a\n1.2 b\n", 1.0, false, false, "1.1[ a]1.2[ b]", false, "", ""},
    {"ends after the version marker", kHead + "1.1 a\n-5\n", 1.0, false, true, "1.1[ a]", false, "", ""},
    {"ends after the separator", kHead + "1.1 a\n-5\nS\n", 1.0, false, true, "1.1[ a]", false, "", ""},
    {"ends inside a file entry", kHead + "1.1 a\n-5\nS\n1.1 http://h/a", 1.0, false, true, "1.1[ a]", false, "", ""},
    {"file list without its marker", kHead + "1.1 a\n-5\nS\n1.1 u p\n", 1.0, false, true, "1.1[ a]", false, "u p;", ""},
    // Text where a number is due stops the reader right there.
    {"word where a version is due", kHead + "1.1 a\nnews 1.2 b\n-5\n", 1.0, false, false, "1.1[ a]", false, "",
     "news 1.2 b\n-5\n"},
    {"word where a file version is due", kHead + "1.1 a\n-5\nS\n1.1 u p\nhttp://h/b 1.1 q\n-5 e e", 1.0, false, true,
     "1.1[ a]", false, "u p;", "http://h/b 1.1 q\n-5 e e"},
    {"NUL byte where a version is due", kHead + "\0 1.1 a\n-5\n"s, 1.0, false, false, "", false, "",
     "\0 1.1 a\n-5\n"s},
    {"NUL bytes inside a description and a word",
     kHead + "1.1 a\0b\n-5\nS\n1.1 u\0v p\n-5 e e"s, 1.0, false, true,
     "1.1[ a\0b]"s, true, "u\0v p;"s, ""},
};
// clang-format on

TEST(ServerConfigReaders, MalformedAndEdgeCaseConfigurations) {
    for (const ConfigCase& c : kConfigCases) {
        // Every failure inside this loop is reported with the case's name, so one failing row can
        // be told from the others.
        SCOPED_TRACE(c.name);
        const Reading r = readConfig(c.bytes, c.installed);
        EXPECT_EQ(r.outdated, c.outdated);
        EXPECT_EQ(r.versionsComplete, c.versionsComplete);
        EXPECT_EQ(r.versions, c.versions);
        EXPECT_EQ(r.filesComplete, c.filesComplete);
        EXPECT_EQ(r.files, c.files);
        EXPECT_EQ(r.rest, c.rest);
    }
}

// Descriptions, URLs and paths hundreds of thousands of characters long must come back whole, not
// cut at some buffer size.
TEST(ServerConfigReaders, VeryLongTokensAreKeptWhole) {
    const std::string description(300000, 'd');
    const std::string url = "http://h/" + std::string(200000, 'u');
    const std::string path(100000, 'p');
    // The file entry's version 2 is above the installed 1.0, so it is kept and must appear in
    // files.
    const Reading r = readConfig(kHead + "1.1 " + description + "\n-5\nS\n2 " + url + " " + path + "\n-5 e e\n", 1.0);
    EXPECT_TRUE(r.versionsComplete);
    EXPECT_EQ(r.versions, "1.1[ " + description + "]");
    EXPECT_TRUE(r.filesComplete);
    EXPECT_EQ(r.files, url + " " + path + ";");
}

// Reading appends to what the vectors already hold, in file order.
TEST(ServerConfigReaders, ListsAppendInFileOrder) {
    // Read from a plain string stream, not the platform reader. The whole configuration is on
    // whitespace-separated tokens, and the file list shares a line with the version marker.
    std::istringstream in("3 c\n1 a\n2 b\n-5 S 3 u3 p3 1 u1 p1 2 u2 p2 -5 e e");
    CheckedVector<VersionEntry> versions(1);
    // The entry already in the vector must stay at index 0, which shows that the readers append
    // rather than replace.
    versions[0].version = 9;
    ASSERT_TRUE(readVersionList(in, versions));
    ASSERT_EQ(versions.size(), 4);
    EXPECT_EQ(versions[0].version, 9);
    EXPECT_EQ(versions[1].version, 3);
    // Index 3 holds "2 b", shifted by one by the preset entry; its description keeps the leading
    // blank.
    EXPECT_EQ(str(versions[3].description), " b");
    skipSeparator(in);
    CheckedVector<FileEntry> files(0);
    // With installed 0, all three entries are newer and must keep file order 3, 1, 2, not be
    // sorted by version.
    ASSERT_TRUE(readFileList(in, 0, files));
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(str(files[0].url), "u3");
    EXPECT_EQ(str(files[2].displayPath), "p2");
}

// The argument is a folder ending in a separator, and current.cfg is read inside it. "-3.5e1x"
// gives -35 because the number stops at x, while "1e999" overflows a double and gives -1 like
// text, an empty file or a leading NUL.
TEST(InstalledVersion, ReadsTheFirstNumberOrMinusOne) {
    struct Case {
        std::string bytes;
        double expected;
    };
    const Case cases[] = {
        {"1.2", 1.2},           {"1.2 and other text", 1.2}, {"\n1.2", 1.2},   {"\r\n  1.2\r\n", 1.2},
        {"1.10", 1.1},          {"2", 2},                    {"-3.5e1x", -35}, {"", -1},
        {"abc 1.2", -1},        {"\n\n", -1},                {"-", -1},        {"\0" "1"s, -1},
        {"1e999", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("current.cfg holds \"" + c.bytes + "\"");
        TempDir dir;
        dir.write("current.cfg", c.bytes);
        EXPECT_EQ(readInstalledVersion(TextString((dir.path() + "/").c_str())), c.expected);
    }
    TempDir empty;
    // A folder without current.cfg gives -1, here spelled with a trailing backslash.
    EXPECT_EQ(readInstalledVersion(TextString((empty.path() + "\\").c_str())), -1) << "missing file";
}

// The text is the stream's default format with six significant digits: 1.2345678 becomes
// "1.23457", 1234567 becomes "1.23457e+06", and 0.00001 switches to "1e-05".
TEST(InstalledVersion, WrittenInDefaultNumberFormatWithoutLineEnd) {
    struct Case {
        double version;
        std::string text;
    };
    const Case cases[] = {
        {1.1, "1.1"},       {2.0, "2"},          {1.2345678, "1.23457"}, {1.50, "1.5"},
        {0.0001, "0.0001"}, {0.00001, "1e-05"},  {1234567, "1.23457e+06"}, {123456, "123456"},
        {-1, "-1"},
    };
    TempDir dir;
    const TextString folder((dir.path() + "\\").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(str(formatVersion(c.version)), c.text);
        // Rewriting a longer content leaves only the new text.
        dir.write("current.cfg", "9.87654 old content\n");
        ASSERT_TRUE(writeInstalledVersion(folder, c.version));
        EXPECT_EQ(dir.read("current.cfg"), c.text);
        // The round trip gives back the written text's value, so 1.2345678 returns as 1.23457 and
        // not as the value passed in.
        EXPECT_EQ(readInstalledVersion(folder), std::stod(c.text));
    }
}

TEST(InstalledVersion, UnwritableFolderReportsFailure) {
    TempDir dir;
    // The folder does not exist, so no file can be created there and false is returned.
    EXPECT_FALSE(writeInstalledVersion(TextString((dir.path() + "/missing/").c_str()), 1.1));
    dir.makeDir("current.cfg");  // a folder where the file should be
    // A folder named current.cfg makes the write fail as well.
    EXPECT_FALSE(writeInstalledVersion(TextString((dir.path() + "/").c_str()), 1.1));
    EXPECT_EQ(dir.listAll(), (std::vector<std::string>{"current.cfg"}));  // no part file left
}

}  // namespace
