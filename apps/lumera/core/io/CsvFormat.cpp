#include "CsvFormat.h"

#include <QStringDecoder>

namespace CsvFormat {

namespace {

// Splits text into records of fields. A quote toggles quoting wherever it
// stands; inside quotes a doubled quote is one quote character. Outside quotes
// CR LF, CR and LF end a record; records with no characters at all are dropped.
template <typename OnRecord> bool splitRecords(QStringView text, OnRecord&& onRecord) {
    QStringList fields;
    QString field;
    bool inQuotes = false;
    bool recordHasContent = false;
    const qsizetype n = text.size();
    auto endRecord = [&]() -> bool {
        if (recordHasContent) {
            fields.append(field);
            if (!onRecord(fields))
                return false;
        }
        fields.clear();
        field.clear();
        recordHasContent = false;
        return true;
    };
    qsizetype runStart = 0;
    auto flushRun = [&](qsizetype end) {
        if (end > runStart)
            field.append(text.mid(runStart, end - runStart));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'"') {
            flushRun(i);
            recordHasContent = true;
            if (inQuotes && i + 1 < n && text[i + 1] == u'"') {
                field.append(u'"');
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            runStart = i + 1;
        } else if (!inQuotes && c == u',') {
            flushRun(i);
            recordHasContent = true;
            fields.append(field);
            field.clear();
            runStart = i + 1;
        } else if (!inQuotes && (c == u'\n' || c == u'\r')) {
            flushRun(i);
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            if (!endRecord())
                return false;
            runStart = i + 1;
        } else {
            recordHasContent = true;
        }
    }
    flushRun(n);
    return endRecord();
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
    splitRecords(line, [&](const QStringList& fields) {
        out = fields;
        return true;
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

    CellGrid grid;
    int columns = 26;
    bool tooLarge = false;
    splitRecords(text, [&](const QStringList& fields) {
        if (grid.size() >= kMaxRows || fields.size() > kMaxColumns) {
            tooLarge = true;
            return false;
        }
        CellRow row;
        row.reserve(qMax<qsizetype>(fields.size(), 26));
        for (const QString& f : fields) {
            Cell cell;
            cell.value = f;
            cell.setComputedValue(f);
            row.append(std::move(cell));
        }
        columns = qMax(columns, int(fields.size()));
        grid.append(std::move(row));
        return true;
    });
    if (tooLarge)
        return FileError::corrupt(QStringLiteral("The file has more rows or columns than a sheet can hold."));

    const int rows = qMax(500, int(grid.size()));
    for (CellRow& row : grid) {
        if (row.size() < columns)
            row.resize(columns);
    }
    const CellRow blank = Sheet::defaultRow(columns);
    while (grid.size() < rows)
        grid.append(blank);

    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 0, columns);
    sheet.cells = std::move(grid);
    sheet.rowCount = rows;
    sheet.columnCount = columns;
    return LumeraDocument(QList<Sheet>{std::move(sheet)});
}

QByteArray write(const LumeraDocument& document) {
    if (document.sheets.isEmpty())
        return {};
    QString out;
    for (const CellRow& row : document.sheets.first().cells) {
        bool first = true;
        for (const Cell& cell : row) {
            if (!first)
                out.append(u',');
            first = false;
            const QString& text = cell.displayValue();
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
    }
    return out.toUtf8();
}

} // namespace CsvFormat
