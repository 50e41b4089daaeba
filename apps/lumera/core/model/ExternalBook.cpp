/*
 * Converts between the "[n]Name" form of a sheet in another workbook and its parts, and looks up
 * that sheet's kept values. The lookup and the formula scan both rely on split, so they accept the
 * same prefixes.
 */
#include "model/ExternalBook.h"

std::optional<ExternalBook::Qualified> ExternalBook::split(QStringView qualifiedSheet) {
    if (!qualifiedSheet.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = qualifiedSheet.indexOf(u']');
    // Leaves room for one to five digits, so the number cannot overflow an int; a missing bracket
    // gives -1 and fails here too.
    if (close < 2 || close > 6)
        return std::nullopt;
    int book = 0;
    for (qsizetype i = 1; i < close; ++i) {
        const char16_t c = qualifiedSheet[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        book = book * 10 + (c - u'0');
    }
    if (book < 1)
        return std::nullopt;
    // The name is a view into the caller's characters, which must outlive the result.
    return Qualified{book, qualifiedSheet.mid(close + 1)};
}

QString ExternalBook::qualified(int book, const QString& sheet) {
    return u'[' + QString::number(book) + u']' + sheet;
}

const Sheet* ExternalBook::find(const QList<ExternalBook>& books, QStringView qualifiedSheet) {
    const std::optional<Qualified> q = split(qualifiedSheet);
    if (!q || q->book > books.size())
        return nullptr;
    // "[1]" is index 0; split has already ruled out book 0.
    for (const Sheet& sheet : books[q->book - 1].sheets)
        if (sheet.name.compare(q->sheet, Qt::CaseInsensitive) == 0)
            return sheet.storedRowEnd() > 0 ? &sheet : nullptr;
    return nullptr;
}

bool ExternalBook::isRead(QStringView formula) {
    // "[n]" directly before a sheet name, outside string literals.
    bool inString = false;
    for (qsizetype i = 0; i + 2 < formula.size(); ++i) {
        const QChar c = formula[i];
        // A doubled quote inside a literal flips the flag twice, so the scan stays inside it.
        if (c == u'"')
            inString = !inString;
        else if (!inString && c == u'[' && formula[i + 1].isDigit())
            if (split(formula.mid(i)))
                return true;
    }
    return false;
}
