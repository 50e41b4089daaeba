/*
 * Turns a metadata part into one yes-or-no answer per cell record and holds the ready-made part
 * that marks a dynamic array. The handler gathers type names, dynamic flags and cell records as
 * the XML streams by. Once the whole part has parsed, each record's value is looked up among the
 * flags, and the result is kept in record order.
 */
#include "io/xlsx/XlsxCellMetadata.h"

#include "formatkit/XmlEventReader.h"
#include "io/xlsx/XlsxXml.h"

#include <string>

namespace {

// The records a hostile part may list are far more than any workbook's cells need.
constexpr size_t kMaxRecords = size_t(1) << 20;

// metadata := metadataTypes (metadataType name)*, futureMetadata name (bk
// (dynamicArrayProperties fDynamic)?)*, cellMetadata (bk (rc t v)+)*.
// A cell's record names a type by its place (from 1) and a value of that
// type by its place (from 0); the dynamic arrays' type is "XLDAPR", whose
// values are the future metadata blocks of that name.
class Handler : public XmlEventReader::Handler {
public:
    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override {
        const std::string_view name = XlsxXml::localName(qname);
        if (name == "metadataType") {
            // A type without a name is still stored, as an empty one, so the places that "t"
            // counts stay right.
            if (m_types.size() < kMaxRecords)
                m_types.emplace_back(a.valueOr("name", {}));
        } else if (name == "futureMetadata") {
            m_inDynamicBlocks = a.valueOr("name", {}) == "XLDAPR";
        } else if (name == "cellMetadata") {
            m_inCells = true;
        } else if (name == "bk") {
            if (m_inCells && cells.size() < kMaxRecords)
                cells.push_back({});
            else if (m_inDynamicBlocks && dynamicBlocks.size() < kMaxRecords)
                dynamicBlocks.push_back(false);
            m_firstRecord = true;
        } else if (name == "dynamicArrayProperties" && m_inDynamicBlocks && !dynamicBlocks.empty()) {
            const std::string_view flag = a.valueOr("fDynamic", "0");
            // Both XML spellings of true are accepted.
            dynamicBlocks.back() = flag == "1" || flag == "true";
        } else if (name == "rc" && m_inCells && !cells.empty() && m_firstRecord) {
            // Only the first record of a block decides; later ones are passed over until the next
            // block.
            m_firstRecord = false;
            // The type is looked up at once, so the type names must come before the cell records.
            // A missing "t" gives 0, which matches no type.
            const qint64 type = XlsxXml::wholeNumber(a.valueOr("t", {})).value_or(0);
            cells.back() = {type >= 1 && type <= qint64(m_types.size()) && m_types[size_t(type - 1)] == "XLDAPR",
                            XlsxXml::wholeNumber(a.valueOr("v", {})).value_or(-1)};
        }
    }
    void endElement(std::string_view qname) override {
        const std::string_view name = XlsxXml::localName(qname);
        if (name == "futureMetadata")
            m_inDynamicBlocks = false;
        else if (name == "cellMetadata")
            m_inCells = false;
    }

    struct CellRecord {
        // These defaults stand for a block without a record: not dynamic, yet still counted, so
        // later "cm" values keep their places.
        bool dynamicType = false;
        qint64 value = -1;
    };
    std::vector<CellRecord> cells;
    std::vector<bool> dynamicBlocks;

private:
    std::vector<std::string> m_types;
    bool m_inDynamicBlocks = false;
    bool m_inCells = false;
    bool m_firstRecord = false;
};

} // namespace

XlsxCellMetadata XlsxCellMetadata::parse(const QByteArray& xml) {
    Handler handler;
    XmlEventReader reader(handler);
    XlsxCellMetadata out;
    // A failed parse drops even the records read before the error.
    if (!reader.parse(xml))
        return out;
    out.m_dynamic.reserve(handler.cells.size());
    // With one XLDAPR type and one block flagged "1", the record t=1, v=0 becomes {true, 0} and
    // gives true at index 0, which is cm 1. A value outside the blocks gives false.
    for (const Handler::CellRecord& cell : handler.cells)
        out.m_dynamic.push_back(cell.dynamicType && cell.value >= 0 &&
                                cell.value < qint64(handler.dynamicBlocks.size()) &&
                                handler.dynamicBlocks[size_t(cell.value)]);
    return out;
}

// The counts and places must agree: t=1 is the only type, v=0 its only block, and the single cell
// record is the one kDynamicArray names.
QByteArray XlsxCellMetadata::dynamicArrayPart() {
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<metadata xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:xda=\"http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray\">"
        "<metadataTypes count=\"1\"><metadataType name=\"XLDAPR\" minSupportedVersion=\"120000\" copy=\"1\" "
        "pasteAll=\"1\" pasteValues=\"1\" merge=\"1\" splitFirst=\"1\" rowColShift=\"1\" clearFormats=\"1\" "
        "clearComments=\"1\" assign=\"1\" coerce=\"1\" cellMeta=\"1\"/></metadataTypes>"
        "<futureMetadata name=\"XLDAPR\" count=\"1\"><bk><extLst><ext uri=\"{bdbb8cdc-fa1e-496e-a857-3c3f30c029c3}\">"
        "<xda:dynamicArrayProperties fDynamic=\"1\" fCollapsed=\"0\"/></ext></extLst></bk></futureMetadata>"
        "<cellMetadata count=\"1\"><bk><rc t=\"1\" v=\"0\"/></bk></cellMetadata>"
        "</metadata>");
}
