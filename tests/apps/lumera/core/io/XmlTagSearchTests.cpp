#include "io/XmlTagSearch.h"

#include <gtest/gtest.h>
#include <string>

// A tag is found where a plain search finds it, wherever it stands against
// the blocks of bytes looked at at once: in texts of every length up to a
// few blocks, dense with the tag's first and last bytes and with look-alikes
// of the tag, the tag put at each place or nowhere, searched from each start.
TEST(XmlTagSearch, FindsWhatAPlainSearchFinds) {
    const std::string tags[] = {"</table:table>", "<row", "<>", "<"};
    std::uint32_t state = 2024;
    const auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (const std::string& tag : tags) {
        // Bytes of the tag, so that its ends and pieces of it come up everywhere.
        const std::string bytes = tag + "x";
        for (size_t length = 0; length < 52; ++length) {
            for (size_t place = 0; place <= length + 1; ++place) {
                std::string text(length, ' ');
                for (char& c : text)
                    c = bytes[next(std::uint32_t(bytes.size()))];
                if (place + tag.size() <= length)
                    text.replace(place, tag.size(), tag);
                for (size_t from = 0; from <= length + 1; ++from) {
                    const size_t expected = from >= text.size() ? std::string::npos : text.find(tag, from);
                    ASSERT_EQ(XmlTagSearch::find(text, tag, from), expected)
                        << "tag " << tag << " in \"" << text << "\" from " << from;
                }
            }
        }
    }
}
