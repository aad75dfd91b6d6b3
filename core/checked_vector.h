#pragma once

#include <iostream>
#include <cstdlib>

// An owned array whose size changes only through resize(), with a
// bounds-tested index. A bad index ends the process with
// "Illegal vector index: <k> max index = <size-1>" and status 1.
// Elements are always default-constructed, then assigned.
template <typename T>
class CheckedVector {
public:
    explicit CheckedVector(int n) : size_(n), data_(new T[n]) {}
    ~CheckedVector() { delete[] data_; }
    CheckedVector(const CheckedVector&) = delete;
    CheckedVector& operator=(const CheckedVector&) = delete;

    int size() const { return size_; }

    T& operator[](int k) {
        check(k);
        return data_[k];
    }
    const T& operator[](int k) const {
        check(k);
        return data_[k];
    }

    // Always builds a new array; keeps the first min(newSize, size) elements.
    void resize(int newSize) {
        const int keep = newSize < size_ ? newSize : size_;
        T* fresh = new T[newSize];
        for (int i = 0; i < keep; ++i) fresh[i] = data_[i];
        delete[] data_;
        data_ = fresh;
        size_ = newSize;
    }

private:
    void check(int k) const {
        if (k < 0 || k >= size_) {
            std::cerr << "Illegal vector index: " << k << " max index = " << size_ - 1 << std::endl;
            std::exit(1);
        }
    }

    int size_;
    T* data_;
};
