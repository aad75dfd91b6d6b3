#pragma once

// The update files: readers of "serverconfig.cfg" and "current.cfg", and the
// writer of "current.cfg".

#include <istream>

#include "core/checked_vector.h"
#include "core/text_string.h"

struct VersionEntry {
    double version = 0;
    TextString description;  // rest of the version line, starting with the blank(s) after the number
};

struct FileEntry {
    TextString url;
    TextString localPath;    // relative path as read; full path after planning, or "Skip"
    TextString displayPath;  // the relative path as read, never changed
};

// The number at the start of folder + "current.cfg"; -1 when the file is
// missing, unreadable or does not begin with a number.
double readInstalledVersion(const TextString& folder);

// Consumes the status line and the second line; true when the client is
// outdated (status line begins with an upper-case "X"; an empty line is not).
bool readServerHeader(std::istream& in);

// Reads version lines up to the -5 marker and appends them to `out`, in file
// order. Returns false when the input ended or failed before the marker; the
// lines read until then are still appended.
bool readVersionList(std::istream& in, CheckedVector<VersionEntry>& out);

// Reads and drops one word.
void skipSeparator(std::istream& in);

// Reads file entries up to the -5 marker entry and appends to `out`, in file
// order, only those newer than `installed`. Returns false when the input ended
// or failed before the marker.
bool readFileList(std::istream& in, double installed, CheckedVector<FileEntry>& out);

// Replaces folder + "current.cfg" with the version in "%g" form and no line
// end, atomically: the new file is written beside it and renamed over it. False
// when any step failed; the old file is then as it was. The caller holds the
// folder's update lock.
bool writeInstalledVersion(const TextString& folder, double version);

// A version in the streams' default format ("%g": six significant digits).
TextString formatVersion(double version);
