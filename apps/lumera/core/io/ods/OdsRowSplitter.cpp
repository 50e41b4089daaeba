#include "io/ods/OdsRowSplitter.h"

#include "formatkit/NumberText.h"
#include "io/XmlTagSearch.h"
#include "io/ods/OdsParsedRow.h"

#include <QByteArrayView>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using XmlTagSearch::find;
using XmlTagSearch::hidesMarkup;

namespace {

constexpr std::string_view kRowTag = "<table:table-row";
constexpr std::string_view kRowEnd = "</table:table-row>";
constexpr std::string_view kTableEnd = "</table:table>";
// A cell's shown text, a paragraph alone; longer texts are left to the
// parser and its limits.
constexpr std::string_view kCell = "<table:table-cell ";
constexpr std::string_view kShown = "><text:p>";
constexpr std::string_view kShownEnd = "</text:p></table:table-cell>";
constexpr size_t kLongestShown = 256;
// Bytes held back while a tag is looked for, so that a tag cut between two
// fed pieces is still found.
constexpr qsizetype kTagReach = 64;

// The elements around rows whose tags a piece's rows may lie among.
constexpr std::string_view kEdgeNames[] = {"table:table-row-group", "table:table-header-rows"};

} // namespace

OdsRowSplitter::OdsRowSplitter(Sink sink, PieceSizes sizes) : m_sink(std::move(sink)), m_sizes(sizes) {}

namespace {

// Whether the bytes of a piece from a tag's "<" at `open` to `at` stay inside
// that tag and outside its values: no ">" and the double quotes pair up.
// Values in single quotes are not told apart: where one appears, no.
bool betweenAttributes(const char* data, size_t open, size_t at) {
    const char* const end = data + at;
    if (std::memchr(data + open, '>', at - open) || std::memchr(data + open, '\'', at - open))
        return false;
    bool inValue = false;
    for (const char* q = data + open; (q = static_cast<const char*>(std::memchr(q, '"', size_t(end - q))));
         ++q)
        inValue = !inValue;
    return !inValue;
}

// A range of a piece to drop, and what stands in its place.
struct Dropped {
    size_t at = 0;
    size_t end = 0;
    std::string_view instead = {};
};

// Copies `piece` to `out` without the ranges `drop` finds, each after the one
// before: drop(from) gives the next range at or after `from`, empty when none.
// What stands in a range's place is never longer than the range, so the
// copy fits in the piece's size: it is written straight into `out`, whose
// room from a piece before is used again.
template <typename Drop> bool dropRanges(std::string_view piece, QByteArray& out, Drop drop) {
    size_t copied = 0; // what comes before is in `out`
    char* to = nullptr;
    const auto put = [&to](const char* from, size_t size) {
        if (size == 0)
            return; // an empty stand-in has no storage to copy from
        std::memcpy(to, from, size);
        to += size;
    };
    for (Dropped d = drop(size_t(0)); d.at < d.end; d = drop(d.end)) {
        Q_ASSERT(d.instead.size() <= d.end - d.at);
        if (!to) {
            out.resize(qsizetype(piece.size()));
            to = out.data();
        }
        put(piece.data() + copied, d.at - copied);
        put(d.instead.data(), d.instead.size());
        copied = d.end;
    }
    if (!to)
        return false;
    put(piece.data() + copied, piece.size() - copied);
    out.truncate(qsizetype(to - out.constData()));
    return true;
}

// The start tag `tag` of a cell (from its "<" to its ">", without them),
// read as a name and attributes of values in double quotes apart by single
// blanks; `read` is false for any other form. The value type, value and
// string value count only written once each with the prefix "office".
struct CellTag {
    bool read = false;
    std::optional<std::string_view> type, value, stringValue;
    bool formula = false; // an attribute named "formula", whatever its prefix
    size_t typeAt = 0;    // the value type's attribute, from the blank before it
    size_t typeEnd = 0;

    // Whether the attributes give the cell's value as the reader takes it: a
    // value type of "float", "percentage" or "currency" and a value that
    // reads as a number, or "string" and a string value not empty.
    bool givesValue() const { return read && OdsRowSplitter::valueGiven(type, value, stringValue); }
    // Whether the value type says no more than the cell's text: "string",
    // with no string value and no formula, whose result it would type.
    bool typeOnlyRepeatsText() const { return read && type == "string" && !stringValue && !formula; }
};

CellTag readCellTag(std::string_view tag) {
    CellTag cell;
    size_t i = tag.find(' ');
    while (i != std::string_view::npos && i < tag.size()) {
        if (tag[i] == ' ') {
            ++i;
            continue;
        }
        const size_t equals = tag.find('=', i);
        if (equals == std::string_view::npos || equals + 1 == tag.size() || tag[equals + 1] != '"')
            return {};
        const size_t close = tag.find('"', equals + 2);
        if (close == std::string_view::npos)
            return {};
        const std::string_view name = tag.substr(i, equals - i);
        if (std::any_of(name.begin(), name.end(), [](char c) { return c <= ' ' || c == '"'; }))
            return {};
        const size_t colon = name.rfind(':');
        const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
        std::optional<std::string_view>* slot = local == "value-type"     ? &cell.type
                                                : local == "value"        ? &cell.value
                                                : local == "string-value" ? &cell.stringValue
                                                                          : nullptr;
        cell.formula = cell.formula || local == "formula";
        if (slot) {
            if (*slot || name.substr(0, colon) != "office")
                return {};
            *slot = tag.substr(equals + 2, close - equals - 2);
            if (slot == &cell.type) {
                cell.typeAt = i - 1;
                cell.typeEnd = close + 1;
            }
        }
        i = close + 1;
    }
    cell.read = true;
    return cell;
}

} // namespace

// Eight bytes are looked at at once: control characters are rare, and only
// a word holding one is looked at byte by byte.
bool OdsRowSplitter::plainText(std::string_view s, bool& blanks) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    blanks = false;
    std::uint64_t high = 0;
    const auto controls = [&blanks](const char* from, std::size_t size) {
        for (std::size_t k = 0; k < size; ++k) {
            const auto c = static_cast<unsigned char>(from[k]);
            if (c >= 0x20)
                continue;
            if (c != '\t' && c != '\n')
                return false;
            blanks = true;
        }
        return true;
    };
    const char* const data = s.data();
    const std::size_t n = s.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen at once where the processor compares that many.
    __m128i highs = _mm_setzero_si128();
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        highs = _mm_or_si128(highs, v);
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, lastControl), lastControl)) &&
            !controls(data + i, 16))
            return false;
    }
    high = _mm_movemask_epi8(highs) ? kHighBits : 0;
#endif
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        high |= word;
        // Set for a byte below 0x20 (and maybe the bytes after it).
        if (((word - 0x20 * kOnes) & ~word & kHighBits) && !controls(data + i, 8))
            return false;
    }
    const std::size_t tail = i;
    for (; i < n; ++i)
        high |= static_cast<unsigned char>(data[i]);
    if (!controls(data + tail, n - tail))
        return false;
    if (!(high & kHighBits))
        return true;
    // U+FFFE and U+FFFF are well-formed UTF-8 but no characters of XML.
    return QByteArrayView(s.data(), qsizetype(s.size())).isValidUtf8() &&
           s.find("\xEF\xBF\xBE") == std::string_view::npos && s.find("\xEF\xBF\xBF") == std::string_view::npos;
}

bool OdsRowSplitter::dropUnreadValueTypes(std::string_view piece, QByteArray& out) {
    static constexpr std::string_view kAttribute = " calcext:value-type=\"";
    const char* const data = piece.data();
    return dropRanges(piece, out, [&](size_t from) -> Dropped {
        for (size_t at = piece.find(kAttribute, from); at != std::string_view::npos;
             at = piece.find(kAttribute, at + 1)) {
            const void* open = memrchr(data, '<', at);
            if (!open || !betweenAttributes(data, size_t(static_cast<const char*>(open) - data), at))
                continue;
            const size_t close = piece.find('"', at + kAttribute.size());
            if (close == std::string_view::npos)
                break;
            // Dropped unread only where the XML reader would read it without a
            // fault: a plain value, and the attribute once in its tag.
            const std::string_view value = piece.substr(at + kAttribute.size(), close - at - kAttribute.size());
            bool blanks = false;
            const size_t tagEnd = piece.find('>', close);
            const size_t opened = size_t(static_cast<const char*>(open) - data);
            if (value.find_first_of("&<") != std::string_view::npos || !plainText(value, blanks) ||
                piece.substr(opened, at - opened).find(kAttribute) != std::string_view::npos ||
                piece.substr(close, tagEnd == std::string_view::npos ? std::string_view::npos : tagEnd - close)
                        .find(kAttribute) != std::string_view::npos)
                continue;
            return {at, close + 1};
        }
        return {};
    });
}

bool OdsRowSplitter::valueGiven(std::optional<std::string_view> type, std::optional<std::string_view> value,
                                std::optional<std::string_view> stringValue) {
    if (type == "float" || type == "percentage" || type == "currency") {
        const auto plain = [](char c) { return c != '&' && c != '\t' && c != '\n' && c != '\r'; };
        return value && std::all_of(value->begin(), value->end(), plain) && NumberText::reads(*value);
    }
    // LibreOffice writes an error as a string of an empty value whose
    // paragraph shows it: the reader takes the error from that paragraph.
    return type == "string" && stringValue && !stringValue->empty();
}

size_t OdsRowSplitter::shownTextEnd(std::string_view piece, size_t close) {
    if (piece.substr(close, kShown.size() - 1) != kShown.substr(1))
        return std::string_view::npos;
    const size_t text = close - 1 + kShown.size();
    const size_t textEnd = piece.find('<', text);
    if (textEnd == std::string_view::npos || textEnd - text > kLongestShown ||
        piece.substr(textEnd, kShownEnd.size()) != kShownEnd)
        return std::string_view::npos;
    // One look at each byte of the short text; its rare bytes are looked at again.
    const std::string_view shown = piece.substr(text, textEnd - text);
    bool high = false, bracket = false;
    for (const char ch : shown) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\n') || c == '&')
            return std::string_view::npos;
        high = high || c >= 0x80;
        bracket = bracket || c == ']';
    }
    bool blanks = false;
    if ((bracket && shown.find("]]>") != std::string_view::npos) || (high && !plainText(shown, blanks)))
        return std::string_view::npos;
    return textEnd + kShownEnd.size();
}

bool OdsRowSplitter::dropShownValues(std::string_view piece, QByteArray& out) {
    const char* const data = piece.data();
    return dropRanges(piece, out, [&](size_t from) -> Dropped {
        for (size_t at = piece.find(kShown, from); at != std::string_view::npos;
             at = piece.find(kShown, at + 1)) {
            const size_t end = shownTextEnd(piece, at + 1);
            if (end == std::string_view::npos)
                continue;
            const void* opened = memrchr(data, '<', at);
            const size_t open = opened ? size_t(static_cast<const char*>(opened) - data) : at;
            const std::string_view tag = piece.substr(open, at - open);
            if (!tag.starts_with(kCell))
                continue;
            const CellTag cell = readCellTag(tag.substr(1));
            // The cell left empty closes in its start tag.
            if (cell.givesValue())
                return {at, end, "/>"};
            // A text cell's type is dropped (once: the search comes back to its paragraph).
            if (cell.typeOnlyRepeatsText() && open + 1 + cell.typeAt >= from)
                return {open + 1 + cell.typeAt, open + 1 + cell.typeEnd};
        }
        return {};
    });
}

bool OdsRowSplitter::takeEdgeTags(std::string_view piece, QByteArray& out, std::vector<QByteArray>& tags) {
    tags.clear();
    // Where each name comes next, found once: a piece of many groups holds few header rows.
    size_t next[std::size(kEdgeNames)];
    for (size_t k = 0; k < std::size(kEdgeNames); ++k)
        next[k] = XmlTagSearch::find(piece, kEdgeNames[k], size_t(0));
    const auto nextTag = [&](size_t from) -> Dropped {
        for (;;) {
            size_t k = 0;
            for (size_t j = 0; j < std::size(kEdgeNames); ++j) {
                if (next[j] != std::string_view::npos && next[j] < from)
                    next[j] = XmlTagSearch::find(piece, kEdgeNames[j], from);
                if (next[j] < next[k])
                    k = j;
            }
            const size_t at = next[k];
            if (at == std::string_view::npos)
                return {};
            next[k] = XmlTagSearch::find(piece, kEdgeNames[k], at + 1);
            const size_t after = at + kEdgeNames[k].size();
            const bool end = at >= 2 && piece[at - 1] == '/' && piece[at - 2] == '<';
            if ((!end && (at < 1 || piece[at - 1] != '<')) || after >= piece.size() ||
                !XmlTagSearch::isDelimiter(piece[after]))
                continue; // another name that starts alike, or text
            // The tag's end: the first ">" outside its values.
            size_t close = after;
            for (char quote = 0; close < piece.size(); ++close) {
                const char c = piece[close];
                if (quote)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            if (close >= piece.size())
                return {}; // cut short: the parser finds the fault
            const size_t open = at - (end ? 2 : 1);
            tags.emplace_back(piece.data() + open, qsizetype(close + 1 - open));
            return {open, close + 1, OdsParsedRow::kEdgeTag};
        }
    };
    if (!dropRanges(piece, out, nextTag)) {
        tags.clear();
        return false;
    }
    return true;
}

bool OdsRowSplitter::feed(const char* data, qsizetype size) {
    if (m_stopped)
        return false;
    if (m_state == State::Whole) {
        m_passed += size;
        m_stopped = !m_sink.outside(data, size);
        return !m_stopped;
    }
    m_held.append(data, size);
    return step();
}

bool OdsRowSplitter::finish() {
    if (m_stopped)
        return false;
    if (m_state == State::Rows) {
        // No end of the table: whoever parses the piece finds the fault.
        if (!m_held.isEmpty())
            emitRows(m_held.size());
    } else if (!m_held.isEmpty()) {
        emitOutside(m_held.size());
    }
    return !m_stopped;
}

bool OdsRowSplitter::emitOutside(qsizetype size) {
    if (size <= 0)
        return !m_stopped;
    std::string_view text(m_held.constData(), size_t(size));
    // The declaration at the very start is the one processing instruction allowed.
    if (m_passed == 0 && text.starts_with("<?xml")) {
        const size_t end = text.find("?>");
        if (end != std::string_view::npos) {
            // Pieces are read as UTF-8: a content in another encoding is read whole.
            if (!XmlTagSearch::readsAsUtf8(text.substr(0, end + 2)).value_or(false))
                m_state = State::Whole;
            text.remove_prefix(end + 2);
        }
    }
    if (m_state != State::Whole &&
        (hidesMarkup(text) || (m_lastOutside == '<' && !text.empty() && (text[0] == '!' || text[0] == '?'))))
        m_state = State::Whole;
    m_lastOutside = m_held[size - 1];
    if (!m_stopped)
        m_stopped = !m_sink.outside(m_held.constData(), size);
    m_passed += size;
    m_held.remove(0, size);
    m_scanned = std::max<qsizetype>(0, m_scanned - size);
    m_cutScanned = 0;
    return !m_stopped;
}

bool OdsRowSplitter::emitRows(qsizetype size) {
    if (!m_stopped && size > 0) {
        ++m_pieces;
        // Room for the next piece and the chunk that completes it, held from the start.
        QByteArray piece = XmlTagSearch::takeFront(m_held, size, 2 * pieceSize());
        m_stopped = !m_sink.rows(std::move(piece), std::exchange(m_firstOfRun, false));
    } else {
        m_held.remove(0, size);
    }
    m_passed += size;
    m_scanned = std::max<qsizetype>(0, m_scanned - size);
    m_cutScanned = 0;
    return !m_stopped;
}

qsizetype OdsRowSplitter::rowStart(qsizetype from) const {
    return XmlTagSearch::tagStart(std::string_view(m_held.constData(), size_t(m_held.size())), kRowTag, from);
}

bool OdsRowSplitter::step() {
    for (;;) {
        const std::string_view held(m_held.constData(), size_t(m_held.size()));
        switch (m_state) {
        case State::Outside: {
            const qsizetype first = rowStart(std::max<qsizetype>(0, m_scanned - qsizetype(kRowTag.size())));
            if (first < 0) {
                m_scanned = m_held.size();
                return emitOutside(std::max<qsizetype>(0, m_held.size() - kTagReach));
            }
            if (!emitOutside(first))
                return false;
            if (m_state == State::Whole) // the bytes before the run hid markup
                return emitOutside(m_held.size());
            m_state = State::Rows;
            m_firstOfRun = true;
            m_scanned = 0;
            continue;
        }
        case State::Rows: {
            const size_t from = size_t(std::max<qsizetype>(0, m_scanned - qsizetype(kTableEnd.size())));
            const size_t end = find(held, kTableEnd, from);
            if (end == std::string_view::npos) {
                m_scanned = m_held.size();
                if (!XmlTagSearch::cutRows(
                        m_held, kRowTag, [&] { return pieceSize(); }, m_sizes.full(), m_cutScanned,
                        [&](qsizetype cut) { return emitRows(cut); }))
                    m_stopped = true;
                return !m_stopped;
            }
            // What follows the last row inside the table (its names, another
            // program's settings) is read outside, in order.
            qsizetype rows = qsizetype(end);
            if (const size_t lastEnd = held.substr(0, end).rfind(kRowEnd); lastEnd != std::string_view::npos)
                rows = qsizetype(lastEnd + kRowEnd.size());
            while (rows > pieceSize()) {
                const qsizetype cut = rowStart(pieceSize());
                if (cut <= 0 || cut >= rows)
                    break;
                if (!emitRows(cut))
                    return false;
                rows -= cut;
            }
            if (!emitRows(rows))
                return false;
            m_state = State::Outside;
            m_scanned = 0;
            continue;
        }
        case State::Whole:
            return emitOutside(m_held.size());
        }
    }
}
