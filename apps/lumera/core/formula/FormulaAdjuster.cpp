/*
 * Moves, wraps, renames or drops the references in a formula's text by editing just their
 * stretches, so that the rest stays as it was written. The constructor tokenizes once and keeps a
 * span for each reference, with offsets into m_text; edits() passes the references to a rewriter
 * and applied() splices the results in. shifted(), wrapped() and withSheetRenamed() go this way,
 * while withoutSheet() splices qualifiers itself. shiftedEquals() compares without building the
 * text, so it has to stay in step with edits(). The static functions near the end carry a sheet's
 * deletion or renaming through the cells and rules of many sheets.
 */
#include "formula/FormulaAdjuster.h"

#include "formula/FormulaTokenizer.h"
#include "formula/ParsedFormula.h"
#include "formula/RecordFormulas.h"
#include "model/LumeraDocument.h"

#include <algorithm>
#include <charconv>

// Tokens count from after the "=", spans from the start of m_text, so m_bodyStart is added
// throughout. In "=SUM(Data!A1:B2)" the span begins at 5, its qualifier ends at 10 and the span
// ends at 15.
FormulaAdjuster::FormulaAdjuster(const QString& formula) : m_text(formula) {
    m_bodyStart = formula.startsWith(u'=') ? 1 : 0;
    const QStringView body = QStringView(m_text).mid(m_bodyStart);
    const QList<Token> tokens = FormulaTokenizer(body).tokenize();
    // A whole row has no column and a whole column no row. Marking the absent part absolute keeps
    // shifts from moving it off the grid and keeps hasRelativeParts() from counting it.
    const auto corner = [](const Token& t) {
        return Corner{t.col, t.row, t.absCol || t.wholeRow, t.absRow || t.wholeColumn};
    };
    // Gives the place where the reference proper starts. The last "!" is the one that counts, as a
    // quoted sheet name may hold one itself; without a qualifier this is the token's own begin.
    const auto qualifierEnd = [&](const Token& t) {
        if (t.kind != Token::Kind::SheetCellRef)
            return t.begin;
        // The qualifier runs to the "!" before the reference text.
        const qsizetype bang = body.mid(t.begin, t.end - t.begin).lastIndexOf(u'!');
        return t.begin + bang + 1;
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Kind::FunctionName && (i + 1 == tokens.size() || tokens[i + 1].kind != Token::Kind::LParen)) {
            // The tokenizer reads "Sheet!Name" as the name "Sheet!NAME".
            const qsizetype bang = t.text.lastIndexOf(u'!');
            if (bang > 0) {
                // Searched again in the text as written, because quotes around the sheet can make
                // offsets there differ from those in the token's text.
                const qsizetype written = body.mid(t.begin, t.end - t.begin).lastIndexOf(u'!');
                m_names.append({t.begin + m_bodyStart, t.begin + written + 1 + m_bodyStart, t.text.left(bang)});
            }
            continue;
        }
        if (!t.isReference())
            continue;
        Span span;
        span.begin = t.begin + m_bodyStart;
        span.end = t.end + m_bodyStart;
        span.sheetEnd = qualifierEnd(t) + m_bodyStart;
        span.ref.sheet = t.kind == Token::Kind::SheetCellRef ? t.text : QString();
        span.ref.lastSheet = t.lastSheet;
        span.ref.start = span.ref.end = corner(t);
        // A range takes the second corner; a sheet written on it is ignored,
        // as the parser ignores it, but for another sheet than the first,
        // which makes a range of sheets ("'Jan 1'!B5:'Mar 1'!B5").
        if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::Kind::Colon &&
            tokens[i + 2].isReference()) {
            const Token& second = tokens[i + 2];
            if (t.kind == Token::Kind::SheetCellRef && t.lastSheet.isEmpty() &&
                second.kind == Token::Kind::SheetCellRef && second.lastSheet.isEmpty() &&
                second.text.compare(t.text, Qt::CaseInsensitive) != 0) {
                span.ref.lastSheet = second.text;
                span.bothQualified = true;
            }
            span.ref.end = corner(second);
            span.ref.isRange = true;
            span.ref.wholeColumns = t.wholeColumn;
            span.ref.wholeRows = t.wholeRow;
            span.end = second.end + m_bodyStart;
            // Skips the colon and the second corner, which would otherwise be recorded again as a
            // reference of its own and edited twice.
            i += 2;
        }
        m_spans.append(span);
    }
}

// Writes one corner without a terminator and returns its length. A corner with a row of 0 or more
// takes at most 16 characters (two "$", four letters, ten digits), which is the size of the
// callers' buffers.
qsizetype FormulaAdjuster::writeCorner(const Corner& c, const Reference& ref, char16_t* out) {
    qsizetype n = 0;
    if (!ref.wholeRows) {
        if (c.absCol)
            out[n++] = u'$';
        char16_t letters[4];
        int count = 0;
        // Letters come out last first, counting from A = 0 with no zero digit, hence the - 1.
        // Column 27 gives 27 % 26 = 1, "B", then 27 / 26 - 1 = 0, "A", and is written "AB".
        for (int v = c.col; count < 4; v = v / 26 - 1) {
            letters[count++] = char16_t(u'A' + v % 26);
            if (v < 26)
                break;
        }
        while (count > 0)
            out[n++] = letters[--count];
    }
    if (!ref.wholeColumns) {
        if (c.absRow)
            out[n++] = u'$';
        char digits[12];
        // Rows are stored from 0 and written from 1; the sum is made in 64 bits so that the
        // largest int does not overflow.
        const auto end = std::to_chars(digits, digits + sizeof digits, qint64(c.row) + 1).ptr;
        for (const char* d = digits; d != end; ++d)
            out[n++] = char16_t(*d);
    }
    return n;
}

QString FormulaAdjuster::cornerText(const Corner& c, const Reference& ref) {
    char16_t buffer[16];
    return QString(reinterpret_cast<const QChar*>(buffer), writeCorner(c, ref, buffer));
}

// Shifts the relative parts and gives nothing when the result leaves the grid. Sums are made in 64
// bits, so no delta can overflow them. Absolute parts keep their place but are checked against the
// grid too.
std::optional<FormulaAdjuster::Corner> FormulaAdjuster::moved(Corner c, int rowDelta, int colDelta) {
    const qint64 col = c.absCol ? c.col : qint64(c.col) + colDelta;
    const qint64 row = c.absRow ? c.row : qint64(c.row) + rowDelta;
    if (col < 0 || col >= kMaxColumns || row < 0 || row >= kMaxRows)
        return std::nullopt;
    c.col = int(col);
    c.row = int(row);
    return c;
}

QList<FormulaAdjuster::Reference> FormulaAdjuster::references() const {
    QList<Reference> out;
    out.reserve(m_spans.size());
    for (const Span& span : m_spans)
        out.append(span.ref);
    return out;
}

QString FormulaAdjuster::rewritten(const Rewriter& rewriter) const {
    if (m_spans.isEmpty())
        return m_text;
    return applied(edits(rewriter));
}

// Lists the changes in text order, as applied() needs them. A reference the rewriter returns
// unchanged makes no edit and so keeps its exact spelling, unless both its corners name a sheet.
QList<FormulaAdjuster::Edit> FormulaAdjuster::edits(const Rewriter& rewriter) const {
    QList<Edit> out;
    for (const Span& span : m_spans) {
        const std::optional<Reference> next = rewriter(span.ref);
        // A range of sheets written on both corners is written anew whole.
        const bool sameSheets = next && next->sheet == span.ref.sheet &&
                                next->lastSheet == span.ref.lastSheet && !span.bothQualified;
        if (sameSheets && next->start == span.ref.start && next->end == span.ref.end &&
            next->isRange == span.ref.isRange)
            continue;
        Edit edit{span.begin, span.end, {}};
        // The whole stretch goes, sheet qualifier included: Data!A1 pushed off the grid becomes
        // "#REF!", not "Data!#REF!".
        if (!next) {
            edit.text = QStringLiteral("#REF!");
            out.append(std::move(edit));
            continue;
        }
        // An unchanged qualifier is copied as written, quotes and all. A range with a sheet on
        // both corners goes to the next branch: 'Jan 1'!B5:'Mar 1'!B5 shifted one row down becomes
        // 'Jan 1':'Mar 1'!B6:B6.
        if (sameSheets)
            edit.text += QStringView(m_text).mid(span.begin, span.sheetEnd - span.begin);
        else if (!next->lastSheet.isEmpty())
            edit.text += quotedSheetSpan(next->sheet, next->lastSheet) + u'!';
        else if (!next->sheet.isEmpty())
            edit.text += quotedSheetName(next->sheet) + u'!';
        edit.text += cornerText(next->start, *next);
        if (next->isRange)
            edit.text += u':' + cornerText(next->end, *next);
        out.append(std::move(edit));
    }
    return out;
}

// Expects edits sorted by begin and not overlapping, since it copies the text between one edit's
// end and the next one's begin.
QString FormulaAdjuster::applied(const QList<Edit>& edits) const {
    QString out;
    out.reserve(m_text.size() + 8);
    qsizetype copied = 0;
    for (const Edit& edit : edits) {
        out += QStringView(m_text).mid(copied, edit.begin - copied);
        out += edit.text;
        copied = edit.end;
    }
    out += QStringView(m_text).mid(copied);
    return out;
}

// If either corner leaves the grid the whole reference is lost, not just that corner. Shifted down
// one row, "=A1+$B$2" becomes "=A2+$B$2".
QString FormulaAdjuster::shifted(int rowDelta, int colDelta) const {
    if (rowDelta == 0 && colDelta == 0)
        return m_text;
    return rewritten([&](const Reference& ref) -> std::optional<Reference> {
        const auto start = moved(ref.start, rowDelta, colDelta);
        const auto end = moved(ref.end, rowDelta, colDelta);
        if (!start || !end)
            return std::nullopt;
        Reference out = ref;
        out.start = *start;
        out.end = *end;
        return out;
    });
}

// Like shifted(), but a part leaving the grid on one side comes back on the other, so no reference
// is lost.
QString FormulaAdjuster::wrapped(int rowDelta, int colDelta) const {
    const int dr = rowDelta % kMaxRows, dc = colDelta % kMaxColumns;
    if (dr == 0 && dc == 0)
        return m_text;
    const auto wrap = [&](Corner c) {
        // The % above keeps the sign of the delta, so the size is added before the second % to
        // keep the result from being negative: row 0 moved by -1 becomes kMaxRows - 1, the last
        // row.
        if (!c.absCol)
            c.col = int((qint64(c.col) + dc + kMaxColumns) % kMaxColumns);
        if (!c.absRow)
            c.row = int((qint64(c.row) + dr + kMaxRows) % kMaxRows);
        return c;
    };
    return rewritten([&](const Reference& ref) {
        Reference out = ref;
        out.start = wrap(ref.start);
        out.end = wrap(ref.end);
        return std::optional(out);
    });
}

bool FormulaAdjuster::hasRelativeParts() const {
    return std::any_of(m_spans.begin(), m_spans.end(), [](const Span& span) {
        const Reference& r = span.ref;
        return !r.start.absCol || !r.start.absRow || !r.end.absCol || !r.end.absRow;
    });
}

bool FormulaAdjuster::hasReferenceWithoutSheet() const {
    return std::any_of(m_spans.begin(), m_spans.end(), [](const Span& span) { return span.ref.sheet.isEmpty(); });
}

// Finds the base nearest the top left from which no relative part has to wrap backward, and the
// formula rewritten for it. With the base in row 0 and a relative part in row kMaxRows - 1, the
// distance is -1, so the base moves to row 1 and the part wraps round to row 0.
std::pair<NameBase, QString> FormulaAdjuster::unwrappedBase(const NameBase& base) const {
    // The farthest a relative part lies before the base, the shorter way round.
    const auto shorter = [](int d, int size) { return d > size / 2 ? d - size : d < -size / 2 ? d + size : d; };
    int before = 0, above = 0;
    const auto note = [&](const Corner& c) {
        if (!c.absCol)
            before = std::max(before, -shorter(c.col - base.col, kMaxColumns));
        if (!c.absRow)
            above = std::max(above, -shorter(c.row - base.row, kMaxRows));
    };
    for (const Span& span : m_spans) {
        note(span.ref.start);
        note(span.ref.end);
    }
    const NameBase there{std::min(before, kMaxColumns - 1), std::min(above, kMaxRows - 1)};
    return {there, wrapped(there.row - base.row, there.col - base.col)};
}

// Makes the same test as shifted(), so that a caller can learn beforehand whether a reference
// would turn into "#REF!". A formula without references gives true.
bool FormulaAdjuster::shiftKeepsReferences(int rowDelta, int colDelta) const {
    return std::all_of(m_spans.begin(), m_spans.end(), [&](const Span& span) {
        return moved(span.ref.start, rowDelta, colDelta) && moved(span.ref.end, rowDelta, colDelta);
    });
}

// Walks the text rewritten() would write for the shift, comparing as it goes.
bool FormulaAdjuster::shiftedEquals(int rowDelta, int colDelta, QStringView text) const {
    if (rowDelta == 0 && colDelta == 0)
        return text == m_text;
    // Such ranges are written anew even when nothing moved, which the walk below does not do, so
    // the text is built and compared instead.
    if (std::any_of(m_spans.begin(), m_spans.end(), [](const Span& span) { return span.bothQualified; }))
        return shifted(rowDelta, colDelta) == text;
    const QStringView source(m_text);
    qsizetype at = 0;
    // Matches a piece at the current place in `text` and steps past it. The remaining length is
    // checked first, so a text that is too short fails here.
    const auto take = [&](QStringView piece) {
        if (text.size() - at < piece.size() || text.mid(at, piece.size()) != piece)
            return false;
        at += piece.size();
        return true;
    };
    qsizetype copied = 0;
    char16_t buffer[16];
    for (const Span& span : m_spans) {
        const auto start = moved(span.ref.start, rowDelta, colDelta);
        const auto end = moved(span.ref.end, rowDelta, colDelta);
        // `copied` is left where it was, so the reference is compared as part of the plain source
        // taken before the next changed span or at the end.
        if (start && end && *start == span.ref.start && *end == span.ref.end)
            continue; // kept as written
        if (!take(source.mid(copied, span.begin - copied)))
            return false;
        copied = span.end;
        if (!start || !end) {
            if (!take(u"#REF!"))
                return false;
            continue;
        }
        if (!take(source.mid(span.begin, span.sheetEnd - span.begin)) ||
            !take(QStringView(buffer, writeCorner(*start, span.ref, buffer))))
            return false;
        if (span.ref.isRange && (!take(u":") || !take(QStringView(buffer, writeCorner(*end, span.ref, buffer)))))
            return false;
    }
    // The second test turns down a text that matches all the way but goes on after it.
    return take(source.mid(copied)) && at == text.size();
}

// Gives the text with the sheet's qualifiers replaced, or nothing when no reference names the
// sheet. `order` is the list of sheets with the deleted one still in its place, as its neighbour
// is looked up there.
std::optional<QString> FormulaAdjuster::withoutSheet(const QString& sheetName,
                                                     const QStringList& order) const {
    const auto same = [&](const QString& name) { return name.compare(sheetName, Qt::CaseInsensitive) == 0; };
    const auto place = [&](const QString& name) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (order[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return qsizetype(-1);
    };
    QString out;
    qsizetype copied = 0;
    bool changed = false;
    for (const Span& span : m_spans) {
        const Reference& ref = span.ref;
        const bool spanned = !ref.lastSheet.isEmpty();
        if (ref.sheet.isEmpty() || !(same(ref.sheet) || (spanned && same(ref.lastSheet))))
            continue;
        // Stands for a single sheet, and for a span whose ends are not both found in `order` or
        // are the same sheet. It replaces the qualifier alone, so Old!A1 becomes #REF!A1.
        QString qualifier = QStringLiteral("#REF!");
        if (spanned) {
            // The end deleted moves one sheet toward the other end.
            const bool firstGoes = same(ref.sheet);
            const qsizetype gone = place(firstGoes ? ref.sheet : ref.lastSheet);
            const qsizetype kept = place(firstGoes ? ref.lastSheet : ref.sheet);
            if (gone >= 0 && kept >= 0 && gone != kept) {
                // Stays inside the list, because the other end lies on the side stepped toward.
                // With Jan, Feb, Mar and Jan deleted, Jan:Mar!B5 becomes Feb:Mar!B5, and
                // Jan:Feb!B5 shrinks to Feb!B5.
                const QString next = order[gone + (kept > gone ? 1 : -1)];
                if (next.compare(firstGoes ? ref.lastSheet : ref.sheet, Qt::CaseInsensitive) == 0)
                    qualifier = quotedSheetName(next) + u'!';
                else
                    qualifier = (firstGoes ? quotedSheetSpan(next, ref.lastSheet)
                                           : quotedSheetSpan(ref.sheet, next)) +
                                u'!';
            }
        }
        out += QStringView(m_text).mid(copied, span.begin - copied);
        out += qualifier;
        // Copying resumes after the old qualifier, so the cell part keeps its own spelling.
        copied = span.sheetEnd;
        if (span.bothQualified) {
            // The second corner's own sheet goes with the new qualifier.
            out += cornerText(ref.start, ref);
            out += u':' + cornerText(ref.end, ref);
            copied = span.end;
        }
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    out += QStringView(m_text).mid(copied);
    return out;
}

// Runs `rewrite` over the formulas of cells and rules. Called with a FormulaAdjuster it gives the
// new text, or nothing to leave the formula alone; its apply() stores the text in a cell and is
// not used for rules.
template <typename F> void FormulaAdjuster::rewriteFormulas(QList<Sheet>& sheets, F&& rewrite) {
    for (Sheet& sheet : sheets) {
        struct Rewrite {
            int row, col;
            QString formula;
        };
        // Changes are gathered during the walk and stored after it, so no cell is altered while
        // the sheet's cells are being gone through.
        QList<Rewrite> rewrites;
        sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
            if (!cell.hasFormula())
                return;
            const QString formula = cell.formula();
            // Without a "!" the text has no sheet qualifier, so tokenizing it is spared.
            if (!formula.contains(u'!'))
                return;
            if (std::optional<QString> rewritten = rewrite(FormulaAdjuster(formula)))
                rewrites.append({r, c, std::move(*rewritten)});
        });
        for (const Rewrite& w : std::as_const(rewrites))
            rewrite.apply(*sheet.cellPtr(w.row, w.col), w.formula);
        // Rules read cells as formulas do: conditional bounds and kept rules,
        // a list's source, a custom validation.
        RecordFormulas::rewriteRules(sheet, -1, [&](const QString& f, const RecordFormulas::Site&) {
            return rewrite(FormulaAdjuster(f));
        });
    }
}

// `before` is the sheets as they stood with the deleted one among them. A list without it would
// turn spans of sheets that ended there into #REF! rather than shorten them.
void FormulaAdjuster::cleanupReferencesToDeletedSheet(const QString& sheetName, QList<Sheet>& sheets,
                                                      const QList<Sheet>& before) {
    QStringList order;
    for (const Sheet& sheet : before)
        order.append(sheet.name);
    // Holds references to the name and the order, so it must not outlive this call.
    struct {
        const QString& name;
        const QStringList& order;
        std::optional<QString> operator()(const FormulaAdjuster& f) const {
            return f.withoutSheet(name, order);
        }
        void apply(Cell& cell, const QString& formula) const {
            cell.rewriteFormula(formula);
            // A text that does not parse ("#REF!I4+") reads nothing to
            // recalculate it by: it shows its parse error now, an error as
            // a fresh calculation of it gives. A formula calling a function
            // the engine lacks keeps what it shows: it is never #REF!, and an
            // array of it keeps the values its range holds.
            const ParsedFormulaPtr parsed = ParsedFormula::parse(formula, 0, 0);
            if (!parsed->ok())
                cell.setResult(CellValue::error(parsed->error().description()));
            else if (!parsed->callsMissingFunction())
                cell.setResult(CellValue::error(QStringLiteral("#REF!")));
        }
    } rewrite{sheetName, order};
    rewriteFormulas(sheets, rewrite);
}

std::optional<QString> FormulaAdjuster::withSheetRenamed(const QString& from, const QString& to) const {
    // Kept apart from the list of edits, since a range with a sheet on both corners yields an edit
    // even when neither is the renamed sheet. Such an edit alone does not count as a change.
    bool changed = false;
    const auto named = [&](const QString& sheet) {
        return !sheet.isEmpty() && sheet.compare(from, Qt::CaseInsensitive) == 0;
    };
    QList<Edit> out = edits([&](const Reference& ref) -> std::optional<Reference> {
        if (!named(ref.sheet) && !named(ref.lastSheet))
            return ref;
        changed = true;
        Reference renamed = ref;
        if (named(ref.sheet))
            renamed.sheet = to;
        // Both ends of a span are tested on their own, so Jan:Mar!B5 with Mar renamed to Q1 gives
        // Jan:'Q1'!B5.
        if (named(ref.lastSheet))
            renamed.lastSheet = to;
        return renamed;
    });
    // A name in the sheet's scope keeps naming it.
    const qsizetype references = out.size();
    for (const QualifiedName& name : m_names) {
        if (named(name.sheet)) {
            // Covers the qualifier up to and including its "!", leaving the name after it as
            // written.
            out.append({name.begin, name.sheetEnd, quotedSheetName(to) + u'!'});
            changed = true;
        }
    }
    if (!changed)
        return std::nullopt;
    // Names were appended after the references, out of text order, and applied() needs them in
    // order. Without names the list is sorted already.
    if (out.size() > references)
        std::sort(out.begin(), out.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    return applied(out);
}

// Unlike a deletion this sets no result: the renamed sheet is still there, so only the formula
// texts are rewritten.
void FormulaAdjuster::renameSheetReferences(const QString& from, const QString& to, QList<Sheet>& sheets) {
    struct {
        const QString& from;
        const QString& to;
        std::optional<QString> operator()(const FormulaAdjuster& f) const { return f.withSheetRenamed(from, to); }
        void apply(Cell& cell, const QString& formula) const { cell.rewriteFormula(formula); }
    } rewrite{from, to};
    rewriteFormulas(sheets, rewrite);
}

// Quotes the two names separately, as in 'Jan 1':'Mar 1', so one end may be quoted and the other
// not.
QString FormulaAdjuster::quotedSheetSpan(const QString& first, const QString& last) {
    return quotedSheetName(first) + u':' + quotedSheetName(last);
}

// Returns the name as it has to stand before a "!": bare when it cannot be taken for something
// else, otherwise in quotes.
QString FormulaAdjuster::quotedSheetName(const QString& name) {
    // Another workbook's sheet keeps its "[n]" inside the quotes ('[1]My Sheet').
    if (const std::optional<ExternalBook::Qualified> q = ExternalBook::split(name)) {
        const QString sheet = quotedSheetName(q->sheet.toString());
        const QString book = name.left(name.size() - q->sheet.size());
        // When the sheet part came back quoted, its opening quote is moved in front of the book
        // part and its closing one stays: "[1]" and 'My Sheet' join to '[1]My Sheet'.
        return sheet.startsWith(u'\'') ? u'\'' + book + sheet.mid(1) : book + sheet;
    }
    // Bare names start with an ASCII letter or "_" and go on with these, digits or dots. Others
    // are quoted, such as an empty name, one with a space, one with letters beyond ASCII, or
    // "2024".
    bool plain = !name.isEmpty();
    for (qsizetype i = 0; plain && i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        plain = letter || (i > 0 && (digit || c == u'.'));
    }
    if (plain) {
        // Letters then digits read as a cell (AB12), R/C forms as R1C1 references.
        qsizetype i = 0;
        while (i < name.size() && name[i].isLetter())
            ++i;
        qsizetype j = i;
        while (j < name.size() && name[j].isDigit())
            ++j;
        // One to three letters and then digits to the end: AB12 gets quotes, while ABCD12 and
        // AB12x do not.
        const bool cellLike = i > 0 && i <= 3 && j > i && j == name.size();
        const QString upper = name.toUpper();
        qsizetype k = 0;
        // Steps over the letter and the digits after it, if it is there. Run for R and then C, it
        // reaches the end of "R", "C5", "RC" and "R1C1", which get quotes, but stops short in
        // "RCA", which does not.
        auto part = [&](QChar letter) {
            if (k < upper.size() && upper[k] == letter) {
                ++k;
                while (k < upper.size() && upper[k].isDigit())
                    ++k;
            }
        };
        part(u'R');
        part(u'C');
        const bool rcLike = k > 0 && k == upper.size();
        const bool boolean = upper == u"TRUE" || upper == u"FALSE";
        plain = !cellLike && !rcLike && !boolean;
    }
    if (plain)
        return name;
    QString out = name;
    // A quote inside the name is doubled so that it does not end the quoted name: It's becomes
    // 'It''s'.
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}
