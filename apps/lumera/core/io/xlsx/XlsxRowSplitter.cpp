/*
 * Splits worksheet XML that arrives in chunks, sending the text around the rows to one sink and
 * runs of whole rows to the other. Fed bytes gather in m_held, and step moves through the states,
 * only forwards, as it finds the sheetData tag, the first row and the end tag. m_scanned and
 * m_cutScanned are offsets into m_held, so whatever removes bytes from its front must adjust them.
 * Once a sink returns false, m_stopped makes later calls to feed and finish return false. finish
 * must follow the last feed, or held bytes are never handed on.
 */
#include "io/xlsx/XlsxRowSplitter.h"

#include "io/XmlTagSearch.h"

#include <string_view>

using XmlTagSearch::find;
using XmlTagSearch::isDelimiter;

namespace {

// Bytes held back while the start of sheetData is looked for, so that a tag
// cut between two fed pieces is still found.
constexpr qsizetype kTagReach = 256;
// Bytes between the start of sheetData and its first row past which the
// worksheet is passed on unsplit.
constexpr qsizetype kMaxBeforeFirstRow = qsizetype(64) << 10;

// Bytes with the high bit set count too, so a prefix with non-ASCII letters in UTF-8 is walked
// over whole.
bool isPrefixChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || (c & 0x80);
}

} // namespace

XlsxRowSplitter::XlsxRowSplitter(Sink sink, PieceSizes sizes) : m_sink(std::move(sink)), m_sizes(sizes) {}

bool XlsxRowSplitter::rowsAreSafe(const QByteArray& piece) {
    return !XmlTagSearch::hidesMarkup(std::string_view(piece.constData(), size_t(piece.size())));
}

bool XlsxRowSplitter::feed(const char* data, qsizetype size) {
    if (m_stopped)
        return false;
    // Nothing is held in this state, as the steps that enter it empty m_held, so the data goes to
    // the sink without a copy.
    if (m_state == State::After) {
        m_passed += size;
        m_stopped = !m_sink.outside(data, size);
        return !m_stopped;
    }
    m_held.append(data, size);
    // Pieces are read as UTF-8: a worksheet in another encoding passes
    // whole. Its declaration is held until it is whole.
    if (m_passed == 0 && m_state == State::BeforeSheetData) {
        const std::optional<bool> utf8 =
            XmlTagSearch::readsAsUtf8(std::string_view(m_held.constData(), size_t(m_held.size())));
        // Undecided with fewer than 256 bytes held means wait for more; undecided beyond that is
        // treated as not UTF-8, and the worksheet passes unsplit.
        if (!utf8 && m_held.size() < kTagReach)
            return true;
        if (!utf8.value_or(false)) {
            m_state = State::After;
            return emitOutside(m_held.size());
        }
    }
    return step();
}

bool XlsxRowSplitter::finish() {
    if (m_stopped)
        return false;
    if (m_state == State::Rows) {
        // No end of sheetData: whoever parses the pieces finds the fault.
        if (!m_held.isEmpty())
            emitRows(m_held.size());
    } else if (!m_held.isEmpty()) {
        // Also reached by a worksheet so short that its encoding was never settled or its first
        // row never found.
        emitOutside(m_held.size());
    }
    return !m_stopped;
}

bool XlsxRowSplitter::emitOutside(qsizetype size) {
    if (!m_stopped && size > 0)
        m_stopped = !m_sink.outside(m_held.constData(), size);
    m_passed += size;
    m_held.remove(0, size);
    // The searched bytes moved forward with the removal: 300 searched and 200 removed leaves 100
    // searched.
    m_scanned = std::max<qsizetype>(0, m_scanned - size);
    m_cutScanned = 0;
    return !m_stopped;
}

bool XlsxRowSplitter::emitRows(qsizetype size) {
    // Size is 0 when the end tag stands at the front of the held bytes; no empty piece is sent and
    // m_pieces does not count one.
    if (!m_stopped && size > 0) {
        ++m_pieces;
        // Room for the next piece and the chunk that completes it, held from the start.
        QByteArray piece = XmlTagSearch::takeFront(m_held, size, 2 * pieceSize());
        m_stopped = !m_sink.rows(std::move(piece));
    } else {
        m_held.remove(0, size);
    }
    m_passed += size;
    m_scanned = std::max<qsizetype>(0, m_scanned - size);
    m_cutScanned = 0;
    return !m_stopped;
}

qsizetype XlsxRowSplitter::rowStart(qsizetype from) const {
    return XmlTagSearch::tagStart(std::string_view(m_held.constData(), size_t(m_held.size())), m_rowTag,
                                  from);
}

// Loops as long as a state change leaves bytes to look at, and returns when more input is needed,
// a sink stopped or everything held was handed on. The view is made anew on each pass because the
// emit calls change m_held.
bool XlsxRowSplitter::step() {
    for (;;) {
        const std::string_view held(m_held.constData(), size_t(m_held.size()));
        switch (m_state) {
        case State::BeforeSheetData: {
            static constexpr std::string_view kName = "sheetData";
            // Steps back by the length of the name, so one cut between two feeds is found: after
            // 100 searched bytes the search resumes at 91.
            const size_t from = size_t(std::max<qsizetype>(0, m_scanned - qsizetype(kName.size())));
            for (size_t i = find(held, kName, from); i != std::string_view::npos;
                 i = find(held, kName, i + 1)) {
                const size_t after = i + kName.size();
                if (after >= held.size())
                    break; // the delimiter is not here yet
                if (i == 0 || !isDelimiter(held[after]))
                    continue;
                // "<sheetData" or "<prefix:sheetData"
                size_t open = i - 1;
                if (held[open] == ':') {
                    while (open > 0 && isPrefixChar(held[open - 1]))
                        --open;
                    // Either there is no room left for the '<', or nothing stands before the
                    // colon.
                    if (open == 0 || open + 1 == i)
                        continue;
                    --open;
                }
                if (held[open] != '<')
                    continue;
                // The prefix keeps its colon: "<x:sheetData" gives "x:", hence the tags "<x:row"
                // and "</x:sheetData".
                const std::string prefix(held.substr(open + 1, i - open - 1));
                m_rowTag = "<" + prefix + "row";
                m_endTag = "</" + prefix + "sheetData";
                m_state = State::BeforeFirstRow;
                m_scanned = 0;
                // Only what precedes the tag goes out, so m_held now starts with the sheetData tag
                // itself.
                if (!emitOutside(qsizetype(open)))
                    return false;
                break;
            }
            if (m_state == State::BeforeSheetData) {
                m_scanned = m_held.size();
                return emitOutside(std::max<qsizetype>(0, m_held.size() - kTagReach));
            }
            continue;
        }
        case State::BeforeFirstRow: {
            // Searches from 1, past the '<' of the sheetData tag at the front. A row counts only
            // if it comes before the end tag.
            const qsizetype first = rowStart(1);
            const size_t end = find(held, m_endTag, 0);
            if (first >= 0 && (end == std::string_view::npos || size_t(first) < end)) {
                m_state = State::Rows;
                if (!emitOutside(first))
                    return false;
                continue;
            }
            if (end != std::string_view::npos || m_held.size() > kMaxBeforeFirstRow) {
                // No rows to split: the rest passes as it is.
                m_state = State::After;
                return emitOutside(m_held.size());
            }
            return true;
        }
        case State::Rows: {
            // Steps back so that an end tag cut between two feeds is still found.
            const size_t from = size_t(std::max<qsizetype>(0, m_scanned - qsizetype(m_endTag.size())));
            const size_t end = find(held, m_endTag, from);
            if (end == std::string_view::npos) {
                m_scanned = m_held.size();
                // The piece size is passed as a function because it depends on m_pieces and
                // m_passed, which change with each piece handed on.
                if (!XmlTagSearch::cutRows(
                        m_held, m_rowTag, [&] { return pieceSize(); }, m_sizes.full(), m_cutScanned,
                        [&](qsizetype cut) { return emitRows(cut); }))
                    m_stopped = true;
                return !m_stopped;
            }
            qsizetype rows = qsizetype(end);
            // With a piece size of 100 and 250 bytes of rows, a row starting at 120 ends the first
            // piece there and leaves 130. A cut at or past the end tag is no row of this
            // sheetData, so the remainder then goes out as one piece.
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
            m_state = State::After;
            return emitOutside(m_held.size());
        }
        case State::After:
            return emitOutside(m_held.size());
        }
    }
}
