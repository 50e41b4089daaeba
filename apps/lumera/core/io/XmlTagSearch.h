#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Textual searches for tags in XML held as bytes, for the splitters that cut
// a part's rows apart before they are parsed.
namespace XmlTagSearch {

// The first `needle` in `hay` from `from`, or npos. Where the processor
// compares sixteen bytes at once, the places whose bytes at the needle's two
// ends match are found sixteen at a time and only those are compared whole:
// far faster through the many other tags than memmem, which is left the
// last few places.
inline size_t find(std::string_view hay, std::string_view needle, size_t from) {
    if (from >= hay.size())
        return std::string_view::npos;
    const char* const s = hay.data();
    const size_t n = needle.size();
    size_t i = from;
#if defined(__SSE2__)
    if (n >= 2 && hay.size() - from >= n) {
        const size_t lastStart = hay.size() - n;
        const __m128i first = _mm_set1_epi8(needle.front());
        const __m128i last = _mm_set1_epi8(needle.back());
        for (; i + 15 <= lastStart; i += 16) {
            const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + n - 1));
            auto both = unsigned(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last))));
            for (; both != 0; both &= both - 1) {
                const size_t at = i + size_t(__builtin_ctz(both));
                if (std::memcmp(s + at + 1, needle.data() + 1, n - 2) == 0)
                    return at;
            }
        }
    }
#endif
    if (i >= hay.size())
        return std::string_view::npos;
    const void* at = memmem(s + i, hay.size() - i, needle.data(), n);
    return at ? size_t(static_cast<const char*>(at) - s) : std::string_view::npos;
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

// Pieces' worth of bytes a splitter holds at most while no row starts to cut at.
inline constexpr qsizetype kMaxHeldPieces = 32;

// Hands `take` the length of each run of whole rows at the front of `held`
// that reaches past `pieceSize()` (up to the next start of `rowTag`); `take`
// takes that many bytes off the front. Bytes searched in vain are not searched
// again as more arrive (`scanned` keeps how far a search got, short of a tag
// it may have cut; zero it when bytes are taken off otherwise). False once
// `take` fails, or when the rows run on past kMaxHeldPieces pieces of
// `fullPiece` bytes uncut: the caller then stops splitting and reads the part
// whole, as it streams.
template <typename Size, typename Take>
bool cutRows(const QByteArray& held, std::string_view rowTag, Size&& pieceSize, qsizetype fullPiece,
             qsizetype& scanned, Take&& take) {
    for (;;) {
        const qsizetype from = std::max(pieceSize(), scanned - qsizetype(rowTag.size()));
        const qsizetype cut = tagStart(std::string_view(held.constData(), size_t(held.size())), rowTag, from);
        if (cut <= 0)
            break;
        scanned = 0;
        if (!take(cut))
            return false;
    }
    scanned = held.size();
    return held.size() <= kMaxHeldPieces * fullPiece;
}

// Takes the first `size` bytes off `held` and returns them: the held bytes go
// as the piece and what follows the cut, far less, is held anew in a buffer
// with room for `room` bytes, so a piece is never copied.
inline QByteArray takeFront(QByteArray& held, qsizetype size, qsizetype room) {
    QByteArray rest;
    rest.reserve(std::max(held.size() - size, room));
    rest.append(held.constData() + size, held.size() - size);
    QByteArray piece = std::exchange(held, std::move(rest));
    piece.truncate(size);
    return piece;
}

// Markup that could hide tags from a textual cut: a comment, CDATA section,
// declaration or processing instruction ("<!", "<?"). Rows are dense with
// '<' and all but free of '!' and '?': those are the marks looked for.
inline bool hidesMarkup(std::string_view text) {
    for (const char mark : {'!', '?'})
        for (size_t i = text.find(mark, 1); i != std::string_view::npos; i = text.find(mark, i + 1))
            if (text[i - 1] == '<')
                return true;
    return false;
}

// Whether a part that starts with `start` is read as UTF-8: its XML
// declaration, when it has one, names no encoding or UTF-8 (in any case).
// None while `start` may still be the front of a declaration not yet whole.
// Pieces cut from a part are parsed as UTF-8, so a part in another encoding
// must be read whole, by a parser that reads its declaration.
inline std::optional<bool> readsAsUtf8(std::string_view start) {
    constexpr std::string_view kOpen = "<?xml";
    if (start.size() < kOpen.size() && kOpen.starts_with(start))
        return std::nullopt;
    if (!start.starts_with(kOpen))
        return true;
    const size_t end = start.find("?>");
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view declaration = start.substr(0, end);
    const size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return true;
    size_t i = at + 8;
    const auto blanks = [&] {
        while (i < declaration.size() && std::strchr(" \t\r\n", declaration[i]) && declaration[i])
            ++i;
    };
    blanks();
    if (i >= declaration.size() || declaration[i] != '=')
        return false;
    ++i;
    blanks();
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return false;
    const size_t close = declaration.find(declaration[i], i + 1);
    if (close == std::string_view::npos)
        return false;
    const std::string_view name = declaration.substr(i + 1, close - i - 1);
    return name.size() == 5 && std::equal(name.begin(), name.end(), "utf-8", [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
           });
}

} // namespace XmlTagSearch
