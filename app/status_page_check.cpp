#include "app/status_page_check.h"

#include <cctype>
#include <map>
#include <vector>

namespace {

struct Tag {
    std::string name;  // lower case
    bool end;
};

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// The start and end tags of the page in order, comments and declarations
// left out. A '<' that does not begin a tag is text, as for the view.
// Returns false as soon as there are more start tags than `maxTags`.
bool scanTags(const std::string& html, int maxTags, std::vector<Tag>& tags) {
    int starts = 0;
    std::size_t i = 0;
    const std::size_t n = html.size();
    while ((i = html.find('<', i)) != std::string::npos) {
        if (html.compare(i, 4, "<!--") == 0) {
            const std::size_t close = html.find("-->", i + 4);
            if (close == std::string::npos) break;
            i = close + 3;
            continue;
        }
        const bool end = i + 1 < n && html[i + 1] == '/';
        std::size_t nameStart = i + (end ? 2 : 1);
        if (nameStart >= n || !std::isalpha(static_cast<unsigned char>(html[nameStart]))) {
            if (nameStart < n && (html[nameStart] == '!' || html[nameStart] == '?')) {
                const std::size_t close = html.find('>', nameStart);
                if (close == std::string::npos) break;
                i = close + 1;
            } else {
                ++i;
            }
            continue;
        }
        std::size_t j = nameStart;
        std::string name;
        while (j < n && isNameChar(html[j])) name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[j++])));
        // The tag ends at the first '>' outside quoted attribute values.
        char quote = 0;
        while (j < n && (quote != 0 || html[j] != '>')) {
            if (quote != 0 && html[j] == quote) quote = 0;
            else if (quote == 0 && (html[j] == '"' || html[j] == '\'')) quote = html[j];
            ++j;
        }
        tags.push_back({name, end});
        if (!end && ++starts > maxTags) return false;
        i = j + 1;
    }
    return true;
}

}  // namespace

bool statusPageIsSafe(const std::string& html, const StatusPageLimits& limits) {
    if (html.size() > limits.maxBytes) return false;
    std::vector<Tag> tags;
    if (!scanTags(html, limits.maxTags, tags)) return false;

    // As the view does, an end tag closes the latest unclosed start tag of the
    // same name; a start tag without an end tag encloses nothing.
    std::vector<int> closedAt(tags.size(), -1);
    std::map<std::string, std::vector<std::size_t>> open;
    for (std::size_t k = 0; k < tags.size(); ++k) {
        std::vector<std::size_t>& same = open[tags[k].name];
        if (!tags[k].end) {
            same.push_back(k);
        } else if (!same.empty()) {
            closedAt[same.back()] = static_cast<int>(k);
            same.pop_back();
        }
    }

    // Depth at each tag: the start tags whose element is still open there.
    std::vector<int> closingHere(tags.size(), 0);
    std::vector<int> listsClosingHere(tags.size(), 0);
    int depth = 0;
    int listDepth = 0;
    for (std::size_t k = 0; k < tags.size(); ++k) {
        depth -= closingHere[k];
        listDepth -= listsClosingHere[k];
        if (tags[k].end || closedAt[k] < 0) continue;
        const bool list = tags[k].name == "ul" || tags[k].name == "ol";
        ++depth;
        ++closingHere[static_cast<std::size_t>(closedAt[k])];
        if (list) {
            ++listDepth;
            ++listsClosingHere[static_cast<std::size_t>(closedAt[k])];
        }
        if (depth > limits.maxDepth || listDepth > limits.maxListDepth) return false;
    }
    return true;
}
