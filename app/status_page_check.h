#pragma once

// Decides, without the toolkit, whether the status page view may be given a
// page. The toolkit's HTML view lays pages out recursively: deep nesting ends
// the process (nested tables or fonts, from about 7,000 levels), nested lists
// take exponential time (20 levels of <ul><li> about a second, 50 for ever),
// and many stray cells or items take quadratic time. The limits keep a wide
// margin below all of that and far above what a news page needs.

#include <cstddef>
#include <string>

struct StatusPageLimits {
    std::size_t maxBytes = 256 * 1024;
    int maxDepth = 64;      // elements open inside one another
    int maxListDepth = 8;   // <ul> and <ol> open inside one another
    int maxTags = 4000;     // start tags in the whole page
};

// True when the view can lay `html` out safely within the limits.
bool statusPageIsSafe(const std::string& html, const StatusPageLimits& limits = StatusPageLimits());
