#pragma once

#include <QString>

// One token of formula text. `begin` and `end` give its span in the source (in
// UTF-16 units), which the reference shifter uses to rewrite references in
// place. `RefError` is "#REF!", also where a reference was deleted; `ErrorLiteral`
// is one of the other error constants ("#N/A", "#DIV/0!"), its text the error's
// display text; `Invalid` marks text that cannot be tokenized (its message
// becomes the parse error). A reference across a range of sheets
// ("Jan:Mar!B5", "'Jan 1':'Mar 1'!B5") is a SheetCellRef whose `text` is the
// first sheet and `lastSheet` the last. Blanks between two operands that
// name cells ("A1:B3 B2:C4") are the intersection operator, `Intersect`.
struct Token {
    enum class Kind : quint8 {
        Number,       // number
        String,       // text (quotes removed, doubled quotes reduced)
        Bool,         // boolean
        CellRef,      // col, row, absCol, absRow
        SheetCellRef, // text = sheet name as written, and the CellRef fields
        FunctionName, // text = upper-cased identifier
        Op,           // text = "+", "-", "*", "/", "^", "&", "=", "<>", "<", ">", "<=", ">="
        LParen,
        RParen,
        Comma,
        Colon,
        Percent,
        LBrace,    // "{" opening an array constant
        RBrace,    // "}"
        Semicolon, // ";" between the rows of an array constant
        Intersect, // blanks between two operands that name cells
        RefError,
        ErrorLiteral,
        Invalid, // text = message
    };

    Kind kind = Kind::Invalid;
    bool boolean = false;
    bool absCol = false;
    bool absRow = false;
    // A corner of a whole-column ("B:B") or whole-row ("1:3") range: the
    // other coordinate spans the sheet and is not written.
    bool wholeColumn = false;
    bool wholeRow = false;
    int col = 0;
    int row = 0;
    double number = 0;
    QString text;
    QString lastSheet; // of a reference across a range of sheets; empty otherwise
    qsizetype begin = 0;
    qsizetype end = 0;

    bool isReference() const { return kind == Kind::CellRef || kind == Kind::SheetCellRef; }
};
