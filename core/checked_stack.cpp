/*
 * A growable text stack in which top_ is the last used slot, or -1 when the stack is empty.
 */
#include "core/checked_stack.h"

#include <cstdlib>
#include <iostream>

CheckedStack::CheckedStack() : top_(-1), storage_(10) {}

void CheckedStack::push(const TextString& x) {
    // Grows before the slot would fall outside the storage: the eleventh push doubles it from 10
    // to 20.
    if (top_ + 1 >= storage_.size()) storage_.resize(2 * storage_.size());
    ++top_;
    storage_[top_] = x;
}

TextString CheckedStack::popTop() {
    if (isEmpty()) {
        std::cerr << "error, popping an empty stack" << std::endl;
        std::exit(1);
    }
    TextString value(storage_[top_]);
    --top_;
    return value;
}
