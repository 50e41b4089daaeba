#include "io/ods/OdsRowScanner.h"

#include "io/ods/OdsRowSplitter.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The wrapper the XML reader reads a piece in, written first.
constexpr std::string_view kWrapper = "w";
// More attributes than this in one tag are left to the XML reader, which
// tells duplicates apart without comparing each pair.
constexpr std::size_t kMostAttributes = 32;
// A piece is scanned whole before its events are handed on, and they are
// held meanwhile: a larger piece (a single row of megabytes) goes to the XML
// reader, which hands them on as it reads, so that a row of millions of tiny
// elements holds no more than this piece's worth at once. Pieces are cut far
// smaller, and any text is far shorter than the reader's longest.
constexpr std::size_t kLargestPiece = std::size_t(2) << 20;
// LibreOffice writes each cell's value type twice, the second time as an
// attribute of its own that the reader never reads: it is passed over.
constexpr std::string_view kUnreadType = "calcext:value-type";
constexpr std::string_view kCell = "table:table-cell";
// Values and texts up to this long are decoded byte by byte.
constexpr std::size_t kShortRaw = 32;

// The bytes that may start an ASCII name, and those that may go on with one.
struct NameBytes {
    bool start[256] = {};
    bool inside[256] = {};
    constexpr NameBytes() {
        for (int c = 0; c < 256; ++c) {
            start[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
            inside[c] = start[c] || (c >= '0' && c <= '9') || c == '-' || c == '.';
        }
    }
};
constexpr NameBytes kNameBytes;

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

#if defined(__SSE2__)
// A bit for each of the sixteen bytes at `p` that may not go on with a name.
inline unsigned outsideNames(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto within = [](__m128i x, char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(char(low - 1))),
                             _mm_cmplt_epi8(x, _mm_set1_epi8(char(high + 1))));
    };
    // Bytes past ASCII compare as negative: inside none of the ranges.
    const __m128i letters = within(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i others = _mm_or_si128(_mm_or_si128(within(v, '0', ':'), within(v, '-', '.')),
                                        _mm_cmpeq_epi8(v, _mm_set1_epi8('_')));
    return ~unsigned(_mm_movemask_epi8(_mm_or_si128(letters, others))) & 0xFFFFu;
}
#endif

// The end of the ASCII name starting at `at`; `at` itself where none starts there.
inline std::size_t nameEnd(std::string_view s, std::size_t at) {
    const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (at >= s.size() || !kNameBytes.start[byte(at)])
        return at;
    std::size_t end = at + 1;
#if defined(__SSE2__)
    // Names are long ("office:value-type"): sixteen bytes are looked at at once.
    for (; end + 16 <= s.size(); end += 16)
        if (const unsigned outside = outsideNames(s.data() + end))
            return end + std::size_t(__builtin_ctz(outside));
#endif
    while (end < s.size() && kNameBytes.inside[byte(end)])
        ++end;
    return end;
}

std::size_t skipBlanks(std::string_view s, std::size_t at) {
    while (at < s.size() && blank(s[at]))
        ++at;
    return at;
}

bool xmlCharacter(char32_t u) {
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD) ||
           (u >= 0x10000 && u <= 0x10FFFF);
}

// The character a numeric reference ("#38" or "#x26", between "&" and ";") stands for; 0 when none.
char32_t numericReference(std::string_view ref) {
    const bool hex = ref.size() > 2 && ref[1] == 'x';
    const std::size_t from = hex ? 2 : 1;
    if (ref.size() <= from)
        return 0;
    char32_t u = 0;
    for (std::size_t i = from; i < ref.size(); ++i) {
        const char c = ref[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        else
            return 0;
        u = u * (hex ? 16 : 10) + char32_t(digit);
        if (u > 0x10FFFF)
            return 0;
    }
    return xmlCharacter(u) ? u : 0;
}

} // namespace

bool OdsRowScanner::decode(std::string_view raw, bool attribute) {
    // Most values and texts are short and hold no reference: copied in one look.
    if (raw.size() <= kShortRaw) {
        const bool blanks = attribute && m_blanks;
        char* out = m_out;
        std::size_t k = 0;
        for (; k < raw.size(); ++k) {
            const char c = raw[k];
            if (c == '&' || (attribute && c == '<'))
                break;
            *out++ = blanks && (c == '\t' || c == '\n') ? ' ' : c;
        }
        if (k == raw.size()) {
            m_out = out;
            return true;
        }
    }
    std::size_t i = 0;
    for (;;) {
        const std::size_t amp = raw.find('&', i);
        const std::string_view plain = raw.substr(i, amp == std::string_view::npos ? raw.size() - i : amp - i);
        if (attribute && plain.find('<') != std::string_view::npos)
            return false;
        char* const from = m_out;
        std::memcpy(m_out, plain.data(), plain.size());
        m_out += plain.size();
        if (attribute && m_blanks)
            std::replace_if(from, m_out, [](char c) { return c == '\t' || c == '\n'; }, ' ');
        if (amp == std::string_view::npos)
            return true;
        const std::size_t semicolon = raw.find(';', amp + 1);
        if (semicolon == std::string_view::npos)
            return false;
        const std::string_view ref = raw.substr(amp + 1, semicolon - amp - 1);
        if (ref == "amp") {
            *m_out++ = '&';
        } else if (ref == "lt") {
            *m_out++ = '<';
        } else if (ref == "gt") {
            *m_out++ = '>';
        } else if (ref == "quot") {
            *m_out++ = '"';
        } else if (ref == "apos") {
            *m_out++ = '\'';
        } else if (!ref.empty() && ref[0] == '#') {
            const char32_t u = numericReference(ref);
            if (!u)
                return false;
            const QByteArray utf8 = QString::fromUcs4(&u, 1).toUtf8();
            std::memcpy(m_out, utf8.constData(), size_t(utf8.size()));
            m_out += utf8.size();
        } else {
            return false; // an entity only a document type could declare
        }
        i = semicolon + 1;
    }
}

std::string_view OdsRowScanner::written(std::size_t p) const {
    return std::string_view(m_decoded.get() + m_pairs[p], m_pairSizes[p]);
}

bool OdsRowScanner::givesValue(std::uint32_t first) const {
    // The value type, value and string value count only written once each with the prefix "office".
    std::optional<std::string_view> type, value, stringValue;
    for (std::size_t p = first; m_pairs[p] != kNoPair; p += 2) {
        const std::string_view name = written(p);
        std::optional<std::string_view>* slot = name == "office:value-type"     ? &type
                                                : name == "office:value"        ? &value
                                                : name == "office:string-value" ? &stringValue
                                                                                : nullptr;
        if (!slot) {
            const std::size_t colon = name.rfind(':');
            const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
            if (local == "value-type" || local == "value" || local == "string-value")
                return false;
            continue;
        }
        if (*slot)
            return false;
        *slot = written(p + 1);
    }
    return OdsRowSplitter::valueGiven(type, value, stringValue);
}

std::uint32_t OdsRowScanner::put(std::string_view name) {
    const std::uint32_t at = offset();
    std::memcpy(m_out, name.data(), name.size());
    m_out += name.size();
    *m_out++ = '\0';
    return at;
}

bool OdsRowScanner::scan(std::string_view s, int maxDepth) {
    m_pairs.clear();
    m_pairSizes.clear();
    m_events.clear();
    m_open.clear();
    if (s.size() > kLargestPiece || maxDepth < 1 || !OdsRowSplitter::plainText(s, m_blanks))
        return false;
    // Every name, value and text decodes to no more bytes than it is written
    // in, with room for its terminating NUL: the first from the "<" or the
    // quotes around it, a text's from the tag after it, or one more at the
    // end; and the wrapper's name.
    const std::size_t room = s.size() + 1 + kWrapper.size() + 1;
    if (m_capacity < room) {
        m_capacity = room;
        m_decoded = std::make_unique_for_overwrite<char[]>(m_capacity);
    }
    m_out = m_decoded.get();
    m_events.push_back({Event::Start, put(kWrapper), std::uint32_t(kWrapper.size()), kNoPair});
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        if (s[i] != '<') {
            std::size_t lt = s.find('<', i);
            if (lt == std::string_view::npos)
                lt = n;
            const std::string_view raw = s.substr(i, lt - i);
            if (raw.find("]]>") != std::string_view::npos)
                return false;
            const std::uint32_t at = offset();
            if (!decode(raw, false))
                return false;
            const std::uint32_t size = offset() - at;
            *m_out++ = '\0';
            m_events.push_back({Event::Text, at, size, kNoPair});
            i = lt;
            continue;
        }
        if (i + 1 < n && s[i + 1] == '/') {
            const std::size_t from = i + 2;
            const std::size_t end = nameEnd(s, from);
            const std::size_t close = skipBlanks(s, end);
            if (end == from || close >= n || s[close] != '>' || m_open.empty() ||
                std::string_view(m_decoded.get() + m_open.back().at, m_open.back().size) !=
                    s.substr(from, end - from))
                return false;
            m_events.push_back({Event::End, m_open.back().at, m_open.back().size, kNoPair});
            m_open.pop_back();
            i = close + 1;
            continue;
        }
        // A start tag; a comment, section or instruction starts no name.
        const std::size_t from = i + 1;
        const std::size_t end = nameEnd(s, from);
        if (end == from || int(m_open.size()) + 2 > maxDepth)
            return false;
        const std::uint32_t name = put(s.substr(from, end - from));
        const auto first = std::uint32_t(m_pairs.size());
        std::size_t k = end;
        bool empty = false;
        bool unreadType = false; // passed over once: the XML reader refuses it twice
        for (;;) {
            const std::size_t before = k;
            k = skipBlanks(s, k);
            if (k >= n)
                return false;
            if (s[k] == '>') {
                ++k;
                break;
            }
            if (s[k] == '/') {
                if (k + 1 >= n || s[k + 1] != '>')
                    return false;
                empty = true;
                k += 2;
                break;
            }
            const std::size_t attributeEnd = nameEnd(s, k);
            if (k == before || attributeEnd == k || m_pairs.size() - first >= 2 * kMostAttributes)
                return false;
            const std::string_view attribute = s.substr(k, attributeEnd - k);
            for (std::size_t p = first; p < m_pairs.size(); p += 2)
                if (attribute == written(p))
                    return false; // the XML reader refuses the tag
            k = skipBlanks(s, attributeEnd);
            if (k >= n || s[k] != '=')
                return false;
            k = skipBlanks(s, k + 1);
            if (k >= n || s[k] != '"')
                return false;
            const std::size_t close = s.find('"', k + 1);
            if (close == std::string_view::npos)
                return false;
            const std::string_view value = s.substr(k + 1, close - k - 1);
            k = close + 1;
            if (attribute == kUnreadType) {
                if (value.find_first_of("<&") != std::string_view::npos || std::exchange(unreadType, true))
                    return false;
                continue;
            }
            m_pairs.push_back(put(attribute));
            m_pairSizes.push_back(std::uint32_t(attribute.size()));
            const std::uint32_t at = offset();
            if (!decode(value, true))
                return false;
            m_pairSizes.push_back(offset() - at);
            *m_out++ = '\0';
            m_pairs.push_back(at);
        }
        m_pairs.push_back(kNoPair);
        m_pairSizes.push_back(0);
        const auto nameSize = std::uint32_t(end - from);
        m_events.push_back({Event::Start, name, nameSize, first});
        // A cell's shown text that only repeats the value its attributes give is passed over.
        std::size_t shownEnd = std::string_view::npos;
        if (!empty && s.substr(from, end - from) == kCell) {
            shownEnd = OdsRowSplitter::shownTextEnd(s, k);
            if (shownEnd != std::string_view::npos && !givesValue(first))
                shownEnd = std::string_view::npos;
        }
        if (empty || shownEnd != std::string_view::npos)
            m_events.push_back({Event::End, name, nameSize, kNoPair});
        else
            m_open.push_back({name, nameSize});
        i = shownEnd != std::string_view::npos ? shownEnd : k;
    }
    Q_ASSERT(offset() <= m_capacity);
    if (!m_open.empty())
        return false;
    m_events.push_back({Event::End, 0, std::uint32_t(kWrapper.size()), kNoPair});
    return true;
}

bool OdsRowScanner::read(std::string_view piece, XmlEventReader& reader, XmlEventReader::Handler& handler,
                         int maxDepth) {
    if (!scan(piece, maxDepth))
        return false;
    const char* const decoded = m_decoded.get();
    // A tag's attributes as the XML reader hands them: pointers in pairs, up
    // to a null name, here with their lengths.
    std::vector<const char*> pairs;
    for (const Event& e : m_events) {
        if (reader.failed())
            break;
        switch (e.kind) {
        case Event::Start:
            pairs.clear();
            if (e.pairs != kNoPair)
                for (std::size_t p = e.pairs; m_pairs[p] != kNoPair; ++p)
                    pairs.push_back(decoded + m_pairs[p]);
            pairs.push_back(nullptr);
            handler.startElement(std::string_view(decoded + e.at, e.size),
                                 XmlEventReader::Attributes(
                                     pairs.data(), e.pairs != kNoPair ? &m_pairSizes[e.pairs] : nullptr));
            break;
        case Event::End:
            handler.endElement(std::string_view(decoded + e.at, e.size));
            break;
        case Event::Text:
            handler.text(std::string_view(decoded + e.at, e.size));
            break;
        }
    }
    return true;
}
