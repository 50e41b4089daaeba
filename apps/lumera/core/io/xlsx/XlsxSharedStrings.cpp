/*
 * Collects the distinct texts of the sheets' cells and writes them as the shared-strings part. The
 * constructor fills m_texts and the lookups together, and indexOf then gives the number a cell
 * refers to, which is the text's position in the written table. Both xml and write use writeTable,
 * so the two outputs have the same content.
 */
#include "io/xlsx/XlsxSharedStrings.h"

#include "io/xlsx/XlsxXmlText.h"

XlsxSharedStrings::XlsxSharedStrings(const QList<Sheet>& sheets) {
    for (const Sheet& sheet : sheets) {
        sheet.forEachStoredCell([&](int, int, const Cell& cell) {
            if (!isSharedText(cell))
                return;
            const QString text = cell.text();
            const bool longText = text.size() >= StringCache<int>::kLongText;
            // A long text already known has its index, so it needs no hashing here.
            if (longText && m_longTexts.find(text))
                return;
            auto it = m_index.constFind(text);
            if (it == m_index.constEnd()) {
                // The index is taken before the append, so it equals the text's position in
                // m_texts.
                it = m_index.insert(text, int(m_texts.size()));
                m_texts.append(text);
                m_characters += text.size();
            }
            // Runs for a repeated text as well, so a long text equal to an earlier one is recorded
            // with that one's index.
            if (longText)
                m_longTexts.insert(text, *it);
        });
    }
}

int XlsxSharedStrings::indexOf(const QString& text) const {
    if (text.size() >= StringCache<int>::kLongText)
        if (const int* known = m_longTexts.find(text))
            return *known;
    return m_index.value(text, -1);
}

bool XlsxSharedStrings::isSharedText(const Cell& cell) {
    return !cell.hasFormula() && !cell.isSpillResult() && cell.kind() == CellKind::Text &&
           !cell.content().hasEmptyText();
}

namespace {

void writeTable(XlsxXmlText& x, const QStringList& texts) {
    x.raw("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"")
        .attr("count", qint64(texts.size()))
        .attr("uniqueCount", qint64(texts.size()))
        .raw(">");
    for (const QString& text : texts) {
        x.raw("<si>").textElement("t", text).raw("</si>");
        x.flushIfFull();
    }
    x.raw("</sst>");
}

} // namespace

QByteArray XlsxSharedStrings::xml() const {
    XlsxXmlText x = XlsxXmlText::part(64 + m_texts.size() * 24);
    writeTable(x, m_texts);
    return x.take();
}

void XlsxSharedStrings::write(const std::function<void(QByteArray&)>& flush) const {
    XlsxXmlText x(4096);
    x.streamTo(&flush);
    writeTable(x, m_texts);
    x.finish();
}
