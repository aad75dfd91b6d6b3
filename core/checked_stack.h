#pragma once

#include "core/checked_vector.h"
#include "core/text_string.h"

// A stack of texts on a CheckedVector: room for 10, doubling when full.
// Popping an empty stack ends the process with
// "error, popping an empty stack" and status 1.
class CheckedStack {
public:
    CheckedStack();

    bool isEmpty() const { return top_ == -1; }
    // Forgets the values; the storage keeps its size and its texts.
    void clear() { top_ = -1; }
    void push(const TextString& x);
    TextString popTop();

    // Read-only view of the storage, whose size is the stack's capacity.
    const CheckedVector<TextString>& storage() const { return storage_; }

private:
    int top_;
    CheckedVector<TextString> storage_;
};
