#include "io/csv/CsvFormat.h"

#include "formatkit/NumberText.h"
#include "formula/FormulaParser.h"
#include "io/TextCache.h"
#include "model/CellTextFormatter.h"
#include "platform/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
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
// quotes CR LF, CR and LF end a record; a record with no characters at all (a
// blank line) has no field. `onField(std::string_view)` receives each field
// (valid until it returns), `onRecord()` the end of a record and may return
// false to stop.
// Text inside quotes, its CR LF line ends made LF as a typed line break is.
inline void appendQuoted(std::string& out, const char* from, const char* to) {
    while (const char* cr = static_cast<const char*>(std::memchr(from, '\r', size_t(to - from)))) {
        if (cr + 1 == to || cr[1] != '\n') {
            out.append(from, cr + 1);
        } else {
            out.append(from, cr);
            out.push_back('\n');
            ++cr;
        }
        from = cr + 1;
    }
    out.append(from, to);
}

template <typename OnField, typename OnRecord>
void splitRecords(std::string_view text, OnField&& onField, OnRecord&& onRecord) {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::string unquoted; // a quoted field's text, its quotes undone
    while (p < end) {
        if (*p == '\n' || *p == '\r') { // a blank line: a record of its own
            if (!onRecord())
                return;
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
                    appendQuoted(unquoted, p, quote);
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

// A field's text: quoted, its quotes doubled, when it holds the separator, a
// quote or a line break.
void encodeField(std::string& out, const QString& text, char separator) {
    bool quote = false;
    bool ascii = true;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        quote = quote || u == char16_t(separator) || u == u'"' || u == u'\n' || u == u'\r';
        ascii = ascii && u < 0x80;
    }
    if (quote)
        out += '"';
    if (ascii) {
        for (QChar c : text) {
            out += char(c.unicode());
            if (c == u'"')
                out += '"';
        }
    } else {
        const QByteArray utf8 = text.toUtf8();
        for (char c : utf8) {
            out += c;
            if (c == '"')
                out += '"';
        }
    }
    if (quote)
        out += '"';
}

// The field texts of one thread, kept by the address of the text they were
// made from: a text that many cells share (a shared string, an interned
// result) is encoded and quoted once. Valid while the document is unchanged.
class FieldTexts {
public:
    explicit FieldTexts(char separator) : m_separator(separator) {}

    // The field of a text held by a cell.
    std::string_view get(const QString& text) {
        if (text.size() > kLongestKept)
            return encoded(text);
        Slot& slot = m_slots[(quintptr(&text) >> 3) * 0x9E3779B97F4A7C15ull >> (64 - kSlotBits)];
        if (slot.text != &text) {
            if (m_bytes.size() > kMostKeptBytes) {
                m_bytes.clear();
                std::fill(m_slots.begin(), m_slots.end(), Slot());
            }
            slot.text = &text;
            slot.at = m_bytes.size();
            encodeField(m_bytes, text, m_separator);
            slot.size = m_bytes.size() - slot.at;
        }
        return std::string_view(m_bytes.data() + slot.at, slot.size);
    }

    // The field of a text made for the moment, not kept.
    std::string_view encoded(const QString& text) {
        m_scratch.clear();
        encodeField(m_scratch, text, m_separator);
        return m_scratch;
    }

private:
    static constexpr qsizetype kLongestKept = 256;
    static constexpr size_t kMostKeptBytes = size_t(1) << 20;
    static constexpr int kSlotBits = 12;
    struct Slot {
        const QString* text = nullptr;
        size_t at = 0;
        size_t size = 0;
    };
    char m_separator;
    std::vector<Slot> m_slots = std::vector<Slot>(size_t(1) << kSlotBits);
    std::string m_bytes;
    std::string m_scratch;
};

// The bytes of one stretch of rows, written in place: a cell makes room for
// its whole text once and copies it there.
class PieceText {
public:
    explicit PieceText(size_t capacity) : m_data(new char[capacity]), m_capacity(capacity) {}
    size_t size() const { return m_size; }
    const char* data() const { return m_data.get(); }
    char* room(size_t n) {
        if (m_capacity - m_size < n)
            grow(n);
        return m_data.get() + m_size;
    }
    void used(size_t n) { m_size += n; }
    void clear() { m_size = 0; }
    void append(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
        m_size += text.size();
    }
    void fill(char c, size_t n) {
        if (n == 1) // between neighbouring fields, the most common
            *room(1) = c;
        else if (n > 1)
            std::memset(room(n), c, n);
        m_size += n;
    }

private:
    void grow(size_t n) {
        m_capacity = std::max(m_capacity * 2, m_size + n);
        std::unique_ptr<char[]> bigger(new char[m_capacity]);
        std::memcpy(bigger.get(), m_data.get(), m_size);
        m_data = std::move(bigger);
    }
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// What one thread keeps while it writes stretches of rows.
class RowWriter {
public:
    RowWriter(char separator, bool date1904) : m_texts(separator), m_date1904(date1904) {}

    // A cell's display text: its result when it has one, else its content; a
    // number held as content is written whole in its canonical text, so that
    // it reads back as the same number, a formula's number as General shows it
    // (202.18, not the binary noise of 202.17999999999998). A date or time is
    // written as it shows, so that it reads back as a date. Texts are read
    // where the cell holds them.
    // `format` is the one the cell shows (its column's when it has none).
    void appendCell(PieceText& out, const Cell& cell, const CellFormat* format, const Cell::ShownRef& value) {
        if (value.kind == CellKind::Number && format != CellFormat::defaultFormat() && showsDateOrTime(format)) {
            const QString shown = m_formatter->format(cell.shownValue().text(), format->numberFormatId,
                                                      format->numberFormat, m_date1904);
            out.append(m_texts.encoded(shown));
            return;
        }
        const bool hasText = value.text && !value.text->isEmpty();
        if (value.kind == CellKind::Number && !hasText && cell.hasFormula()) {
            out.append(m_texts.encoded(CellTextFormatter::generalNumberText(value.number)));
            return;
        }
        if (value.kind == CellKind::Number && !hasText) {
            char* to = out.room(NumberText::kFormatBufferSize);
            const std::string_view text = NumberText::formatInto(
                value.number, *reinterpret_cast<char(*)[NumberText::kFormatBufferSize]>(to));
            if (text.data() != to) // a text of its own, such as "0"
                std::memcpy(to, text.data(), text.size());
            out.used(text.size());
            return;
        }
        if (hasText)
            out.append(m_texts.get(*value.text));
        else if (value.kind == CellKind::Boolean)
            out.append(value.number != 0 ? std::string_view("TRUE") : std::string_view("FALSE"));
        else
            out.append(m_texts.encoded(cell.shownValue().text()));
    }

private:
    // Whether the cell's number shows as a date or a time, asked once for
    // each run of cells of one format.
    bool showsDateOrTime(const CellFormat* format) {
        if (format != m_lastFormat) {
            if (!m_formatter) // a formatter is for one thread at a time
                m_formatter.emplace();
            m_lastFormat = format;
            m_lastShowsDate = m_formatter->showsDateOrTime(format->numberFormatId, format->numberFormat);
        }
        return m_lastShowsDate;
    }

    FieldTexts m_texts;
    std::optional<CellTextFormatter> m_formatter;
    const CellFormat* m_lastFormat = nullptr;
    bool m_lastShowsDate = false;
    bool m_date1904;
};

// Hands finished pieces to the output in their order, on the threads that
// finish them: one thread at a time writes, taking every piece that is ready
// in turn, while the others go on making theirs. A thread waits before making
// a piece far ahead of the writing, and a piece that grows past kHeldBytes is
// written as far as it is made once its turn comes, so what is held beside
// the output stays a few stretches of bounded size per thread, whatever the
// cells hold; the room of written pieces is used again.
class PieceJoiner {
public:
    PieceJoiner(const CsvFormat::Put& put, qsizetype pieceCount, qsizetype ahead, qint64 maxChars)
        : m_put(put), m_finished(size_t(pieceCount)), m_ahead(ahead), m_maxChars(maxChars) {}

    // Waits until piece `p` may be made; false once the writing stopped.
    bool waitForTurn(qsizetype p) {
        if (p >= m_placed + m_ahead) {
            std::unique_lock lock(m_mutex);
            m_moved.wait(lock, [&] { return m_stopped || p < m_placed + m_ahead; });
        }
        return !m_stopped;
    }

    // Room for a piece: that of a piece written before, or new.
    std::unique_ptr<PieceText> room(size_t capacity) {
        {
            std::lock_guard lock(m_mutex);
            if (!m_spare.empty()) {
                std::unique_ptr<PieceText> text = std::move(m_spare.back());
                m_spare.pop_back();
                text->clear();
                return text;
            }
        }
        return std::make_unique<PieceText>(capacity);
    }

    // Hands over piece `p`, and writes it and those after it that are
    // finished, if those before are written and no other thread is writing.
    void finish(qsizetype p, std::unique_ptr<PieceText> text) {
        std::unique_lock lock(m_mutex);
        m_finished[size_t(p)] = std::move(text);
        if (m_writing) // the writing thread comes to it
            return;
        m_writing = true;
        while (!m_stopped && m_placed < qsizetype(m_finished.size()) && m_finished[size_t(m_placed)]) {
            std::unique_ptr<PieceText> piece = std::move(m_finished[size_t(m_placed)]);
            const qint64 end = m_placedBytes + qint64(piece->size());
            if (end > m_maxChars) {
                m_stopped = true;
                break;
            }
            lock.unlock();
            const bool written = m_put(piece->data(), piece->size());
            lock.lock();
            if (!written)
                m_stopped = m_putFailed = true;
            m_placedBytes = end;
            ++m_placed;
            m_spare.push_back(std::move(piece));
            m_moved.notify_all();
        }
        m_writing = false;
        m_moved.notify_all();
    }

    // Writes what piece `p` holds so far, once every piece before it is
    // written, and empties it. False once the writing stopped: the text
    // would pass the limit, or the output refused it.
    bool writeAhead(qsizetype p, PieceText& text) {
        std::unique_lock lock(m_mutex);
        m_moved.wait(lock, [&] { return m_stopped || (m_placed == p && !m_writing); });
        if (m_stopped)
            return false;
        const qint64 end = m_placedBytes + qint64(text.size());
        if (end > m_maxChars) {
            m_stopped = true;
            m_moved.notify_all();
            return false;
        }
        m_writing = true;
        lock.unlock();
        const bool written = m_put(text.data(), text.size());
        lock.lock();
        m_writing = false;
        if (!written)
            m_stopped = m_putFailed = true;
        m_placedBytes = end;
        text.clear();
        m_moved.notify_all();
        return !m_stopped;
    }

    // Stops the writing: the text would be too long.
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_moved.notify_all();
    }
    // The bytes written so far, for a thread to tell that its piece cannot fit.
    qint64 placedBytes() const { return m_placedBytes; }
    // Whether every piece was written, and whether the output refused one.
    bool completed() const { return !m_stopped; }
    bool putFailed() const { return m_putFailed; }

private:
    const CsvFormat::Put& m_put;
    std::vector<std::unique_ptr<PieceText>> m_finished; // finished, not yet written
    std::vector<std::unique_ptr<PieceText>> m_spare;
    const qsizetype m_ahead;
    const qint64 m_maxChars;
    std::mutex m_mutex;
    std::condition_variable m_moved; // a piece written, or the writing stopped
    std::atomic<qsizetype> m_placed{0};
    std::atomic<qint64> m_placedBytes{0};
    bool m_writing = false; // a thread is writing pieces
    bool m_putFailed = false;
    std::atomic<bool> m_stopped{false};
};

// Rows looked at by one thread at a time when saving.
constexpr int kRowsPerPiece = 4096;
// Bytes a piece holds before what it holds is written.
constexpr size_t kHeldBytes = size_t(512) << 10;

void raiseTo(std::atomic<int>& kept, int value) {
    int seen = kept;
    while (seen < value && !kept.compare_exchange_weak(seen, value)) {
    }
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
        return FileError{
            FileError::Kind::ReadInapplicableStringEncoding,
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
            // A blank line is an empty row, so the rows below keep their
            // places; blank lines at the end make no rows.
            if (column == 0 && !tooLarge) {
                rows = std::min(rows + 1, kMaxRows);
                return true;
            }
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
    QByteArray out;
    const Put append = [&](const char* data, size_t size) {
        out.append(data, qsizetype(size));
        return true;
    };
    if (std::optional<FileError> failed = writeTo(document, append, maxChars, separator))
        return *failed;
    return out;
}

std::optional<FileError> writeTo(const LumeraDocument& document, const Put& put, qsizetype maxChars,
                                 char separator) {
    if (document.sheets.isEmpty())
        return std::nullopt;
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
    if (rows == 0)
        return std::nullopt;

    // Pieces of a few thousand cells, whole blocks of rows, are taken in
    // order by whichever thread is free, so no thread is left with a long
    // stretch at the end.
    constexpr int kCellsPerPiece = 8192;
    const int rowsPerPiece = std::clamp((kCellsPerPiece / columns + Sheet::kRowsPerBlock - 1) /
                                            Sheet::kRowsPerBlock * Sheet::kRowsPerBlock,
                                        Sheet::kRowsPerBlock, kRowsPerPiece);
    const qsizetype pieceCount = (rows + rowsPerPiece - 1) / rowsPerPiece;
    const int threads = int(std::min<qsizetype>(ParallelFor::threadCount(), pieceCount));
    PieceJoiner joiner(put, pieceCount, qsizetype(threads) * 4, maxChars);
    std::atomic<qsizetype> nextPiece{0};
    ParallelFor::run(threads, 1, [&](qsizetype, qsizetype) {
        RowWriter writer(separator, document.date1904);
        for (;;) {
            const qsizetype p = nextPiece.fetch_add(1);
            if (p >= pieceCount || !joiner.waitForTurn(p))
                return;
            const int first = int(p) * rowsPerPiece;
            const int last = std::min(rows, first + rowsPerPiece);
            std::unique_ptr<PieceText> text = joiner.room(
                std::min<size_t>(size_t(last - first) * size_t(columns) * 8 + 256, size_t(1) << 20));
            // Each row takes every column's field, separated, whether a cell
            // was stored there or not.
            int row = first;
            int field = 0;
            bool tooLong = false;
            bool stopped = false; // the text passed the limit, or the output failed
            // A piece past its bytes writes what it holds when its turn comes.
            const auto bounded = [&] {
                if (text->size() >= kHeldBytes && !stopped)
                    stopped = !joiner.writeAhead(p, *text);
                return !stopped;
            };
            const auto endRowsBefore = [&](int end) {
                for (; row < end && !stopped; ++row) {
                    text->fill(separator, size_t(columns - 1 - field));
                    text->fill('\n', 1);
                    field = 0;
                    tooLong = tooLong || joiner.placedBytes() + qint64(text->size()) > maxChars;
                    bounded();
                }
            };
            sheet.forEachStoredRunIn(first, 0, last - 1, columns - 1,
                                     [&](int r, int firstColumn, std::span<const Cell> cells) {
                                         endRowsBefore(r);
                                         for (size_t i = 0; i < cells.size() && !stopped; ++i) {
                                             const Cell& cell = cells[i];
                                             if (cell.isDefault())
                                                 continue;
                                             const Cell::ShownRef value = cell.shownRef();
                                             if (value.kind == CellKind::Empty)
                                                 continue;
                                             const int c = firstColumn + int(i);
                                             text->fill(separator, size_t(c - field));
                                             field = c;
                                             writer.appendCell(*text, cell, sheet.shownFormat(cell, c), value);
                                             bounded();
                                         }
                                     });
            endRowsBefore(last);
            if (stopped)
                return;
            if (tooLong) {
                joiner.stop();
                return;
            }
            joiner.finish(p, std::move(text));
        }
    });
    if (joiner.putFailed())
        return FileError::writeFailed(QStringLiteral("The CSV text could not be written."));
    if (!joiner.completed())
        return FileError::writeFailed(tooLarge);
    return std::nullopt;
}

} // namespace CsvFormat
