/*
 * Starts a workbook with at least one sheet and converts between zero-based positions and the "A1"
 * labels a user types or reads. Typed text goes through one tolerant scan that gathers letters and
 * row digits, hands the letters to the column reader and then holds the result against the grid
 * limits. Reading a bare cell reuses that scan and keeps only the position, so there a reference
 * past the grid looks the same as no reference.
 */
#include "model/LumeraDocument.h"

#include <limits>

LumeraDocument::LumeraDocument() {
    sheets.append(newSheet());
}

LumeraDocument::LumeraDocument(QList<Sheet> s) : sheets(std::move(s)) {
    if (sheets.isEmpty())
        sheets.append(newSheet());
}

Sheet LumeraDocument::newSheet(const QString& name, int rows, int cols) {
    return Sheet(name, rows, cols);
}

bool LumeraDocument::ensureGridSize(int sheetIndex, int rows, int cols) {
    if (sheetIndex < 0 || sheetIndex >= sheets.size())
        return false;
    // These are counts, not indexes, so the limits themselves are accepted.
    if (rows < 0 || cols < 0 || rows > kMaxRows || cols > kMaxColumns)
        return false;
    sheets[sheetIndex].ensureSize(rows, cols);
    return true;
}

QString LumeraDocument::columnLetter(int index) {
    if (index < 0 || index >= kMaxColumns)
        return {};
    QString out;
    int n = index;
    while (true) {
        out.prepend(QChar(u'A' + n % 26));
        if (n < 26)
            break;
        // Letters have no zero digit, hence the extra minus one: 27 writes "B" (27 % 26 = 1), then
        // 27 / 26 - 1 = 0 puts "A" in front, giving "AB".
        n = n / 26 - 1;
    }
    return out;
}

int LumeraDocument::columnIndex(QStringView letters) {
    if (letters.isEmpty() || letters.size() > 3)
        return -1;
    int total = 0;
    for (QChar c : letters) {
        const char16_t u = c.unicode();
        int digit;
        if (u >= u'A' && u <= u'Z')
            digit = u - u'A' + 1;
        else if (u >= u'a' && u <= u'z')
            digit = u - u'a' + 1;
        else
            return -1;
        total = total * 26 + digit;
    }
    // "XFD" totals 24 * 676 + 6 * 26 + 4 = 16384 and returns 16383, the last column; "XFE" is one
    // past it and returns -1.
    return total - 1 < kMaxColumns ? total - 1 : -1;
}

std::optional<CellPosition> LumeraDocument::parseCellRef(QStringView text) {
    return readTypedReference(text).cell;
}

LumeraDocument::TypedReference LumeraDocument::readTypedReference(QStringView text) {
    QString letters;
    qint64 row = 0;
    bool anyDigit = false;
    bool manyLetters = false;
    for (QChar c : text) {
        if (c.isLetter()) {
            const char16_t u = c.unicode();
            if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')))
                return {};
            // Past three letters only the count matters: the column is past XFD.
            if (letters.size() < 3)
                letters.append(c);
            else
                manyLetters = true;
        } else if (c.isNumber()) {
            const char16_t u = c.unicode();
            if (u < u'0' || u > u'9')
                return {};
            anyDigit = true;
            const int digit = u - u'0';
            // Tested before the multiplication, so a long run of digits is refused instead of
            // overflowing.
            if (row > (std::numeric_limits<qint64>::max() - digit) / 10)
                return {};
            row = row * 10 + digit;
        }
    }
    if (letters.isEmpty() || !anyDigit || row < 1)
        return {};
    const int col = manyLetters ? -1 : columnIndex(letters);
    if (col < 0 || row > kMaxRows)
        return {std::nullopt, true};
    return {CellPosition{col, int(row - 1)}, false};
}

QString CellPosition::label() const {
    return LumeraDocument::cellLabel(col, row);
}
