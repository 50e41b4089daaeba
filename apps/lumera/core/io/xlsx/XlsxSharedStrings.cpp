#include "io/xlsx/XlsxSharedStrings.h"

#include "io/xlsx/XlsxXmlText.h"

XlsxSharedStrings::XlsxSharedStrings(const QList<Sheet>& sheets) {
    for (const Sheet& sheet : sheets) {
        sheet.forEachStoredCell([&](int, int, const Cell& cell) {
            if (!isSharedText(cell))
                return;
            const QString text = cell.text();
            auto it = m_index.constFind(text);
            if (it == m_index.constEnd()) {
                m_index.insert(text, int(m_texts.size()));
                m_texts.append(text);
            }
        });
    }
}

bool XlsxSharedStrings::isSharedText(const Cell& cell) {
    return !cell.hasFormula() && !cell.isSpillResult() && cell.kind() == CellKind::Text &&
           !cell.content().hasEmptyText();
}

QByteArray XlsxSharedStrings::xml() const {
    XlsxXmlText x = XlsxXmlText::part(64 + m_texts.size() * 24);
    x.raw("<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"")
        .attr("count", qint64(m_texts.size()))
        .attr("uniqueCount", qint64(m_texts.size()))
        .raw(">");
    for (const QString& text : m_texts) {
        x.raw("<si>").textElement("t", text).raw("</si>");
    }
    x.raw("</sst>");
    return x.take();
}
