#pragma once

#include "formula/Token.h"

#include <QList>
#include <QStringView>
#include <optional>

// Turns the text of one formula into tokens. Never fails: text it cannot read
// becomes an Invalid token (unterminated text or sheet name, malformed number,
// a sheet name without a reference, a character the grammar does not know),
// which the parser reports. The text's leading "=" is not removed here; "="
// is the equality operator wherever it stands. A name followed by "!" is a
// sheet name, also when it starts with digits ("2020Q1!A1"); "[1]Sheet1!A1"
// and "'[1]My Sheet'!A1" name a sheet of another workbook, read as the sheet
// "[1]Sheet1" (see ExternalBook). "Jan:Mar!B5" and "'Jan 1':'Mar 1'!B5"
// name a range of sheets (Token::lastSheet); a quoted name holding ":" is
// one sheet's. Blanks between two operands naming cells are the
// intersection operator.
class FormulaTokenizer {
public:
    explicit FormulaTokenizer(QStringView text) : m_text(text) {}

    // With `maxNesting`, the tokens stop where the text nests deeper than
    // that for certain (parentheses, a run of signs or of "%", a chain of
    // "^"): an Invalid token saying so ends them, so that a text of millions
    // of such characters, which no parser takes, makes no millions of tokens.
    QList<Token> tokenize(int maxNesting = 0);

    // The message of a text nested deeper than a parser goes.
    static QString nestedTooDeeply();

    // The strict reader of reference text: optional "$", one to three letters
    // A-Z (either case) up to XFD, optional "$", and a row of 1 to 1,048,576,
    // with nothing else. A CellRef token, or none.
    static std::optional<Token> parseCellRef(QStringView text);

private:
    char32_t current() const;
    char32_t peek(qsizetype ahead) const;
    void advance();
    bool atEnd() const { return m_pos >= m_text.size(); }

    Token readString();
    Token readNumber();
    QStringView readIdentifier();
    bool sheetNameAhead(qsizetype ahead = 0) const;
    bool readBookSheet(QList<Token>& tokens);
    void readIdentifierToken(QList<Token>& tokens);
    void readQuotedSheet(QList<Token>& tokens);
    bool readRefError(QList<Token>& tokens);
    bool readErrorLiteral(QList<Token>& tokens);
    bool readWholeLines(QList<Token>& tokens, const QString& sheet, qsizetype begin);
    std::optional<QString> readLastSheet();
    void readQualified(QList<Token>& tokens, const QString& sheet, const QString& lastSheet, qsizetype begin);
    void markIntersections(QList<Token>& tokens) const;
    Token sheetReference(const QString& sheet, qsizetype begin);

    QStringView m_text;
    qsizetype m_pos = 0;
};
