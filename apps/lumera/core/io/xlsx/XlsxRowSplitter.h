#pragma once

#include "io/PieceSizes.h"

#include <QByteArray>
#include <functional>
#include <string>

// Cuts the XML of a worksheet, fed in pieces as it is inflated, into what
// lies outside its rows (everything up to the first row of sheetData, and
// everything from the end of sheetData on) and pieces of whole row elements
// of about the sizes `sizes` gives, so that the rows can be parsed apart.
//
// The cut is textual: it is right for a worksheet whose sheetData holds no
// comment, CDATA section or processing instruction. A caller checks that
// (`rowsAreSafe` on each piece) and that parsing what lies outside the rows
// leaves it inside sheetData at the first row; where either fails, it reads
// the worksheet whole instead. A worksheet whose declaration names another
// encoding than UTF-8 is not split: it passes whole, as what lies outside.
class XlsxRowSplitter {
public:
    struct Sink {
        // Bytes outside the rows, in order; false stops the split.
        std::function<bool(const char* data, qsizetype size)> outside;
        // A piece of whole rows, in order; false stops the split.
        std::function<bool(QByteArray piece)> rows;
    };

    XlsxRowSplitter(Sink sink, PieceSizes sizes);

    // False once a sink stopped the split.
    bool feed(const char* data, qsizetype size);
    // Hands over what is held; false when a sink stopped the split.
    bool finish();

    // True when a piece holds nothing that could hide markup from a textual
    // cut: no comment, CDATA section, processing instruction or declaration.
    static bool rowsAreSafe(const QByteArray& piece);

private:
    enum class State { BeforeSheetData, BeforeFirstRow, Rows, After };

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
    qint64 m_passed = 0;    // bytes handed on so far
    State m_state = State::BeforeSheetData;
    QByteArray m_held;
    qsizetype m_cutScanned = 0; // held bytes already searched for a row start to cut at
    qsizetype m_scanned = 0;    // held bytes already searched for what the state looks for
    std::string m_rowTag;       // "<row" or "<x:row"
    std::string m_endTag;       // "</sheetData" or "</x:sheetData"
    bool m_stopped = false;
};
