/*
 * Reads the link parts of other workbooks into books and writes such books back as parts. read
 * streams each part through a LinkHandler, which builds one book from the XML events and charges
 * the budget before it keeps anything. A refusal by the handler ends the whole open, while a
 * damaged part costs only its own book. For writing, partNumbers decides which books share a part,
 * and part and partRels produce its two files, tied together by the id rId1. Sharing is recognized
 * by the address of the sheets' data, so it lasts only while copied books have not been changed.
 */
#include "io/xlsx/XlsxExternalLinks.h"

#include "formatkit/InputBudget.h"
#include "formatkit/NumberText.h"
#include "formatkit/XmlEventReader.h"
#include "io/ImportLimits.h"
#include "io/NotKept.h"
#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxXml.h"
#include "io/xlsx/XlsxXmlText.h"

namespace XlsxExternalLinks {

namespace {

const char* const kRelTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// externalLink := externalBook (sheetNames/sheetName@val, definedNames/
// definedName@name@refersTo@sheetId, sheetDataSet/sheetData@sheetId@refreshError/
// row/cell@r@t/v); other kinds of link (DDE, OLE) hold no cells.
class LinkHandler : public XmlEventReader::Handler {
public:
    // `listed`: the sheets the parts read before listed, counted on.
    LinkHandler(InputBudget& budget, qsizetype& listed) : m_budget(budget), m_listed(listed) {}

    // Set after construction, because the reader is itself built from the handler. It must be in
    // place before the first bytes are fed, as a refusal aborts through it.
    XmlEventReader* reader = nullptr;
    ExternalBook book;
    // The id on the externalBook element. read looks it up in the part's own relationships to find
    // the book's target.
    QString bookRelationship;
    // Also set when too many sheets are listed. Text here makes read refuse the open instead of
    // noting a damaged part.
    QString failure; // the budget ran out

    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override {
        const std::string_view name = XlsxXml::localName(qname);
        if (name == "externalBook") {
            // Takes an id only when it has a namespace prefix, whichever prefix the file chose; a
            // bare id attribute is passed over.
            for (int i = 0; i < a.count(); ++i)
                if (XlsxXml::localName(a.nameAt(i)) == "id" && a.nameAt(i).find(':') != std::string_view::npos)
                    bookRelationship = XlsxXml::text(a.valueAt(i));
        } else if (name == "sheetName") {
            // A sheet, however empty, costs what a sheet of the workbook's
            // own costs (some kilobytes): the sheets all parts list count
            // against the most a workbook opens, as the sheets an ODS file
            // keeps of other documents do, and each is charged as a part of the file.
            if (++m_listed > ImportLimits::kMaxSheets) {
                failure = tooManyListedSheets();
                return reader->abort(failure);
            }
            if (!m_budget.charge(InputBudget::Kind::Elements, 1))
                return refuse(InputBudget::Kind::Elements);
            Sheet sheet;
            sheet.name = XlsxXml::attributeText(a, "val");
            // Its name is text the file holds, as a cell's is.
            if (!m_budget.charge(InputBudget::Kind::Characters, sheet.name.size()))
                return refuse(InputBudget::Kind::Characters);
            // Appended even when the name is empty, because sheetId counts places in this list and
            // a dropped sheet would shift the later ones.
            book.sheets.append(sheet);
        } else if (name == "definedName") {
            ExternalBook::Name kept;
            kept.name = XlsxXml::attributeText(a, "name");
            kept.refersTo = XlsxXml::attributeText(a, "refersTo");
            const auto id = a.value("sheetId");
            const auto n = id ? XlsxXml::wholeNumber(*id) : std::nullopt;
            // -1 stands for a name tied to no sheet, and also for an id that is absent, unreadable
            // or out of range. The id is not compared with the sheets listed here; part does that
            // when it writes.
            kept.sheet = n && *n >= 0 && *n < ImportLimits::kMaxSheets ? int(*n) : -1;
            if (!m_budget.charge(InputBudget::Kind::Elements, 1))
                return refuse(InputBudget::Kind::Elements);
            if (!m_budget.charge(InputBudget::Kind::Characters, kept.name.size() + kept.refersTo.size()))
                return refuse(InputBudget::Kind::Characters);
            // A definition without a name is dropped, but it has been charged by then like the
            // others.
            if (!kept.name.isEmpty())
                book.names.append(kept);
        } else if (name == "sheetData") {
            const auto id = a.value("sheetId");
            const auto n = id ? XlsxXml::wholeNumber(*id) : std::nullopt;
            // The id is an index into the sheets listed so far, so the names must come before the
            // data. With three sheets, ids 0 to 2 are accepted; 3 gives -1, and the cells under it
            // are skipped.
            m_sheet = n && *n >= 0 && *n < book.sheets.size() ? int(*n) : -1;
            if (m_sheet >= 0 && XlsxXml::isTrue(a.valueOr("refreshError", "0")))
                book.refreshFailed.insert(m_sheet);
        } else if (name == "cell" && m_sheet >= 0) {
            // A reference that cannot be parsed leaves no position, and endElement then drops the
            // cell.
            m_at = LumeraDocument::parseCellRef(XlsxXml::attributeText(a, "r"));
            // A cell without a type is a number, which is also how part writes one.
            m_type = std::string(a.valueOr("t", "n"));
            // Cleared for each cell, so that one without a value does not take over the text of
            // the cell before.
            m_value.clear();
        } else if (name == "v") {
            m_inValue = true;
        }
    }

    // A cell is stored at its end tag, because only then is its value complete.
    void endElement(std::string_view qname) override {
        const std::string_view name = XlsxXml::localName(qname);
        if (name == "v") {
            m_inValue = false;
        } else if (name == "sheetData") {
            m_sheet = -1;
        } else if (name == "cell" && m_sheet >= 0 && m_at) {
            // Each kept cell, and its text, costs what a sheet's cell costs.
            if (!m_budget.charge(InputBudget::Kind::Cells, 1))
                return refuse(InputBudget::Kind::Cells);
            // Counted in the bytes received, before they are converted to text.
            if (!m_budget.charge(InputBudget::Kind::Characters, qint64(m_value.size())))
                return refuse(InputBudget::Kind::Characters);
            Cell cell;
            const QString text = XlsxXml::text(m_value);
            // All three string types take the content of the value element as the text itself; no
            // table of shared strings is consulted.
            if (m_type == "str" || m_type == "s" || m_type == "inlineStr")
                cell.setText(text);
            else if (m_type == "b")
                cell.setBoolean(text == u"1" || text.compare(u"true", Qt::CaseInsensitive) == 0);
            else if (m_type == "e")
                cell.setError(text);
            else if (const auto n = NumberText::parse(m_value))
                cell.setNumber(*n);
            else
                return;
            // Positions count from 0 and sizes from 1: B3 is row 2, column 1, and needs 3 rows and
            // 2 columns.
            Sheet& sheet = book.sheets[m_sheet];
            sheet.ensureSize(m_at->row + 1, m_at->col + 1);
            sheet.setCell(m_at->row, m_at->col, cell);
            m_at.reset();
        }
    }

    // The reader may deliver one value in several pieces, so they are appended.
    void text(std::string_view t) override {
        if (m_inValue)
            m_value.append(t);
    }

private:
    // Only stops the reader; the caller must return at once, or it would go on to keep what was
    // just refused.
    void refuse(InputBudget::Kind kind) {
        failure = m_budget.refusalWithFigures(kind);
        reader->abort(failure);
    }

    static QString tooManyListedSheets() {
        return QStringLiteral("The workbook's links to other workbooks list more than %L1 sheets.")
            .arg(ImportLimits::kMaxSheets);
    }

    InputBudget& m_budget;
    // Belongs to read and is shared by the handlers of all parts, so the limit holds for their
    // sum.
    qsizetype& m_listed;
    // Index in book.sheets of the sheetData being read; -1 outside one, or when its id named no
    // listed sheet.
    int m_sheet = -1;
    std::optional<CellPosition> m_at;
    std::string m_type;
    std::string m_value;
    bool m_inValue = false;
};

} // namespace

Result<QList<ExternalBook>> read(const OOXMLArchive& archive, const QString& workbookPath,
                                 const QHash<QString, OOXMLArchive::Relationship>& workbookRels,
                                 const QStringList& ids, InputBudget& budget, NotKept& notKept) {
    QList<ExternalBook> books;
    QHash<QString, qsizetype> readAt; // part -> the first book read from it
    qsizetype listed = 0;             // sheets the parts read list
    const QString held = QStringLiteral("the values kept of another workbook");
    for (const QString& id : ids) {
        // Each reference is a book, however many name one part.
        if (!budget.charge(InputBudget::Kind::Elements, 1))
            return FileError::reader(InputBudget::refusal(InputBudget::Kind::Elements));
        // Added before anything can fail, so that each way out of this round leaves an empty book
        // in place and [2] still means the second reference.
        books.append(ExternalBook{});
        const auto rel = workbookRels.constFind(id);
        // An unknown id, or a relationship that points outside the package, names no part to read.
        // The book stays empty and nothing is noted.
        if (rel == workbookRels.cend() || rel->isExternal)
            continue;
        const std::optional<QString> path = OOXMLArchive::resolveTarget(workbookPath, *rel);
        if (!path || !archive.hasPart(*path)) {
            // If the target could not be resolved to a path, the note shows it as the file wrote
            // it.
            notKept.addMissing(path.value_or(rel->target), held);
            continue;
        }
        if (const auto first = readAt.constFind(*path); first != readAt.cend()) {
            // The copy shares the first book's data, which partNumbers later recognizes by its
            // address. If the first reading failed, this copies the empty book and the damage is
            // not noted again.
            books.last() = books[*first];
            continue;
        }
        // Recorded before the reading, so that a part that turns out damaged is not tried again
        // either.
        readAt.insert(*path, books.size() - 1);
        // Streamed: a part of millions of kept cells is never held whole.
        LinkHandler handler(budget, listed);
        XmlEventReader reader(handler);
        handler.reader = &reader;
        const auto damage = archive.readPart(*path, [&](const char* data, qsizetype n) { return reader.feed(data, n); });
        // Asked before the damage check, because a refusal also cuts the reading short and would
        // otherwise pass for a damaged part.
        if (!handler.failure.isEmpty())
            return FileError::reader(handler.failure);
        if (damage || reader.failed() || !reader.finish()) {
            notKept.addDamaged(*path, held);
            // What the handler had gathered goes with it, so a damaged part leaves no half-read
            // values.
            continue;
        }
        ExternalBook& book = books.last();
        // This replaces the whole book, so the target has to be set after it. Without a usable
        // relationship the values are kept and the target stays as the handler left it.
        book = std::move(handler.book);
        if (const auto rels = archive.readRelationships(*path); rels && !handler.bookRelationship.isEmpty())
            if (const auto target = rels.value().constFind(handler.bookRelationship); target != rels.value().cend())
                book.target = target->target;
    }
    return books;
}

QString partPath(int n) {
    return QStringLiteral("xl/externalLinks/externalLink%1.xml").arg(n);
}

// Numbers are places in the list and are not closed up: if the second of three books shares the
// first one's values, the result is 1, 1, 3 and no book uses part 2.
QList<int> partNumbers(const QList<ExternalBook>& books) {
    QList<int> numbers;
    QHash<std::pair<QString, const void*>, int> written; // target and values -> part
    for (qsizetype n = 0; n < books.size(); ++n) {
        const ExternalBook& book = books[n];
        // The address of an empty list does not tell two books apart, so a book without sheets
        // gets a part of its own.
        if (book.sheets.isEmpty()) {
            numbers.append(int(n + 1));
            continue;
        }
        // Equal addresses mean that the sheets are still one shared copy. The target is part of
        // the key because a part has only one.
        const std::pair<QString, const void*> key{book.target, book.sheets.constData()};
        auto at = written.constFind(key);
        if (at == written.cend())
            at = written.insert(key, int(n + 1));
        numbers.append(*at);
    }
    return numbers;
}

QByteArray part(const ExternalBook& book) {
    XlsxXmlText x = XlsxXmlText::part(1024);
    // The rId1 here must match the id that partRels writes.
    x.raw("<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
          "<externalBook r:id=\"rId1\">");
    if (!book.sheets.isEmpty()) {
        x.raw("<sheetNames>");
        for (const Sheet& sheet : book.sheets)
            x.raw("<sheetName").attr("val", sheet.name).raw("/>");
        x.raw("</sheetNames>");
    }
    if (!book.names.isEmpty()) {
        x.raw("<definedNames>");
        for (const ExternalBook::Name& n : book.names) {
            x.raw("<definedName").attr("name", n.name);
            if (!n.refersTo.isEmpty())
                x.attr("refersTo", n.refersTo);
            // An index outside the written sheets is left out, so the name is written without a
            // sheet.
            if (n.sheet >= 0 && n.sheet < book.sheets.size())
                x.attr("sheetId", n.sheet);
            x.raw("/>");
        }
        x.raw("</definedNames>");
    }
    if (!book.sheets.isEmpty()) {
        x.raw("<sheetDataSet>");
        // Each sheet gets its element even without cells, numbered by its place in the sheetNames
        // above.
        for (qsizetype i = 0; i < book.sheets.size(); ++i) {
            x.raw("<sheetData").attr("sheetId", int(i));
            if (book.refreshFailed.contains(i))
                x.attr("refreshError", "1");
            // -1 means that no cell has been written yet and the sheetData start tag is still
            // open.
            int lastRow = -1;
            // Relies on the cells coming row by row: a change of row closes one row element and
            // opens the next, so a row that came back later would be written twice.
            book.sheets[i].forEachStoredCell([&](int row, int col, const Cell& cell) {
                const CellValue v = cell.content();
                // Skipped before the tag is closed, so a sheet whose stored cells are all empty
                // still ends as a single empty element.
                if (v.isEmpty())
                    return;
                if (lastRow < 0)
                    x.raw(">");
                if (row != lastRow) {
                    if (lastRow >= 0)
                        x.raw("</row>");
                    x.raw("<row").attr("r", row + 1).raw(">");
                    lastRow = row;
                }
                x.raw("<cell").attr("r", XlsxRange::cell(col, row));
                // A number gets no type, since the format takes a missing one as numeric.
                if (v.isText())
                    x.attr("t", "str");
                else if (v.isBoolean())
                    x.attr("t", "b");
                else if (v.isError())
                    x.attr("t", "e");
                x.raw("><v>");
                if (v.isNumber())
                    x.ascii(NumberText::format(v.numberValue()));
                else if (v.isBoolean())
                    x.raw(v.booleanValue() ? "1" : "0");
                else
                    x.text(v.textValue());
                x.raw("</v></cell>");
            });
            // For values in A1, B1 and A3, row 1 is closed when A3 arrives and row 3 here. A sheet
            // that wrote no cell has no row to close.
            x.raw(lastRow < 0 ? "/>" : "</row></sheetData>");
        }
        x.raw("</sheetDataSet>");
    }
    x.raw("</externalBook></externalLink>");
    return x.take();
}

// TargetMode External marks the target as lying outside the package, so it is not taken for the
// path of a part.
QByteArray partRels(const ExternalBook& book) {
    XlsxXmlText x = XlsxXmlText::part(512);
    x.raw("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\"")
        .attr("Type", std::string(kRelTypes) + "externalLinkPath")
        .attr("Target", book.target)
        .raw(" TargetMode=\"External\"/></Relationships>");
    return x.take();
}

} // namespace XlsxExternalLinks
