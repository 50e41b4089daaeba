#pragma once

#include <QtGlobal>
#include <cstring>
#include <string_view>

// Textual searches for tags in XML held as bytes, for the splitters that cut
// a part's rows apart before they are parsed.
namespace XmlTagSearch {

// The first `needle` in `hay` from `from`, or npos; memmem skips through
// the many other tags far faster than a search that stops at every '<'.
inline size_t find(std::string_view hay, std::string_view needle, size_t from) {
    if (from >= hay.size())
        return std::string_view::npos;
    const void* at = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
    return at ? size_t(static_cast<const char*>(at) - hay.data()) : std::string_view::npos;
}

// A character that ends a tag's name.
inline bool isDelimiter(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/';
}

// The position of the next start of the tag `open` ("<row") at or after
// `from`, its name whole; -1 when none is whole in `held`.
inline qsizetype tagStart(std::string_view held, std::string_view open, qsizetype from) {
    for (size_t i = find(held, open, size_t(from)); i != std::string_view::npos; i = find(held, open, i + 1)) {
        const size_t after = i + open.size();
        if (after >= held.size())
            return -1;
        if (isDelimiter(held[after]))
            return qsizetype(i);
    }
    return -1;
}

// Markup that could hide tags from a textual cut: a comment, CDATA section,
// declaration or processing instruction ("<!", "<?").
inline bool hidesMarkup(std::string_view text) {
    for (size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1))
        if (i + 1 < text.size() && (text[i + 1] == '!' || text[i + 1] == '?'))
            return true;
    return false;
}

} // namespace XmlTagSearch
