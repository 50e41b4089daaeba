#include "io/xlsx/XlsxExternalLinks.h"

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

// externalLink := externalBook (sheetNames/sheetName@val, sheetDataSet/
// sheetData@sheetId/row/cell@r@t/v); other kinds of link (DDE, OLE) hold no cells.
class LinkHandler : public XmlEventReader::Handler {
public:
    ExternalBook book;
    QString bookRelationship;
    qint64 cells = 0;

    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override {
        const std::string_view name = XlsxXml::localName(qname);
        if (name == "externalBook") {
            for (int i = 0; i < a.count(); ++i)
                if (XlsxXml::localName(a.nameAt(i)) == "id" && a.nameAt(i).find(':') != std::string_view::npos)
                    bookRelationship = XlsxXml::text(a.valueAt(i));
        } else if (name == "sheetName" && book.sheets.size() < ImportLimits::kMaxSheets) {
            Sheet sheet;
            sheet.name = XlsxXml::attributeText(a, "val");
            book.sheets.append(sheet);
        } else if (name == "sheetData") {
            const auto id = a.value("sheetId");
            const auto n = id ? XlsxXml::wholeNumber(*id) : std::nullopt;
            m_sheet = n && *n >= 0 && *n < book.sheets.size() ? int(*n) : -1;
        } else if (name == "cell" && m_sheet >= 0) {
            m_at = LumeraDocument::parseCellRef(XlsxXml::attributeText(a, "r"));
            m_type = std::string(a.valueOr("t", "n"));
            m_value.clear();
        } else if (name == "v") {
            m_inValue = true;
        }
    }

    void endElement(std::string_view qname) override {
        const std::string_view name = XlsxXml::localName(qname);
        if (name == "v") {
            m_inValue = false;
        } else if (name == "sheetData") {
            m_sheet = -1;
        } else if (name == "cell" && m_sheet >= 0 && m_at && ++cells <= kMaxCells) {
            Cell cell;
            const QString text = XlsxXml::text(m_value);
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
            Sheet& sheet = book.sheets[m_sheet];
            sheet.ensureSize(m_at->row + 1, m_at->col + 1);
            sheet.setCell(m_at->row, m_at->col, cell);
            m_at.reset();
        }
    }

    void text(std::string_view t) override {
        if (m_inValue)
            m_value.append(t);
    }

private:
    static constexpr qint64 kMaxCells = 4'000'000;
    int m_sheet = -1;
    std::optional<CellPosition> m_at;
    std::string m_type;
    std::string m_value;
    bool m_inValue = false;
};

} // namespace

QList<ExternalBook> read(const OOXMLArchive& archive, const QString& workbookPath,
                         const QHash<QString, OOXMLArchive::Relationship>& workbookRels, const QStringList& ids,
                         NotKept& notKept) {
    QList<ExternalBook> books;
    const QString held = QStringLiteral("the values kept of another workbook");
    for (const QString& id : ids) {
        books.append(ExternalBook{});
        const auto rel = workbookRels.constFind(id);
        if (rel == workbookRels.cend() || rel->isExternal)
            continue;
        const std::optional<QString> path = OOXMLArchive::resolveTarget(workbookPath, *rel);
        if (!path || !archive.hasPart(*path)) {
            notKept.addMissing(path.value_or(rel->target), held);
            continue;
        }
        const auto bytes = archive.readPart(*path);
        LinkHandler handler;
        XmlEventReader reader(handler);
        if (!bytes || !reader.parse(bytes.value())) {
            notKept.addDamaged(*path, held);
            continue;
        }
        ExternalBook& book = books.last();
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

QByteArray part(const ExternalBook& book) {
    XlsxXmlText x = XlsxXmlText::part(1024);
    x.raw("<externalLink xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
          "<externalBook r:id=\"rId1\">");
    if (!book.sheets.isEmpty()) {
        x.raw("<sheetNames>");
        for (const Sheet& sheet : book.sheets)
            x.raw("<sheetName").attr("val", sheet.name).raw("/>");
        x.raw("</sheetNames><sheetDataSet>");
        for (qsizetype i = 0; i < book.sheets.size(); ++i) {
            x.raw("<sheetData").attr("sheetId", int(i));
            int lastRow = -1;
            book.sheets[i].forEachStoredCell([&](int row, int col, const Cell& cell) {
                const CellValue v = cell.content();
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
            x.raw(lastRow < 0 ? "/>" : "</row></sheetData>");
        }
        x.raw("</sheetDataSet>");
    }
    x.raw("</externalBook></externalLink>");
    return x.take();
}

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
