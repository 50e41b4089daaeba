#pragma once

#include "io/PieceSizes.h"

#include <QByteArray>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Cuts the content of an OpenDocument spreadsheet, fed in pieces as it is
// inflated, into what lies outside the tables' rows and pieces of whole
// "table:table-row" elements of about the sizes `sizes` gives, so that the rows
// can be parsed apart. A run of rows starts at a row start tag and ends
// with the last row end tag before its table ends ("</table:table>");
// everything else passes outside, in order.
//
// The cut is textual. It is right only where no comment, CDATA section or
// processing instruction hides markup: once one appears (past the XML
// declaration) nothing more is cut; nor is a content that declares another
// encoding than UTF-8, in which the pieces would read their bytes otherwise. A caller checks that each piece parses
// as a sequence of whole row elements and that the parser stood between rows
// where a run began; where either fails, it reads the content whole instead.
class OdsRowSplitter {
public:
    struct Sink {
        // Bytes outside the rows, in order; false stops the split.
        std::function<bool(const char* data, qsizetype size)> outside;
        // A piece of whole rows, in order (`first` for the first piece of a
        // run); false stops the split.
        std::function<bool(QByteArray piece, bool first)> rows;
    };

    OdsRowSplitter(Sink sink, PieceSizes sizes);

    // LibreOffice writes each cell's value type twice, the second time as an
    // attribute of its own ("calcext:value-type") that this reader never
    // reads. A piece of rows without it parses in a tenth less time: `out`
    // gets the piece without those attributes. False, `out` untouched, where
    // the piece holds none. The piece must hide no markup (no comment, CDATA
    // section or processing instruction), so that every "<" starts a tag.
    // An attribute inside a value, or after a value in single quotes, stays.
    static bool dropUnreadValueTypes(std::string_view piece, QByteArray& out);
    // The same for the shown text of a cell whose attributes give its value
    // (a number that reads as one, or a string value): a single short
    // paragraph of plain text, which the reader neither keeps nor counts.
    // The cell, left empty, closes in its start tag ("<table:table-cell .../>").
    // A text cell's value type ("string", with neither a string value nor a
    // formula) says no more than its paragraph: it is dropped too.
    static bool dropShownValues(std::string_view piece, QByteArray& out);
    // Whether a cell's value type, value and string value (each written once,
    // with the prefix "office") give its value as the reader takes it: a
    // value type of "float", "percentage" or "currency" and a value that
    // reads as a number, or "string" and a string value that is not empty
    // (an empty one may stand for the error its paragraph shows).
    static bool valueGiven(std::optional<std::string_view> type, std::optional<std::string_view> value,
                           std::optional<std::string_view> stringValue);
    // Where a cell's content that dropShownValues() would drop, were the
    // cell's start tag (ending before `close`) to give its value, ends: past
    // the cell's end tag. npos where the content is not a single short
    // paragraph of plain text: text the XML reader would take as written
    // (plainText(), no reference, no "]]>"), so that what is dropped unread
    // is what the reader would have read without a fault.
    static size_t shownTextEnd(std::string_view piece, size_t close);
    // Whether the bytes are what the XML reader takes as text as they are:
    // no control character but tab and line feed (a carriage return would be
    // rewritten), and UTF-8 of characters XML allows. `blanks` tells whether
    // a tab or line feed is among them.
    static bool plainText(std::string_view s, bool& blanks);

    // LibreOffice writes row groups (outlines) and header rows (rows repeated
    // on each page) as elements around rows: their start and end tags lie
    // among a run's rows, where a piece cut between rows cannot read them.
    // `out` gets the piece with each such tag written as the empty element
    // OdsParsedRow::kEdgeElement in its place, and `tags` each tag as
    // written, in order, for the reader outside the pieces to read where the
    // rows before it are placed. False, `out` untouched, where the piece holds
    // none. The piece must hide no markup, as for dropUnreadValueTypes().
    static bool takeEdgeTags(std::string_view piece, QByteArray& out, std::vector<QByteArray>& tags);

    // False once a sink stopped the split.
    bool feed(const char* data, qsizetype size);
    // Hands over what is held; false when a sink stopped the split.
    bool finish();

private:
    enum class State { Outside, Rows, Whole };

    bool emitOutside(qsizetype size);
    bool emitRows(qsizetype size);
    // The position of the next row start tag at or after `from`; -1 when
    // none is whole in the held bytes.
    qsizetype rowStart(qsizetype from) const;
    bool step();
    qsizetype pieceSize() const { return m_sizes.next(m_pieces, m_passed); }

    Sink m_sink;
    PieceSizes m_sizes;
    qsizetype m_pieces = 0; // pieces handed on so far
    State m_state = State::Outside;
    QByteArray m_held;
    qsizetype m_cutScanned = 0; // held bytes already searched for a row start to cut at
    qsizetype m_scanned = 0;    // held bytes already searched for what the state looks for
    qint64 m_passed = 0;        // bytes handed on so far
    char m_lastOutside = 0;     // the last byte handed on outside
    bool m_firstOfRun = false;
    bool m_stopped = false;
};
