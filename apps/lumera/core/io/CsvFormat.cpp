#include "CsvFormat.h"

#include <QStringDecoder>

namespace CsvFormat {

namespace {

// Splits text into records of fields. A quote toggles quoting wherever it
// stands; inside quotes a doubled quote is one quote character. Outside quotes
// CR LF, CR and LF end a record; records with no characters at all are dropped.
// `onField(QString&&)` receives each field, `onRecord()` the end of a record and
// may return false to stop.
template <typename OnField, typename OnRecord>
void splitRecords(QStringView text, OnField&& onField, OnRecord&& onRecord) {
    QString field;
    bool inQuotes = false;
    bool recordHasContent = false;
    bool fieldHasQuote = false;
    const char16_t* data = text.utf16();
    const qsizetype n = text.size();
    qsizetype runStart = 0;
    auto takeField = [&](qsizetype end) {
        if (!fieldHasQuote) {
            onField(text.mid(runStart, end - runStart).toString());
        } else {
            field.append(text.mid(runStart, end - runStart));
            onField(std::move(field));
            field = QString();
        }
        fieldHasQuote = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i];
        if (c > u'"' && c != u',')
            continue;
        if (c == u'"') {
            field.append(text.mid(runStart, i - runStart));
            fieldHasQuote = true;
            recordHasContent = true;
            if (inQuotes && i + 1 < n && data[i + 1] == u'"') {
                field.append(u'"');
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            runStart = i + 1;
        } else if (inQuotes) {
            continue;
        } else if (c == u',') {
            recordHasContent = true;
            takeField(i);
            runStart = i + 1;
        } else if (c == u'\n' || c == u'\r') {
            if (recordHasContent || i > runStart) {
                takeField(i);
                if (!onRecord())
                    return;
            }
            recordHasContent = false;
            if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n')
                ++i;
            runStart = i + 1;
        }
    }
    if (recordHasContent || n > runStart) {
        takeField(n);
        onRecord();
    }
}

bool needsQuotes(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\n' || u == u'\r')
            return true;
    }
    return false;
}

} // namespace

QStringList parseLine(QStringView line) {
    QStringList out;
    QStringList current;
    splitRecords(
        line, [&](QString&& f) { current.append(std::move(f)); },
        [&] {
            out = std::move(current);
            return false;
        });
    if (out.isEmpty())
        out.append(QString());
    return out;
}

Result<LumeraDocument> read(const QByteArray& bytes) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(view);
    if (decoder.hasError())
        return FileError::encoding();

    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 0, 26);
    QStringList fields;
    int rows = 0;
    bool tooLarge = false;
    splitRecords(
        text,
        [&](QString&& f) {
            if (fields.size() >= kMaxColumns) {
                tooLarge = true;
                return;
            }
            fields.append(std::move(f));
        },
        [&] {
            if (tooLarge || rows >= kMaxRows) {
                tooLarge = true;
                return false;
            }
            sheet.ensureSize(rows + 1, int(fields.size()));
            const std::span<Cell> row = sheet.writableRow(rows, int(fields.size()));
            for (qsizetype c = 0; c < fields.size(); ++c) {
                Cell& cell = row[size_t(c)];
                cell.setComputedValue(fields[c]);
                cell.setValue(fields[c]);
            }
            fields.clear();
            ++rows;
            return true;
        });
    if (tooLarge)
        return FileError::corrupt(QStringLiteral("The file has more rows or columns than a sheet can hold."));
    sheet.ensureSize(500, 26);
    return LumeraDocument(QList<Sheet>{std::move(sheet)});
}

Result<QByteArray> write(const LumeraDocument& document, qsizetype maxChars) {
    if (document.sheets.isEmpty())
        return QByteArray();
    QString out;
    const Sheet& sheet = document.sheets.first();
    // Every row takes at least a separator per column: refuse at once what
    // cannot fit, rather than after building most of it.
    if (qint64(sheet.rowCount()) * qMax(sheet.columnCount(), 1) > maxChars)
        return FileError::writeFailed(QStringLiteral("The sheet is too large to save as CSV."));
    for (int r = 0; r < sheet.rowCount(); ++r) {
        // Cells never written are blank and still take their field.
        const std::span<const Cell> row = sheet.storedRow(r);
        for (int c = 0; c < sheet.columnCount(); ++c) {
            if (c > 0)
                out.append(u',');
            const QString text = size_t(c) < row.size() ? row[size_t(c)].displayValue() : QString();
            if (needsQuotes(text)) {
                out.append(u'"');
                QString escaped = text;
                escaped.replace(u'"', QStringLiteral("\"\""));
                out.append(escaped);
                out.append(u'"');
            } else {
                out.append(text);
            }
        }
        out.append(u'\n');
        if (out.size() > maxChars)
            return FileError::writeFailed(QStringLiteral("The sheet is too large to save as CSV."));
    }
    return out.toUtf8();
}

} // namespace CsvFormat
