/*
 * Tests CheckedVector and CheckedStack by what callers can observe: the vector's default elements,
 * resizing and checked indexing, and the stack's push, pop, clear and growth. The stack's backing
 * vector is inspected through storage(). The helper contents turns a vector of TextString into
 * std::string values, so a whole vector can be compared with one EXPECT_EQ. The death tests run
 * the bad index and the empty pop in a child process and match the exact message and exit code 1,
 * so any change to that wording must be made here too.
 */
#include "core/checked_stack.h"
#include "core/checked_vector.h"
#include "core/text_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads every element through the checked operator[], so each comparison also runs the index check
// on the valid indices 0 to size-1.
std::vector<std::string> contents(const CheckedVector<TextString>& v) {
    std::vector<std::string> out;
    for (int i = 0; i < v.size(); ++i) out.push_back(v[i].c_str());
    return out;
}

// A size of zero is a legal construction; a size of n default-constructs n empty strings.
TEST(CheckedVectorTest, ConstructsDefaultElements) {
    CheckedVector<TextString> empty(0);
    EXPECT_EQ(empty.size(), 0);
    CheckedVector<TextString> three(3);
    EXPECT_EQ(contents(three), (std::vector<std::string>{"", "", ""}));
}

TEST(CheckedVectorTest, ResizeKeepsTheLeadingElements) {
    struct Case {
        int newSize;
        std::vector<std::string> expected;
    };
    // Each case starts again from a fresh a, b, c. Growing keeps those three and appends empty
    // elements; shrinking drops elements from the end. For example, 5 gives a, b, c, "", "", and 0
    // leaves nothing.
    const Case cases[] = {
        {5, {"a", "b", "c", "", ""}},
        {3, {"a", "b", "c"}},
        {2, {"a", "b"}},
        {0, {}},
    };
    for (const Case& c : cases) {
        CheckedVector<TextString> v(3);
        v[0] = "a";
        v[1] = "b";
        v[2] = "c";
        v.resize(c.newSize);
        EXPECT_EQ(v.size(), c.newSize);
        EXPECT_EQ(contents(v), c.expected) << "resize to " << c.newSize;
    }
    // Growing from zero covers the path where there are no earlier elements to carry over.
    CheckedVector<TextString> grown(0);
    grown.resize(1);
    ASSERT_EQ(grown.size(), 1);
    EXPECT_STREQ(grown[0].c_str(), "");
}

TEST(CheckedVectorTest, GrowingOneAtATimeKeepsRecords) {
    struct Record {
        double version = 0;
        TextString description;
    };
    CheckedVector<Record> list(0);
    // Fifty one-step resizes, each followed by a write to the new last slot. The second loop
    // checks that each record survived every later resize: record 13 must still hold version 6.5
    // and description "v3".
    for (int i = 0; i < 50; ++i) {
        list.resize(list.size() + 1);
        list[i].version = i * 0.5;
        list[i].description = TextString("v") + static_cast<char>('0' + i % 10);
    }
    ASSERT_EQ(list.size(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(list[i].version, i * 0.5);
        EXPECT_EQ(list[i].description, TextString("v") + static_cast<char>('0' + i % 10));
    }
}

TEST(CheckedVectorDeathTest, BadIndexEndsTheProcess) {
    struct Case {
        int size;
        int index;
        const char* message;
    };
    // The message gives the bad index and size-1 as the max index, so an empty vector reports -1.
    // An index equal to the size is rejected, and so is a negative index.
    const Case cases[] = {
        {0, 0, "^Illegal vector index: 0 max index = -1\n$"},
        {3, 3, "^Illegal vector index: 3 max index = 2\n$"},
        {3, -1, "^Illegal vector index: -1 max index = 2\n$"},
    };
    for (const Case& c : cases) {
        CheckedVector<TextString> v(c.size);
        EXPECT_EXIT(v[c.index], ::testing::ExitedWithCode(1), c.message);
        // operator[] on a const reference is a separate overload, so its check is tested on its
        // own.
        const CheckedVector<TextString>& constView = v;
        EXPECT_EXIT(constView[c.index], ::testing::ExitedWithCode(1), c.message);
    }
}

TEST(CheckedStackTest, NewStackIsEmptyWithRoomForTen) {
    CheckedStack stack;
    EXPECT_TRUE(stack.isEmpty());
    EXPECT_EQ(contents(stack.storage()), std::vector<std::string>(10, ""));
}

// Storage stays at 10 through the tenth push and becomes 20 at the eleventh. Popping returns the
// items in reverse push order and never shrinks storage, which is still 20 when the stack is
// empty.
TEST(CheckedStackTest, GrowsAtTheEleventhPushAndPopsInReverse) {
    CheckedStack stack;
    for (int i = 0; i < 11; ++i) {
        stack.push(TextString("item") + static_cast<char>('a' + i));
        EXPECT_EQ(stack.storage().size(), i < 10 ? 10 : 20) << "after push " << i + 1;
    }
    for (int i = 10; i >= 0; --i) {
        ASSERT_FALSE(stack.isEmpty());
        EXPECT_EQ(stack.popTop(), TextString("item") + static_cast<char>('a' + i));
    }
    EXPECT_TRUE(stack.isEmpty());
    EXPECT_EQ(stack.storage().size(), 20);
}

// clear resets only the top position. Storage stays at 10 and the old slot contents stay, so after
// "fresh" goes into slot 0, slot 1 still reads "two".
TEST(CheckedStackTest, ClearKeepsStorageAndNextPushWritesSlotZero) {
    CheckedStack stack;
    for (const char* s : {"one", "two", "three"}) stack.push(s);
    stack.clear();
    EXPECT_TRUE(stack.isEmpty());
    EXPECT_EQ(stack.storage().size(), 10);
    stack.push("fresh");
    EXPECT_EQ(contents(stack.storage())[0], "fresh");
    EXPECT_EQ(contents(stack.storage())[1], "two");  // slots above the top are not cleared
    EXPECT_EQ(stack.popTop(), TextString("fresh"));
    EXPECT_TRUE(stack.isEmpty());
}

TEST(CheckedStackTest, PopReturnsACopy) {
    CheckedStack stack;
    stack.push("kept");
    TextString popped = stack.popTop();
    // Changing the popped string must leave slot 0 as it was, which shows that popTop hands back
    // its own string and not a reference into storage.
    popped[0] = 'K';
    EXPECT_STREQ(stack.storage()[0].c_str(), "kept");
}

TEST(CheckedStackDeathTest, PoppingAnEmptyStackEndsTheProcess) {
    CheckedStack stack;
    EXPECT_EXIT(stack.popTop(), ::testing::ExitedWithCode(1), "^error, popping an empty stack\n$");
    // A stack emptied by popping must fail the same way as one that was never pushed.
    stack.push("x");
    stack.popTop();
    EXPECT_EXIT(stack.popTop(), ::testing::ExitedWithCode(1), "^error, popping an empty stack\n$");
}

}  // namespace
