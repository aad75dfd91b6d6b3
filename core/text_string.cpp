/*
 * A heap-backed text with an explicit length, so its bytes may hold NULs, and a capacity that
 * grows on assignment or append. Any bad index ends the process. Stream input reads
 * whitespace-separated words or newline-ended lines, each built one char at a time.
 */
#include "core/text_string.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>

TextString::TextString() : len_(0), cap_(1), buf_(new char[1]) { buf_[0] = '\0'; }

TextString::TextString(const char* text)
    : len_(static_cast<int>(std::strlen(text))), cap_(len_ + 1), buf_(new char[cap_]) {
    // Copies the terminator too, since cap_ is len_ + 1.
    std::memcpy(buf_, text, cap_);
}

TextString::TextString(const TextString& other)
    : len_(other.len_), cap_(other.len_ + 1), buf_(new char[cap_]) {
    std::memcpy(buf_, other.buf_, len_);
    buf_[len_] = '\0';
}

TextString::~TextString() { delete[] buf_; }

// Copies n bytes (which may hold NULs) plus a terminator, reusing the buffer
// when it is large enough.
void TextString::assign(const char* text, int n) {
    if (cap_ < n + 1) {
        char* fresh = new char[n + 1];
        delete[] buf_;
        buf_ = fresh;
        cap_ = n + 1;
    }
    std::memmove(buf_, text, n);
    buf_[n] = '\0';
    len_ = n;
}

TextString& TextString::operator=(const TextString& other) {
    if (this != &other) assign(other.buf_, other.len_);
    return *this;
}

TextString& TextString::operator=(const char* text) {
    assign(text, static_cast<int>(std::strlen(text)));
    return *this;
}

TextString& TextString::operator=(char c) {
    // A buffer of at least two bytes already holds the char and its terminator.
    if (cap_ < 2) {
        delete[] buf_;
        buf_ = new char[2];
        cap_ = 2;
    }
    buf_[0] = c;
    buf_[1] = '\0';
    len_ = 1;
    return *this;
}

void TextString::indexError(int k) const {
    std::cerr << "index out of range: " << k << " string: " << buf_ << std::endl;
    std::exit(1);
}

char& TextString::operator[](int k) {
    // Valid indexes run from 0 to len_ - 1, so the terminator can't be reached this way.
    if (k < 0 || k >= len_) indexError(k);
    return buf_[k];
}

const char& TextString::operator[](int k) const {
    if (k < 0 || k >= len_) indexError(k);
    return buf_[k];
}

TextString& TextString::operator+=(const TextString& rhs) {
    const TextString source(rhs);  // appending an object to itself reads an unchanged copy
    const int combined = len_ + source.len_;
    // A one-char append doubles the fitted capacity, so a text built char by char is rarely
    // reallocated. For example, len 3 and cap 4 plus one char gives cap 10.
    if (combined >= cap_) {
        int newCap = combined + 1;
        if (source.len_ == 1) newCap *= 2;
        char* fresh = new char[newCap];
        std::memcpy(fresh, buf_, len_ + 1);
        delete[] buf_;
        buf_ = fresh;
        cap_ = newCap;
    }
    std::memcpy(buf_ + len_, source.buf_, source.len_ + 1);
    len_ = combined;
    return *this;
}

TextString& TextString::operator+=(char c) {
    TextString one;
    // Goes through a one-char TextString so that the doubling rule in += applies.
    one = c;
    return *this += one;
}

TextString TextString::substr(int pos, int len) const {
    // Negative positions clamp to 0 and a length past the end is cut, so "abcdef".substr(4, 10)
    // gives "ef". A pos at or beyond the end, or a len of 0 or less, gives empty.
    if (pos < 0) pos = 0;
    TextString result;
    if (pos >= len_ || len <= 0) return result;
    long long last = static_cast<long long>(pos) + len - 1;  // no overflow for huge len
    if (last >= len_) last = len_ - 1;
    result.assign(buf_ + pos, static_cast<int>(last - pos + 1));
    return result;
}

int TextString::find(const TextString& pattern) const {
    // Returns the first match or -1; an empty pattern matches at 0.
    if (pattern.len_ > len_) return -1;
    for (int i = 0; i <= len_ - pattern.len_; ++i) {
        if (std::strncmp(buf_ + i, pattern.buf_, pattern.len_) == 0) return i;
    }
    return -1;
}

TextString operator+(const TextString& lhs, const TextString& rhs) {
    TextString result(lhs);
    result += rhs;
    return result;
}

TextString operator+(const TextString& lhs, char c) {
    TextString result(lhs);
    result += c;
    return result;
}

bool operator==(const TextString& lhs, const TextString& rhs) {
    // strcmp compares the bytes before the first NUL.
    return std::strcmp(lhs.c_str(), rhs.c_str()) == 0;
}

bool operator!=(const TextString& lhs, const TextString& rhs) { return !(lhs == rhs); }

std::ostream& operator<<(std::ostream& out, const TextString& text) { return out << text.c_str(); }

static bool isWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::istream& operator>>(std::istream& in, TextString& word) {
    word = "";
    char c;
    in >> c;  // formatted: skips leading white space
    // When only white space is left, the word stays empty and the stream reports failure.
    if (!in) return in;
    for (;;) {
        word += c;
        if (!in.get(c)) return in;
        // The white space that ends a word is put back for the next read.
        if (isWhite(c)) {
            in.putback(c);
            return in;
        }
    }
}

std::istream& getline(std::istream& in, TextString& line) {
    line = "";
    char c;
    while (in.get(c) && c != '\n') line += c;
    // The ending newline has been consumed and is not part of line.
    return in;
}
