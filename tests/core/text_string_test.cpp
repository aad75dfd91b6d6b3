/*
 * Tests TextString's buffer rules and its operations: exact allocation on construction and copy,
 * growth on one-character and longer appends, and assignment that reuses a large enough buffer and
 * never shrinks it. It also covers substr and find at their edges, equality, checked indexing,
 * stream output, and the word and line readers. capacity() counts the terminating byte, so an
 * exact fit means capacity equals length plus one. The reader tests record the target's text after
 * the failing read as well as the stream state, because that text is part of what the readers
 * promise.
 */
#include "core/text_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Even an empty string owns a one-byte buffer holding only the terminator, so c_str never returns
// null.
TEST(TextStringTest, DefaultIsEmptyWithOneByteBuffer) {
    TextString s;
    EXPECT_EQ(s.length(), 0);
    EXPECT_EQ(s.capacity(), 1);
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
}

// "hello" takes exactly 6 bytes. After nine characters are appended, the copy gets exactly 15
// bytes for its 14 characters, whatever room the source had.
TEST(TextStringTest, ConstructionAndCopyAllocateExactly) {
    TextString s("hello");
    EXPECT_EQ(s.length(), 5);
    EXPECT_EQ(s.capacity(), 6);
    s += "!!!!!!!!!";  // grows to 15
    TextString copy(s);
    EXPECT_EQ(copy.capacity(), copy.length() + 1);
    EXPECT_STREQ(copy.c_str(), "hello!!!!!!!!!");
    copy[0] = 'j';  // deep copy: the source stays
    EXPECT_STREQ(s.c_str(), "hello!!!!!!!!!");
}

TEST(TextStringTest, OneCharacterAppendsDoubleTheRoom) {
    TextString s;
    struct Step {
        char c;
        const char* text;
        int capacity;
    };
    // When a single appended character no longer fits, capacity becomes twice the bytes then
    // needed. Adding 'a' to "" needs 2 bytes, so capacity is 4. "ab" and "abc" still fit in 4.
    // Adding 'd' needs 5, so capacity becomes 10.
    const Step steps[] = {{'a', "a", 4}, {'b', "ab", 4}, {'c', "abc", 4}, {'d', "abcd", 10}};
    for (const Step& step : steps) {
        s += step.c;
        EXPECT_STREQ(s.c_str(), step.text);
        EXPECT_EQ(s.length(), static_cast<int>(std::strlen(step.text)));
        EXPECT_EQ(s.capacity(), step.capacity) << "after appending " << step.c;
    }
    // The buffer is kept, not reallocated, while the text fits.
    TextString t;
    t += 'a';
    // Comparing the raw pointer catches a reallocation that an equal text and capacity would hide.
    const char* before = t.c_str();
    t += 'b';
    t += 'c';
    EXPECT_EQ(t.c_str(), before);
}

TEST(TextStringTest, LongerAppendsGetNoSpareRoom) {
    struct Case {
        const char* start;
        const char* appended;
        int capacity;
    };
    // Appending a whole TextString allocates exactly what is needed. "hello" plus " world" is 11
    // characters, so capacity is 12; "a" plus "bc" gives 4.
    const Case cases[] = {
        {"", "ab", 3},
        {"a", "bc", 4},
        {"hello", " world", 12},
        {"abc", "", 4},        // nothing appended: buffer unchanged
    };
    for (const Case& c : cases) {
        TextString s(c.start);
        s += TextString(c.appended);
        EXPECT_EQ(s.capacity(), c.capacity) << c.start << " + " << c.appended;
        EXPECT_EQ(std::string(s.c_str()), std::string(c.start) + c.appended);
    }
}

TEST(TextStringTest, AppendToItself) {
    TextString s("ab");
    // The source and the destination are the same buffer, so the appended text must be read before
    // it is overwritten.
    s += s;
    EXPECT_STREQ(s.c_str(), "abab");
    EXPECT_EQ(s.length(), 4);
    // Also when the buffer has room, so no reallocation protects the source.
    TextString roomy("0123456789");
    // roomy keeps its 11-byte buffer after this assignment, so the self-append that follows runs
    // in place.
    roomy = "xy";
    roomy += roomy;
    EXPECT_STREQ(roomy.c_str(), "xyxy");
}

TEST(TextStringTest, AssignmentReusesAndNeverShrinks) {
    TextString big("0123456789012345678901234567890123456789012345678");  // 49 chars, 50 bytes
    ASSERT_EQ(big.capacity(), 50);
    const char* buffer = big.c_str();

    // Assigning a single character reuses the 50-byte buffer: same pointer, same capacity, length
    // 1.
    big = 'x';
    EXPECT_STREQ(big.c_str(), "x");
    EXPECT_EQ(big.length(), 1);
    EXPECT_EQ(big.capacity(), 50);
    EXPECT_EQ(big.c_str(), buffer);

    // A copy allocates only for the current text, 2 bytes for "x", not the source's 50.
    TextString copy(big);
    EXPECT_EQ(copy.capacity(), 2);

    // Assigning a C string or a TextString keeps the larger buffer too.
    big = "short";
    EXPECT_EQ(big.capacity(), 50);
    big = TextString("other");
    EXPECT_EQ(big.capacity(), 50);
    EXPECT_STREQ(big.c_str(), "other");

    TextString small("ab");
    // Three bytes cannot hold 13 characters plus the terminator, so the string reallocates to 14.
    small = "a longer text";
    EXPECT_EQ(small.capacity(), 14);  // exactly what is needed

    // A default string's one-byte buffer cannot hold a character, so assigning 'q' gives 2 bytes.
    TextString empty;
    empty = 'q';
    EXPECT_EQ(empty.capacity(), 2);

    TextString self("same");
    const TextString& alias = self;
    // Assigning through an alias of itself must leave the text as it was.
    self = alias;
    EXPECT_STREQ(self.c_str(), "same");
}

TEST(TextStringTest, ConcatenationLeavesOperandsAlone) {
    const TextString folder("C:\\games\\");
    // Both forms of + build a new string. The operands are const, and folder is checked to be
    // unchanged.
    const TextString joined = folder + "status.html";
    EXPECT_STREQ(joined.c_str(), "C:\\games\\status.html");
    EXPECT_STREQ(folder.c_str(), "C:\\games\\");
    const TextString withChar = folder + 'x';
    EXPECT_STREQ(withChar.c_str(), "C:\\games\\x");
}

TEST(TextStringTest, Substr) {
    const TextString hello("hello");
    struct Case {
        int pos;
        int len;
        const char* expected;
    };
    // substr clamps its arguments. A negative pos counts as 0 (-5, 2 gives "he"). A length past
    // the end is cut short (3, 100 gives "lo"). A pos at or past the end, or a length of zero or
    // less, gives an empty string. The largest int as a length must not overflow pos plus len.
    // Every result is allocated exactly.
    const Case cases[] = {
        {-5, 2, "he"}, {3, 100, "lo"}, {5, 1, ""},  {1, 0, ""},       {2, -3, ""},
        {0, 5, "hello"}, {4, 1, "o"}, {9, 2, ""},  {1, 2147483647, "ello"},
    };
    for (const Case& c : cases) {
        const TextString sub = hello.substr(c.pos, c.len);
        EXPECT_STREQ(sub.c_str(), c.expected) << "substr(" << c.pos << ", " << c.len << ")";
        EXPECT_EQ(sub.capacity(), sub.length() + 1);
    }
}

TEST(TextStringTest, Find) {
    const TextString hello("hello");
    struct Case {
        const char* pattern;
        int expected;
    };
    // find returns the index of the first match, so "l" and "ll" both give 2, and it returns -1
    // when there is none. An empty pattern matches at 0. A pattern longer than the text, such as
    // "hello!", never matches.
    const Case cases[] = {
        {"lo", 3}, {"", 0}, {"hello!", -1}, {"hello", 0}, {"l", 2}, {"o", 4}, {"x", -1}, {"ll", 2},
    };
    for (const Case& c : cases) EXPECT_EQ(hello.find(c.pattern), c.expected) << c.pattern;
    EXPECT_EQ(TextString().find(""), 0);
    EXPECT_EQ(TextString().find("a"), -1);
}

TEST(TextStringTest, Equality) {
    EXPECT_TRUE(TextString("abc") == TextString("abc"));
    EXPECT_FALSE(TextString("abc") != TextString("abc"));
    EXPECT_TRUE(TextString("abc") != TextString("abd"));
    EXPECT_FALSE(TextString("abc") == TextString("abd"));
    // A prefix is not equal to the longer string, so "ab" and "abc" differ.
    EXPECT_TRUE(TextString("abc") != TextString("ab"));
    EXPECT_TRUE(TextString("/") == "/");
    EXPECT_TRUE(TextString() == "");
}

TEST(TextStringTest, IndexReadsAndWrites) {
    TextString s("hello");
    EXPECT_EQ(s[0], 'h');
    EXPECT_EQ(s[4], 'o');
    s[0] = 'j';
    EXPECT_STREQ(s.c_str(), "jello");
    EXPECT_EQ(s.length(), 5);
}

TEST(TextStringTest, StreamOutputWritesTheTextOnly) {
    std::ostringstream out;
    // Only the characters are written, with no quotes or length. An empty string writes nothing,
    // so the output is exactly "a b|".
    out << TextString("a b") << '|' << TextString();
    EXPECT_EQ(out.str(), "a b|");
}

TEST(TextStringDeathTest, IndexOutOfRangeEndsTheProcess) {
    TextString s("hello");
    // Valid indices run from 0 to length-1. The terminator's position, 5 here, fails like -1 does.
    // The message ends with the string's text, which is empty for an empty string.
    EXPECT_EXIT(s[5], ::testing::ExitedWithCode(1), "^index out of range: 5 string: hello\n$");
    EXPECT_EXIT(s[-1], ::testing::ExitedWithCode(1), "^index out of range: -1 string: hello\n$");
    const TextString empty;
    EXPECT_EXIT(empty[0], ::testing::ExitedWithCode(1), "^index out of range: 0 string: \n$");
}

// Words read one after another until the stream fails, with the stream state
// after each read.
struct WordCase {
    const char* input;
    std::vector<std::string> words;  // every read that left the stream good
    std::string lastWord;            // what the failing read left in the target
};

// A read that reaches end of input after collecting a word fails the stream but still leaves that
// word in the target: "  alpha beta" gives "alpha" with the stream good, then "beta" with it
// failed. Input that ends in white space, or has no word at all, leaves the target empty, which
// the initial "stale" shows. Tab, CR, LF, vertical tab and form feed are all skipped as
// separators.
TEST(TextStringTest, WordReader) {
    const WordCase cases[] = {
        {"  alpha beta", {"alpha"}, "beta"},
        {"alpha beta\n", {"alpha", "beta"}, ""},
        {"", {}, ""},
        {" \t\r\n\v\f ", {}, ""},
        {"one\ttwo\r\nthree", {"one", "two"}, "three"},
        {"-5\n", {"-5"}, ""},
        {"caf\xc3\xa9 x", {"caf\xc3\xa9"}, "x"},  // bytes from 128 up are not white space
    };
    for (const WordCase& c : cases) {
        std::istringstream in(c.input);
        TextString word("stale");
        std::vector<std::string> got;
        while (in >> word) got.push_back(word.c_str());
        EXPECT_EQ(got, c.words) << "input: " << c.input;
        EXPECT_EQ(std::string(word.c_str()), c.lastWord) << "input: " << c.input;
        EXPECT_TRUE(in.fail());
    }
}

TEST(TextStringTest, WordReaderPushesBackTheSeparator) {
    std::istringstream in("  alpha beta");
    TextString word;
    ASSERT_TRUE(in >> word);
    EXPECT_STREQ(word.c_str(), "alpha");
    // The blank after "alpha" stays in the stream. Reading "beta" up to the end of input then sets
    // both fail and eof.
    EXPECT_EQ(in.peek(), ' ');
    in >> word;
    EXPECT_STREQ(word.c_str(), "beta");
    EXPECT_TRUE(in.fail());
    EXPECT_TRUE(in.eof());
}

TEST(TextStringTest, WordReaderThenLineReader) {
    // A line read after a word starts at the white space the word left behind.
    std::istringstream in("12 rest of line\nnext");
    TextString word, line;
    in >> word;
    getline(in, line);
    EXPECT_STREQ(word.c_str(), "12");
    // Because the word reader leaves the separator in the stream, the line starts with that space.
    EXPECT_STREQ(line.c_str(), " rest of line");
    getline(in, line);
    EXPECT_STREQ(line.c_str(), "next");
}

TEST(TextStringTest, LineReader) {
    struct Case {
        std::string input;
        std::vector<std::string> lines;  // reads that left the stream good
        std::string last;                // the failing read's text
    };
    // getline keeps the carriage return of "\r\n", so the line is "one\r", and it keeps leading
    // and trailing blanks and tabs. An empty line is a good read with empty text. A last line with
    // no newline is returned by the read that fails, and empty input clears the stale text.
    const Case cases[] = {
        {"one\r\ntwo", {"one\r"}, "two"},
        {"\n", {""}, ""},
        {"\n\nx\n", {"", "", "x"}, ""},
        {"", {}, ""},
        {"  lead\tand trail  \n", {"  lead\tand trail  "}, ""},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        TextString line("stale");
        std::vector<std::string> got;
        while (getline(in, line)) got.push_back(line.c_str());
        EXPECT_EQ(got, c.lines);
        EXPECT_EQ(std::string(line.c_str()), c.last);
    }
}

TEST(TextStringTest, EmptyLineLeavesStreamGood) {
    std::istringstream in("\nafter");
    TextString line("stale");
    getline(in, line);
    // An empty line gives length 0 but leaves the stream good. The next read gets "after" and
    // fails because no newline follows it.
    EXPECT_TRUE(in.good());
    EXPECT_EQ(line.length(), 0);
    getline(in, line);
    EXPECT_STREQ(line.c_str(), "after");
    EXPECT_TRUE(in.fail());
}

}  // namespace
