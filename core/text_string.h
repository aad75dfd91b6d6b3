#pragma once

#include <iosfwd>

// The program's own owned, growable byte string. Every path, URL, file name
// and configuration token is one. Copies are deep; the buffer always holds the
// text followed by a NUL byte.
//
// Capacity policy: construction and copies allocate exactly length + 1 bytes;
// assignment reuses the buffer when it is large enough and never shrinks it;
// appending reuses the buffer while the result fits, otherwise allocates
// exactly what is needed, doubled for one-character appends so that the
// character-by-character readers stay linear.
class TextString {
public:
    TextString();
    TextString(const char* text);  // implicit on purpose: "folder" + "\\name" joins
    TextString(const TextString& other);
    ~TextString();

    TextString& operator=(const TextString& other);
    TextString& operator=(const char* text);
    TextString& operator=(char c);

    int length() const { return len_; }
    int capacity() const { return cap_; }
    const char* c_str() const { return buf_; }

    // Bounds-tested: an index outside 0..length-1 ends the process with
    // "index out of range: <k> string: <text>" and status 1.
    char& operator[](int k);
    const char& operator[](int k) const;

    TextString& operator+=(const TextString& rhs);
    TextString& operator+=(char c);

    TextString substr(int pos, int len) const;
    int find(const TextString& pattern) const;

private:
    void assign(const char* text, int n);
    [[noreturn]] void indexError(int k) const;

    int len_;
    int cap_;
    char* buf_;
};

TextString operator+(const TextString& lhs, const TextString& rhs);
TextString operator+(const TextString& lhs, char c);
bool operator==(const TextString& lhs, const TextString& rhs);
bool operator!=(const TextString& lhs, const TextString& rhs);

std::ostream& operator<<(std::ostream& out, const TextString& text);
// Reads one white-space-delimited word; the white space that ends it stays in
// the stream. At end of input right after a word the word is kept and the
// stream is failed.
std::istream& operator>>(std::istream& in, TextString& word);
// Reads one line; the line feed is consumed and not stored, a carriage return
// is an ordinary character.
std::istream& getline(std::istream& in, TextString& line);
