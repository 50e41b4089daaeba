#include "io/CsvFormat.h"

#include "formatkit/NumberText.h"
#include "formula/FormulaParser.h"
#include "io/TextCache.h"
#include "model/CellTextFormatter.h"
#include "platform/ParallelFor.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace CsvFormat {

namespace {

// Splits UTF-8 text into records of fields. A field that starts with a quote
// is quoted: commas and line breaks inside it are text, a doubled quote is one
// quote, and after the closing quote the field runs on to the next comma. A
// quote anywhere else is an ordinary character (Monitor 27" wide), and so is
// an opening quote never closed: its field ends at the next comma or line
// break, as other programs read it, instead of taking the rest of the text. Outside
// quotes CR LF, CR and LF end a record; records with no characters at all are
// dropped. `onField(std::string_view)` receives each field (valid until it
// returns), `onRecord()` the end of a record and may return false to stop.
template <typename OnField, typename OnRecord>
void splitRecords(std::string_view text, OnField&& onField, OnRecord&& onRecord) {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::string unquoted; // a quoted field's text, its quotes undone
    while (p < end) {
        if (*p == '\n' || *p == '\r') { // a blank line
            p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
            continue;
        }
        // One record: fields up to a line break outside quotes.
        for (;;) {
            const char* fieldEnd = p;
            bool quoted = p < end && *p == '"';
            if (quoted) {
                const char* opening = p;
                unquoted.clear();
                ++p;
                for (;;) {
                    const char* quote = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
                    if (!quote) { // never closed: a plain field after all
                        p = opening;
                        quoted = false;
                        break;
                    }
                    unquoted.append(p, quote);
                    p = quote + 1;
                    if (p < end && *p == '"') {
                        unquoted.push_back('"');
                        ++p;
                        continue;
                    }
                    break;
                }
            }
            if (quoted) {
                fieldEnd = p;
                while (fieldEnd < end && *fieldEnd != ',' && *fieldEnd != '\n' && *fieldEnd != '\r')
                    ++fieldEnd;
                unquoted.append(p, fieldEnd);
                onField(std::string_view(unquoted));
            } else {
                while (fieldEnd < end && *fieldEnd != ',' && *fieldEnd != '\n' && *fieldEnd != '\r')
                    ++fieldEnd;
                onField(std::string_view(p, size_t(fieldEnd - p)));
            }
            p = fieldEnd;
            if (p < end && *p == ',') {
                ++p;
                continue;
            }
            break;
        }
        if (!onRecord())
            return;
        if (p < end)
            p += (*p == '\r' && p + 1 < end && p[1] == '\n') ? 2 : 1;
    }
}

// Reads fields into typed cells by the rule for entered text: a whole number
// literal is a number (its text kept only when not canonical), TRUE and FALSE
// in any case a boolean, "=..." a formula when it parses, anything else a text. Short texts
// repeat in most files: a cell made for one is kept and copied for its
// repeats, which shares its string without looking it up again.
class CellTyper {
public:
    void set(Cell& cell, std::string_view field) {
        const unsigned char first = static_cast<unsigned char>(field.front());
        if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.') {
            if (const auto n = NumberText::parse(field)) {
                if (NumberText::isCanonical(field, *n))
                    cell.setNumber(*n);
                else
                    cell.setNumber(*n, m_texts.get(field));
                return;
            }
        } else if (first == '=' || ((first | 0x20) == 't' && field.size() == 4) ||
                   ((first | 0x20) == 'f' && field.size() == 5)) {
            const QString text = m_texts.get(field);
            // A formula the engine cannot read (another program's syntax, a
            // DDE call) stays a text, so no save turns it into a formula.
            if (first == '=' && !FormulaParser::parseFormula(text).ok())
                cell.setText(text);
            else
                cell.setValue(text);
            return;
        }
        if (field.size() > kLongestKept) {
            cell.setText(TextCache::fromUtf8(field));
            return;
        }
        Kept& kept = m_kept[std::hash<std::string_view>{}(field) % m_kept.size()];
        if (!kept.used || kept.key != field) {
            kept.key.assign(field);
            kept.cell = Cell();
            kept.cell.setText(TextCache::fromUtf8(field));
            kept.used = true;
        }
        cell = kept.cell;
    }

private:
    static constexpr size_t kLongestKept = 32;
    struct Kept {
        std::string key;
        Cell cell;
        bool used = false;
    };
    TextCache m_texts;
    std::vector<Kept> m_kept = std::vector<Kept>(4096);
};

// Appends a field's text: quoted, its quotes doubled, when it holds the
// separator, a quote or a line break. Plain ASCII text, the most common, is
// copied without an encoded copy of its own.
void appendField(QByteArray& out, const QString& text, char separator) {
    bool quote = false;
    bool ascii = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == char16_t(separator) || u == u'"' || u == u'\n' || u == u'\r') {
            quote = true;
            break;
        }
        ascii = ascii && u < 0x80;
    }
    if (!quote && ascii) {
        const qsizetype at = out.size();
        out.resize(at + text.size());
        char* to = out.data() + at;
        for (QChar c : text)
            *to++ = char(c.unicode());
        return;
    }
    if (!quote) {
        out += text.toUtf8();
        return;
    }
    QByteArray utf8 = text.toUtf8();
    utf8.replace('"', "\"\"");
    out += '"';
    out += utf8;
    out += '"';
}

// Rows written by one thread at a time when saving.
constexpr int kRowsPerPiece = 4096;

void raiseTo(std::atomic<int>& kept, int value) {
    int seen = kept;
    while (seen < value && !kept.compare_exchange_weak(seen, value)) {
    }
}

// A cell's display text: its result when it has one, else its content; a
// number is written whole in its canonical text, without building a string, so
// that it reads back as the same number. A date or time is written as it shows,
// so that it reads back as a date. Texts are read where the cell holds them.
void appendCell(QByteArray& out, const Cell& cell, char separator, const CellTextFormatter& formatter,
                bool date1904) {
    const Cell::ShownRef value = cell.shownRef();
    if (value.kind == CellKind::Empty)
        return;
    if (value.kind == CellKind::Number && !cell.hasDefaultFormat()) {
        const CellFormat& format = cell.format();
        if (formatter.showsDateOrTime(format.numberFormatId, format.numberFormat)) {
            appendField(out,
                        formatter.format(cell.shownValue().text(), format.numberFormatId, format.numberFormat,
                                         date1904),
                        separator);
            return;
        }
    }
    if (value.kind == CellKind::Number && (!value.text || value.text->isEmpty())) {
        char buf[NumberText::kFormatBufferSize];
        const std::string_view text = NumberText::formatInto(value.number, buf);
        out.append(text.data(), qsizetype(text.size()));
        return;
    }
    if (value.text && !value.text->isEmpty())
        appendField(out, *value.text, separator);
    else
        appendField(out, cell.shownValue().text(), separator);
}

} // namespace

QStringList parseLine(QStringView line) {
    const QByteArray utf8 = line.toUtf8();
    QStringList out;
    QStringList current;
    splitRecords(
        std::string_view(utf8.constData(), size_t(utf8.size())),
        [&](std::string_view f) { current.append(QString::fromUtf8(f.data(), qsizetype(f.size()))); },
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
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF"))
        return FileError{FileError::Kind::ReadInapplicableStringEncoding,
                         QStringLiteral("The file couldn’t be opened because its text is in UTF-16. Save it as "
                                        "UTF-8 text and open it again.")};
    if (!view.isValidUtf8())
        return FileError::encoding();

    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 0, 26);
    // A record's cells are typed as they come and wait here, with their
    // columns, until the record ends; empty fields store nothing.
    std::vector<Cell> pending;
    std::vector<int> pendingColumns;
    int column = 0;
    int rows = 0;
    qint64 cellsLeft = kMaxCells;
    qint64 formulasLeft = kMaxFormulas;
    bool tooLarge = false;
    CellTyper typer;
    splitRecords(
        std::string_view(view.data(), size_t(view.size())),
        [&](std::string_view f) {
            if (column >= kMaxColumns || tooLarge) {
                tooLarge = true;
                return;
            }
            if (!f.empty()) {
                if (pending.size() == pendingColumns.size())
                    pending.emplace_back();
                Cell& cell = pending[pendingColumns.size()];
                typer.set(cell, f);
                if (cell.hasFormula() && --formulasLeft < 0) {
                    tooLarge = true;
                    return;
                }
                pendingColumns.push_back(column);
            }
            ++column;
        },
        [&] {
            cellsLeft -= qint64(pendingColumns.size());
            if (tooLarge || rows >= kMaxRows || cellsLeft < 0) {
                tooLarge = true;
                return false;
            }
            sheet.ensureSize(rows + 1, column);
            if (!pendingColumns.empty()) {
                const std::span<Cell> row = sheet.writableRow(rows, pendingColumns.back() + 1);
                for (size_t i = 0; i < pendingColumns.size(); ++i)
                    row[size_t(pendingColumns[i])] = std::exchange(pending[i], Cell());
            }
            pendingColumns.clear();
            column = 0;
            ++rows;
            return true;
        });
    if (formulasLeft < 0)
        return FileError::corrupt(QStringLiteral("The file holds more than %L1 formulas.").arg(kMaxFormulas));
    if (tooLarge)
        return FileError::corrupt(QStringLiteral("The file has more rows or columns than a sheet can hold."));
    sheet.ensureSize(500, 26);
    return LumeraDocument(QList<Sheet>{std::move(sheet)});
}

Result<QByteArray> write(const LumeraDocument& document, qsizetype maxChars, char separator) {
    if (document.sheets.isEmpty())
        return QByteArray();
    const Sheet& sheet = document.sheets.first();
    const QString tooLarge = QStringLiteral("The sheet is too large to save as CSV.");
    // The empty grid past the data is no one's data: write up to the last row
    // and column that hold something. Rows are looked at, and then written, a
    // stretch at a time on every core.
    const int storedRows = std::min(sheet.rowCount(), sheet.storedRowEnd());
    std::atomic<int> lastRow{0};
    std::atomic<int> lastColumn{0};
    std::atomic<qint64> texts{0}; // characters of the texts, at least a byte each in the file
    ParallelFor::run(storedRows, kRowsPerPiece, [&](qsizetype begin, qsizetype end) {
        int rows = 0;
        int columns = 0;
        qint64 chars = 0;
        sheet.forEachStoredCellIn(int(begin), 0, int(end) - 1, sheet.columnCount() - 1,
                                  [&](int r, int c, const Cell& cell) {
                                      const Cell::ShownRef value = cell.shownRef();
                                      if (value.kind == CellKind::Empty)
                                          return;
                                      rows = std::max(rows, r + 1);
                                      columns = std::max(columns, c + 1);
                                      if (value.kind == CellKind::Text && value.text)
                                          chars += value.text->size();
                                  });
        raiseTo(lastRow, rows);
        raiseTo(lastColumn, columns);
        texts += chars;
    });
    const int rows = lastRow;
    const int columns = lastColumn;
    // Every row takes at least a separator per column, and every text its
    // characters: refuse at once what cannot fit, rather than after building
    // most of it.
    if (qint64(rows) * qMax(columns, 1) + texts > maxChars)
        return FileError::writeFailed(tooLarge);
    // Stretches are written a round at a time, a few for each core, and
    // joined in order: what the round holds beside the text is all it costs.
    const qsizetype stretches = (rows + kRowsPerPiece - 1) / kRowsPerPiece;
    const qsizetype perRound = qsizetype(ParallelFor::threadCount()) * 2;
    std::vector<QByteArray> pieces(size_t(std::min(stretches, perRound)));
    QByteArray out;
    for (qsizetype round = 0; round < stretches; round += perRound) {
        const qsizetype count = std::min(perRound, stretches - round);
        std::atomic<bool> overflow{false};
        ParallelFor::run(count, 1, [&](qsizetype begin, qsizetype end) {
            // A formatter is for one thread at a time.
            const CellTextFormatter formatter;
            for (qsizetype p = begin; p < end && !overflow; ++p) {
                QByteArray& piece = pieces[size_t(p)];
                const int first = int(round + p) * kRowsPerPiece;
                const int last = std::min(rows, first + kRowsPerPiece);
                piece.reserve(qsizetype(last - first) * qMax(columns, 1));
                for (int r = first; r < last; ++r) {
                    // Cells never written are blank and still take their field.
                    const auto row = sheet.storedRow(r);
                    const int stored = std::min(int(row.size()), columns);
                    for (int c = 0; c < stored; ++c) {
                        if (c > 0)
                            piece += separator;
                        appendCell(piece, row[size_t(c)], separator, formatter, document.date1904);
                    }
                    if (columns > stored)
                        piece.append(qsizetype(columns - std::max(stored, 1)), separator);
                    piece += '\n';
                    if (out.size() + piece.size() > maxChars) {
                        overflow = true;
                        return;
                    }
                }
            }
        });
        for (qsizetype p = 0; p < count && !overflow; ++p) {
            if (out.size() + pieces[size_t(p)].size() > maxChars)
                overflow = true;
            else
                out += pieces[size_t(p)];
            pieces[size_t(p)].clear();
        }
        if (overflow)
            return FileError::writeFailed(tooLarge);
    }
    return out;
}

} // namespace CsvFormat
