// Which news pages the status page view is given: a table of pages at and
// beyond each limit, with the markup that the view reads differently from a
// plain tag count (unclosed tags, comments, quoted '>').

#include <gtest/gtest.h>

#include <string>

#include "app/status_page_check.h"

namespace {

std::string repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
}

std::string nested(const std::string& open, const std::string& close, int depth) {
    return repeat(open, depth) + "x" + repeat(close, depth);
}

TEST(StatusPageCheckTest, RefusesPagesBeyondTheLimits) {
    const StatusPageLimits limits;
    // <html><body> add two levels to a page's own nesting.
    const auto page = [](const std::string& body) { return "<html><body>" + body + "</body></html>"; };
    struct {
        const char* label;
        std::string html;
        bool safe;
    } cases[] = {
        {"ordinary news", page("<h1>News</h1><p>Version <b>1.2</b> is out.</p><table><tr><td>a</td></tr></table>"),
         true},
        {"empty", "", true},
        {"plain text", "no markup at all", true},
        {"nesting at the limit", page(nested("<div>", "</div>", limits.maxDepth - 2)), true},
        {"nesting beyond the limit", page(nested("<div>", "</div>", limits.maxDepth - 1)), false},
        {"nested tables that crash the view", nested("<table><tr><td>", "</td></tr></table>", 10000), false},
        {"upper-case tags count alike", page(nested("<DIV>", "</div>", limits.maxDepth)), false},
        {"end tags that cross", page(nested("<b><i>", "</b></i>", limits.maxDepth)), false},
        // Without an end tag an element encloses nothing, as in the view.
        {"many unclosed paragraphs", page(repeat("<p>text", 1000)), true},
        {"lists at the limit", page(nested("<ul><li>", "</li></ul>", limits.maxListDepth)), true},
        {"lists beyond the limit", page(nested("<ul><li>", "</li></ul>", limits.maxListDepth + 1)), false},
        {"ordered lists count too", page(nested("<ol><li>", "</li></ol>", limits.maxListDepth + 1)), false},
        {"tags at the limit", repeat("<br>", limits.maxTags), true},
        {"tags beyond the limit", repeat("<br>", limits.maxTags + 1), false},
        {"stray cells beyond the limit", repeat("<td>x</td>", limits.maxTags + 1), false},
        {"bytes at the limit", std::string(limits.maxBytes, 'a'), true},
        {"bytes beyond the limit", std::string(limits.maxBytes + 1, 'a'), false},
        {"tags inside a comment are text", page("<!--" + nested("<div>", "</div>", 100) + "-->"), true},
        {"a quoted '>' does not end the tag", page(nested("<div title='>'>", "</div>", limits.maxDepth - 1)), false},
        {"a '<' that begins no tag", page(repeat("a < b <= c ", 2000)), true},
        {"an unterminated comment", page("<!-- " + nested("<div>", "</div>", 100)), true},
        {"declarations", "<!DOCTYPE html><?xml version='1.0'?>" + page("x"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(statusPageIsSafe(c.html, limits), c.safe);
    }
}

}  // namespace
