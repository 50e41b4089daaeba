/*
 * Turns a sheet's cell comments into two package parts that spreadsheet programs read together:
 * the comment texts, and a drawing with one hidden note box per comment. entries() supplies the
 * filtered, sorted list and both writers take such a list, so the same one must go to each for
 * every text to have its box. A text names its cell by reference, a box by zero-based row and
 * column.
 */
#include "io/xlsx/XlsxComments.h"

#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxXmlText.h"

#include <algorithm>

namespace XlsxComments {

QList<Entry> entries(const Sheet& sheet) {
    QList<Entry> out;
    for (auto it = sheet.cellComments.constBegin(); it != sheet.cellComments.constEnd(); ++it) {
        // Comments whose key does not parse as a cell, or names one outside the grid, are dropped
        // here; the writers do not check positions again.
        const auto pos = Sheet::parseCommentKey(it.key());
        if (!pos)
            continue;
        const auto [col, row] = *pos;
        if (col < 0 || col >= kMaxColumns || row < 0 || row >= kMaxRows)
            continue;
        out.append({col, row, it.value()});
    }
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
    return out;
}

QByteArray commentsXml(const QList<Entry>& entries) {
    XlsxXmlText x = XlsxXmlText::part(256 + entries.size() * 64);
    x.raw("<comments xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
          "<authors><author>Lumera</author></authors><commentList>");
    for (const Entry& e : entries) {
        x.raw("<comment").attr("ref", XlsxRange::cell(e.col, e.row)).raw(" authorId=\"0\"><text>");
        x.textElement("t", e.text).raw("</text></comment>");
    }
    x.raw("</commentList></comments>");
    return x.take();
}

QByteArray vmlXml(const QList<Entry>& entries, int firstBlock, int* blocksUsed) {
    // Ids start at firstBlock * 1024 + 1, so the first block holds 1023 shapes, not 1024: 1023
    // entries take one block, while the last of 1024 entries already has the first id of the next.
    // An empty list still takes one block.
    const int blocks = int(entries.size() / 1024) + 1;
    *blocksUsed = blocks;
    QStringList ids;
    for (int b = 0; b < blocks; ++b)
        ids << QString::number(firstBlock + b);
    XlsxXmlText x(1024 + entries.size() * 700);
    x.raw(
        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\">");
    x.raw("<o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\"")
        .attr("data", ids.join(u','))
        .raw("/></o:shapelayout>");
    x.raw("<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" "
          "path=\"m,l,21600r21600,l21600,xe\"><v:stroke joinstyle=\"miter\"/>"
          "<v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>");
    for (int i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        // Shape numbers start after the block's first id, as the format counts them.
        const qint64 shapeId = qint64(firstBlock) * 1024 + 1 + i;
        x.raw("<v:shape id=\"_x0000_s")
            .integer(shapeId)
            .raw("\" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:59.25pt;margin-top:1.5pt;"
                 "width:108pt;height:59.25pt;z-index:")
            .integer(i + 1)
            .raw(";visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\">"
                 "<v:fill color2=\"#ffffe1\"/><v:shadow on=\"t\" color=\"black\" obscured=\"t\"/>"
                 "<v:path o:connecttype=\"none\"/><v:textbox style=\"mso-direction-alt:auto\">"
                 "<div style=\"text-align:left\"></div></v:textbox>"
                 "<x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/><x:Anchor>");
        // The note box: two columns right of the cell, from the row above it.
        const int top = qMax(0, e.row - 1);
        // Left column and offset, top row and offset, then the same for right and bottom. A
        // comment at column 2, row 5 gives 3, 15, 4, 10, 5, 15, 8, 4; in row 0 the top stays 0.
        x.integer(e.col + 1)
            .raw(", 15, ")
            .integer(top)
            .raw(", 10, ")
            .integer(e.col + 3)
            .raw(", 15, ")
            .integer(top + 4);
        x.raw(", 4</x:Anchor><x:AutoFill>False</x:AutoFill><x:Row>")
            .integer(e.row)
            .raw("</x:Row><x:Column>")
            .integer(e.col)
            .raw("</x:Column></x:ClientData></v:shape>");
    }
    x.raw("</xml>");
    return x.take();
}

} // namespace XlsxComments
