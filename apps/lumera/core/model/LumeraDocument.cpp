#include "model/LumeraDocument.h"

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
    return total - 1 < kMaxColumns ? total - 1 : -1;
}

std::optional<CellPosition> LumeraDocument::parseCellRef(QStringView text) {
    QString letters;
    qint64 row = 0;
    bool anyDigit = false;
    for (QChar c : text) {
        if (c.isLetter()) {
            if (letters.size() > 3)
                return std::nullopt;
            letters.append(c);
        } else if (c.isNumber()) {
            const char16_t u = c.unicode();
            if (u < u'0' || u > u'9')
                return std::nullopt;
            anyDigit = true;
            row = row * 10 + (u - u'0');
            if (row > kMaxRows)
                return std::nullopt;
        }
    }
    if (letters.isEmpty() || !anyDigit || row < 1)
        return std::nullopt;
    const int col = columnIndex(letters);
    if (col < 0)
        return std::nullopt;
    return CellPosition{col, int(row - 1)};
}

QString CellPosition::label() const {
    return LumeraDocument::cellLabel(col, row);
}
