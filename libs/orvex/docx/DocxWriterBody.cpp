// The body of a DOCX package: paragraphs, text runs, tracked changes and tables.
#include "orvex/docx/LengthUnits.h"
#include "orvex/docx/XmlFragment.h"
#include "orvex/docx/DocxMarkup.h"
#include "orvex/docx/DocxProperties.h"
#include "orvex/docx/DocxWriter.h"

#include <algorithm>

namespace orvex {

using namespace DocxMarkup;

namespace {

// More grid columns than any word processor lays out; a larger span is cut.
constexpr qint64 kMaxGridColumns = 1024;

// Brings a cell's span into 1 to 1024: a stored 0 or negative span counts as one column, and 5000
// becomes 1024. The result is never below 1, which writeTable relies on when it divides a cell's
// width by it.
qint64 gridSpan(const TableCell& cell) {
    return std::clamp<qint64>(cell.columnSpan, 1, kMaxGridColumns);
}

// Picks the named highlight for a six-digit colour, since the format's highlight element takes
// names and not hex values. Each row lists one or two exact colours, with nullptr marking an
// absent second one. There is no nearest-colour search: 92D050 gives green, while 123456 matches
// nothing and gives yellow, so the text stays highlighted.
const char* highlightName(const QString& color) {
    struct Name {
        const char* colors[2];
        const char* name;
    };
    static const Name kNames[] = {
        {{"FFFF00", "FFD700"}, "yellow"},   {{"00FF00", "92D050"}, "green"},  {{"00FFFF", "00B0F0"}, "cyan"},
        {{"FF00FF", "FF0090"}, "magenta"},  {{"0000FF", "4472C4"}, "blue"},   {{"FF0000", "FF4040"}, "red"},
        {{"000080", nullptr}, "darkBlue"},  {{"008080", nullptr}, "darkCyan"}, {{"008000", nullptr}, "darkGreen"},
        {{"800080", nullptr}, "darkMagenta"}, {{"800000", nullptr}, "darkRed"}, {{"808000", nullptr}, "darkYellow"},
        {{"C0C0C0", "D9D9D9"}, "lightGray"}, {{"808080", nullptr}, "darkGray"}, {{"000000", nullptr}, "black"},
    };
    // The table is in upper case, so ffff00 has to be raised first to match FFFF00.
    const QByteArray upper = color.toUpper().toLatin1();
    for (const Name& n : kNames)
        for (const char* c : n.colors)
            if (c && upper == c)
                return n.name;
    return "yellow";
}

// The field a placeholder text stands for, with the result shown until a
// word processor updates it.
struct PlaceholderField {
    // Both pointers refer to string literals, so the struct can be copied and returned without
    // owning anything.
    const char* instruction;
    const char* result;
};

// Matches the whole text exactly and with case. "{page}" becomes a field, while "Page {page}" or
// "{Page}" gives nullopt and is written as ordinary text.
std::optional<PlaceholderField> placeholderField(const QString& text) {
    if (text == u"{page}")
        return PlaceholderField{" PAGE ", "1"};
    if (text == u"{pages}")
        return PlaceholderField{" NUMPAGES ", "1"};
    // The result is empty, so nothing shows in the date's place until the field is updated.
    if (text == u"{date}")
        return PlaceholderField{" DATE ", ""};
    return std::nullopt;
}

// Room for the body, so it grows once: markup per paragraph, run and cell
// as the writer spends it, and the text a little larger for its escapes.
qsizetype estimatedBodySize(const RichDocument& document) {
    // The starting 4096 covers the fixed markup around the blocks. One paragraph with a single
    // text run of 100 characters gives 4096 + 128 + 96 + 125 = 4445. The sum is only a reservation
    // hint: an estimate that is too small costs a reallocation and does not change the output.
    qsizetype size = 4096;
    for (const DocumentBlock& block : document.blocks) {
        if (const Paragraph* paragraph = block.paragraph()) {
            size += 128;
            for (const Run& run : paragraph->runs) {
                const TextRun* text = run.as<TextRun>();
                size += text ? 96 + text->text.size() * 5 / 4 : 1024;
            }
        } else {
            // Table rows count by their cells alone; the text inside them is not measured. The
            // dereference depends on a block that is not a paragraph being a table.
            for (const TableRow& row : block.table()->rows)
                size += qsizetype(row.cells.size()) * 256;
        }
    }
    return size;
}

// Stored property markup goes back only when it parses where it is put.
bool usableStoredXML(const std::optional<QString>& xml) {
    // A missing value is unusable as well, and testing for it first keeps the dereference from
    // running on an empty optional. The check matters because the markup is pasted in raw, where
    // one unclosed element would break the parsing of the whole body.
    return xml && XmlFragment::isWellFormed(*xml, XmlFragment::documentPrefixes());
}

// Records a tracked formatting change: the element carries the revision's attributes and holds the
// properties as they were before. The format requires a property element inside, so when the
// stored markup is missing or malformed, the caller's `empty` element goes in instead. The stored
// text is not escaped, because it is already markup.
void appendPropertyChange(QByteArray& out, const char* tag, const TrackedRevision& revision,
                          const std::optional<QString>& previous, const char* empty) {
    out += '<';
    out += tag;
    appendRevisionAttributes(out, revision);
    out += '>';
    if (usableStoredXML(previous))
        out += previous->toUtf8();
    else
        out += empty;
    out += "</";
    out += tag;
    out += '>';
}

} // namespace

// Writing the body also changes the writer: text runs with a link add to m_hyperlinks and advance
// m_nextRelId. Anything built from that list must therefore come after this call, while the
// comment map, the footnote numbers and the choice of styles and numbering must be ready before
// it. The prefixes declared on the root serve the markup nested below it.
QByteArray DocxWriter::documentXML() {
    QByteArray out;
    out.reserve(estimatedBodySize(m_document));
    out += "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>";
    // Comment anchors count body paragraphs only, as the reader does.
    qint64 paragraphIndex = 0;
    for (const DocumentBlock& block : m_document.blocks) {
        // A failure only stops the loop. The closing markup is still written, so the returned
        // bytes can look complete, and m_failure is what tells that blocks are left out.
        if (m_failure)
            break;
        if (const Paragraph* paragraph = block.paragraph()) {
            // The index advances for each paragraph, with or without comments, and stays put for a
            // table: in paragraph, table, paragraph, the two paragraphs are 0 and 1. Looking up
            // with find avoids adding empty entries to the map.
            const auto comments = m_commentsByParagraph.find(paragraphIndex++);
            writeParagraph(out, *paragraph, comments == m_commentsByParagraph.end() ? nullptr : &comments->second);
        } else {
            writeTable(out, *block.table());
        }
    }
    // The section properties have to be the last child of the body. Lengths go out in twips,
    // twentieths of a point.
    const SectionProperties& section = m_document.sectionProperties;
    out += "<w:sectPr><w:pgSz";
    appendNumberAttribute(out, "w:w", LengthUnits::twips(section.pageWidth));
    appendNumberAttribute(out, "w:h", LengthUnits::twips(section.pageHeight));
    // The flag swaps nothing: width and height are written as stored, whatever the orientation.
    if (section.isLandscape)
        out += " w:orient=\"landscape\"";
    out += "/><w:pgMar";
    appendNumberAttribute(out, "w:top", LengthUnits::twips(section.marginTop));
    appendNumberAttribute(out, "w:bottom", LengthUnits::twips(section.marginBottom));
    appendNumberAttribute(out, "w:left", LengthUnits::twips(section.marginLeft));
    appendNumberAttribute(out, "w:right", LengthUnits::twips(section.marginRight));
    appendNumberAttribute(out, "w:header", LengthUnits::twips(section.headerMargin));
    appendNumberAttribute(out, "w:footer", LengthUnits::twips(section.footerMargin));
    out += "/></w:sectPr></w:body></w:document>";
    return out;
}

// `comments` holds the numbers of the comments anchored to this paragraph, or is null when there
// are none; table cells pass null. Each comment's range spans all the runs of the paragraph.
void DocxWriter::writeParagraph(QByteArray& out, const Paragraph& paragraph, const std::vector<qint64>* comments) {
    out += "<w:p>";
    writeParagraphProperties(out, paragraph.style);
    // The start marks follow the properties because w:pPr must be the paragraph's first child.
    if (comments)
        for (qint64 number : *comments) {
            out += "<w:commentRangeStart";
            appendNumberAttribute(out, "w:id", number);
            out += "/>";
        }
    writeRuns(out, paragraph.runs, RunContext::Body);
    // Each range is closed and then given its reference run, which ties the comment to the text.
    // With comments 0 and 3 the paragraph holds start 0, start 3, the runs, end 0, reference 0,
    // end 3, reference 3. The three ids of one comment must agree.
    if (comments)
        for (qint64 number : *comments) {
            out += "<w:commentRangeEnd";
            appendNumberAttribute(out, "w:id", number);
            out += "/><w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr><w:commentReference";
            appendNumberAttribute(out, "w:id", number);
            out += "/></w:r>";
        }
    out += "</w:p>";
}

// Children in the order the format requires.
void DocxWriter::writeParagraphProperties(QByteArray& out, const ParagraphStyle& s) const {
    // At most one style is named: the paragraph's own, else a heading from 1 to 6, else the list
    // style. The choice does not affect the numbering below, so a list item that is also a heading
    // takes the heading style and keeps its list number.
    out += "<w:pPr>";
    // The paragraph's own style goes back with the styles that define it,
    // unless its heading level has changed since.
    if (s.styleId && m_keptStyleIds.contains(*s.styleId) &&
        DocxProperties::headingLevelOf(*s.styleId) == s.headingLevel) {
        out += "<w:pStyle";
        appendAttribute(out, "w:val", *s.styleId);
        out += "/>";
    } else if (s.headingLevel && *s.headingLevel >= 1 && *s.headingLevel <= 6) {
        // Level 2 gives Heading2. A level outside 1 to 6 names no heading style and falls through
        // to the list test.
        out += "<w:pStyle w:val=\"Heading";
        appendNumber(out, *s.headingLevel);
        out += "\"/>";
    } else if (s.listType) {
        out += "<w:pStyle w:val=\"ListParagraph\"/>";
    }
    if (s.isPageBreakBefore)
        out += "<w:pageBreakBefore/>";
    if (s.listType) {
        // The two list ids are members because they depend on which numbering part is written;
        // chooseStylesAndNumbering has to run before the first list paragraph.
        out += "<w:numPr><w:ilvl";
        appendNumberAttribute(out, "w:val", s.listLevel);
        out += "/><w:numId w:val=\"";
        out += *s.listType == ParagraphStyle::ListType::Bullet ? m_bulletNumId : m_decimalNumId;
        out += "\"/></w:numPr>";
    }
    // A side is drawn only when its colour passes validColor; a size alone draws nothing.
    const auto top = validColor(s.topBorderColor);
    const auto left = validColor(s.leftBorderColor);
    const auto bottom = validColor(s.bottomBorderColor);
    if (top || left || bottom) {
        // Sizes are in eighths of a point, so the default 4 is a half-point line and the left
        // side's 16 is a 2-point bar. The space is in whole points. The sides are called in the
        // order top, left, bottom, which the format prescribes.
        auto border = [&](const char* side, const QString& color, qint64 size, const char* space) {
            out += "<w:";
            out += side;
            out += " w:val=\"single\"";
            appendNumberAttribute(out, "w:sz", size);
            out += " w:space=\"";
            out += space;
            out += "\" w:color=\"" + color.toLatin1() + "\"/>";
        };
        out += "<w:pBdr>";
        if (top)
            border("top", *top, s.topBorderSize.value_or(4), "1");
        if (left)
            border("left", *left, s.leftBorderSize.value_or(16), "8");
        if (bottom)
            border("bottom", *bottom, s.bottomBorderSize.value_or(4), "1");
        out += "</w:pBdr>";
    }
    if (const auto fill = validColor(s.backgroundColor))
        out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + fill->toLatin1() + "\"/>";
    const qint64 before = LengthUnits::twips(s.spacingBefore);
    const qint64 after = LengthUnits::twips(s.spacingAfter);
    const qint64 line = LengthUnits::lineTwoForty(s.lineSpacing);
    if (before != 0 || after != 160 || line != 276) {
        out += "<w:spacing";
        if (before != 0)
            appendNumberAttribute(out, "w:before", before);
        appendNumberAttribute(out, "w:after", after);
        appendNumberAttribute(out, "w:line", line);
        out += " w:lineRule=\"auto\"/>";
    }
    const qint64 indent = LengthUnits::twips(s.indent);
    const qint64 indentRight = LengthUnits::twips(s.indentRight);
    const qint64 firstLine = LengthUnits::twips(s.firstLineIndent);
    if (indent != 0 || indentRight != 0 || firstLine != 0) {
        out += "<w:ind";
        if (indent != 0)
            appendNumberAttribute(out, "w:left", indent);
        if (indentRight != 0)
            appendNumberAttribute(out, "w:right", indentRight);
        // The format has separate attributes for the two directions, and the hanging one takes a
        // positive amount: a first line of -360 becomes hanging 360.
        if (firstLine > 0)
            appendNumberAttribute(out, "w:firstLine", firstLine);
        else if (firstLine < 0)
            appendNumberAttribute(out, "w:hanging", -firstLine);
        out += "/>";
    }
    // Left alignment writes nothing, and "both" is the format's word for justified.
    switch (s.alignment) {
    case ParagraphStyle::TextAlignment::Center:
        out += "<w:jc w:val=\"center\"/>";
        break;
    case ParagraphStyle::TextAlignment::Right:
        out += "<w:jc w:val=\"right\"/>";
        break;
    case ParagraphStyle::TextAlignment::Justified:
        out += "<w:jc w:val=\"both\"/>";
        break;
    case ParagraphStyle::TextAlignment::Left:
        break;
    }
    // The paragraph itself inserted or deleted: a mark on its paragraph mark.
    if (s.paragraphRevision) {
        // These run properties belong to the paragraph mark, not to the text. They come after the
        // alignment and before w:pPrChange, which must close the paragraph properties.
        out += "<w:rPr><";
        out += revisionTag(*s.paragraphRevision);
        appendRevisionAttributes(out, *s.paragraphRevision);
        out += "/></w:rPr>";
    }
    if (s.formatRevision)
        appendPropertyChange(out, "w:pPrChange", *s.formatRevision, s.previousStyleXML, "<w:pPr/>");
    out += "</w:pPr>";
}

// Also the way back into nested content: writeTrackedChange calls this for the runs it holds, with
// the context it has chosen.
void DocxWriter::writeRuns(QByteArray& out, const std::vector<Run>& runs, RunContext context) {
    for (const Run& run : runs)
        writeRun(out, run, context);
}

// Dispatches on the kind of run. Only text needs the context, as its element name differs inside a
// deletion; a nested tracked change sets its own. A run of a kind not listed writes nothing.
void DocxWriter::writeRun(QByteArray& out, const Run& run, RunContext context) {
    if (const TextRun* text = run.as<TextRun>())
        writeTextRun(out, *text, context);
    else if (const ImageRun* image = run.as<ImageRun>())
        writeImageRun(out, *image);
    else if (const ShapeRun* shape = run.as<ShapeRun>())
        writeShapeRun(out, *shape);
    else if (const TrackedChangeRun* change = run.as<TrackedChangeRun>())
        writeTrackedChange(out, *change);
    else if (const FootnoteReference* footnote = run.as<FootnoteReference>())
        writeFootnoteReference(out, footnote->id);
    else if (run.is<LineBreak>())
        out += "<w:r><w:br/></w:r>";
    else if (run.is<Tab>())
        out += "<w:r><w:tab/></w:r>";
}

// Translates the model's footnote id into the number the note is written under, so
// m_footnoteNumbers must be filled before the body is written.
void DocxWriter::writeFootnoteReference(QByteArray& out, const QString& id) const {
    // A reference to a footnote the document does not hold would point nowhere.
    const auto number = m_footnoteNumbers.constFind(id);
    if (number == m_footnoteNumbers.cend())
        return;
    out += "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr><w:footnoteReference";
    appendNumberAttribute(out, "w:id", *number);
    out += "/></w:r>";
}

// Writes one text run as one or more w:r elements. Placeholders become fields only in the Body
// context; in a deletion, "{page}" stays literal deleted text.
void DocxWriter::writeTextRun(QByteArray& out, const TextRun& run, RunContext context) {
    // A run that is just a placeholder stands for its field.
    if (context == RunContext::Body)
        if (const auto field = placeholderField(run.text)) {
            // A complex field: each of its runs carries the style.
            QByteArray properties;
            writeRunProperties(properties, run.style, false);
            auto piece = [&](const QByteArray& content) {
                out += "<w:r>";
                out += properties;
                out += content;
                out += "</w:r>";
            };
            // The field is spread over five runs in a fixed order: begin, instruction, separator,
            // result, end. For "{page}" the instruction is " PAGE " and the result 1. Leaving out
            // the begin or end mark would leave the field unbalanced.
            piece("<w:fldChar w:fldCharType=\"begin\"/>");
            piece(QByteArray("<w:instrText xml:space=\"preserve\">") + field->instruction + "</w:instrText>");
            piece("<w:fldChar w:fldCharType=\"separate\"/>");
            piece(QByteArray("<w:t>") + field->result + "</w:t>");
            piece("<w:fldChar w:fldCharType=\"end\"/>");
            return;
        }
    // A form feed is a page break.
    const QStringView text(run.text);
    if (!text.contains(u'\f')) {
        writeSingleTextRun(out, text, run.style, context);
        return;
    }
    qsizetype start = 0;
    // Alternates text pieces and page breaks. "a\f\fb" gives a, break, break, b: the empty piece
    // between the form feeds writes no run. For "a\f" the last search starts at the end of the
    // text, finds nothing, and the loop stops after the break. A length of -1 takes the rest of
    // the text.
    while (true) {
        const qsizetype end = text.indexOf(u'\f', start);
        const QStringView piece = text.mid(start, end < 0 ? -1 : end - start);
        if (!piece.isEmpty())
            writeSingleTextRun(out, piece, run.style, context);
        if (end < 0)
            break;
        out += "<w:r><w:br w:type=\"page\"/></w:r>";
        start = end + 1;
    }
}

// Writes a single run, wrapped in a hyperlink when the style has a URL. Deleted text must sit in
// w:delText, since w:t is not the element for text inside a deletion.
void DocxWriter::writeSingleTextRun(QByteArray& out, QStringView text, const CharacterStyle& style,
                                    RunContext context) {
    const char* tag = context == RunContext::Deletion ? "w:delText" : "w:t";
    const bool link = style.hyperlinkURL.has_value();
    if (link) {
        // The id in the markup and the entry in m_hyperlinks must match, as the relationship is
        // found by that id. Links are not merged: two runs with the same URL take two numbers and
        // two entries, and so do the pieces of a linked run split at a form feed.
        const QString id = QStringLiteral("rLink%1").arg(m_nextRelId++);
        m_hyperlinks.push_back({id, *style.hyperlinkURL});
        out += "<w:hyperlink r:id=\"" + id.toLatin1() + "\">";
    }
    out += "<w:r>";
    writeRunProperties(out, style, link);
    out += '<';
    out += tag;
    // Without the preserve attribute, spaces at the ends of the run could be dropped, joining
    // words across neighbouring runs.
    out += " xml:space=\"preserve\">";
    XmlText::appendEscaped(out, text);
    out += "</";
    out += tag;
    out += "></w:r>";
    if (link)
        out += "</w:hyperlink>";
}

// Children in the order the format requires.
void DocxWriter::writeRunProperties(QByteArray& out, const CharacterStyle& style, bool isHyperlink) const {
    out += "<w:rPr>";
    if (style.fontName) {
        out += "<w:rFonts";
        appendAttribute(out, "w:ascii", *style.fontName);
        appendAttribute(out, "w:hAnsi", *style.fontName);
        out += "/>";
    }
    // The second element of the pair applies the same setting to complex scripts such as Arabic
    // and Hebrew, which ignore the first one. Italic and the font size are doubled for the same
    // reason.
    if (style.isBold)
        out += "<w:b/><w:bCs/>";
    if (style.isItalic)
        out += "<w:i/><w:iCs/>";
    if (style.isStrikethrough)
        out += "<w:strike/>";
    // The run's own colour wins over the link blue, which is used only when the style has no valid
    // colour.
    if (const auto color = validColor(style.color))
        out += "<w:color w:val=\"" + color->toLatin1() + "\"/>";
    else if (isHyperlink)
        out += "<w:color w:val=\"0563C1\"/>";
    if (style.fontSize) {
        // The format counts font sizes in half points, so 10.5 points is 21. A size that comes to
        // zero or less is left out, and the run takes its size from the styles.
        const qint64 size = LengthUnits::halfPoints(*style.fontSize);
        if (size > 0) {
            out += "<w:sz";
            appendNumberAttribute(out, "w:val", size);
            out += "/><w:szCs";
            appendNumberAttribute(out, "w:val", size);
            out += "/>";
        }
    }
    if (const auto highlight = validColor(style.highlightColor)) {
        out += "<w:highlight w:val=\"";
        out += highlightName(*highlight);
        out += "\"/>";
    }
    if (style.isUnderline || isHyperlink)
        out += "<w:u w:val=\"single\"/>";
    // The format holds one vertical alignment; superscript wins.
    if (style.isSuperscript)
        out += "<w:vertAlign w:val=\"superscript\"/>";
    else if (style.isSubscript)
        out += "<w:vertAlign w:val=\"subscript\"/>";
    // The record of the earlier formatting has to be the last child of the run properties.
    if (style.formatRevision)
        appendPropertyChange(out, "w:rPrChange", *style.formatRevision, style.previousStyleXML, "<w:rPr/>");
    out += "</w:rPr>";
}

void DocxWriter::writeTrackedChange(QByteArray& out, const TrackedChangeRun& change) {
    // The level is given back on refusal too, so the count balances only if enterNesting counts
    // the level before it refuses it.
    if (!enterNesting()) {
        leaveNesting();
        return;
    }
    const char* tag = revisionTag(change.revision);
    out += '<';
    out += tag;
    appendRevisionAttributes(out, change.revision);
    out += '>';
    // Only the revision that directly holds a text run decides its element.
    const RunContext context = change.revision.type == TrackedRevision::RevisionType::Deletion
                                   ? RunContext::Deletion
                                   : RunContext::Body;
    // The context is replaced, not inherited: an insertion held inside a deletion writes its text
    // as w:t.
    writeRuns(out, change.runs, context);
    out += "</";
    out += tag;
    out += '>';
    leaveNesting();
}

// Calls itself for nested tables, and its cells' paragraphs can lead to shapes and tracked
// changes, so all of these draw on the one nesting count.
void DocxWriter::writeTable(QByteArray& out, const DocTable& table) {
    if (!enterNesting()) {
        leaveNesting();
        return;
    }
    out += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>";
    // A table without borders says so with nil on each side, because merely leaving them out would
    // let the TableGrid style draw its own.
    const char* border = table.hasBorders ? " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>"
                                          : " w:val=\"nil\"/>";
    for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        out += "<w:";
        out += side;
        out += border;
    }
    out += "</w:tblBorders></w:tblPr><w:tblGrid>";
    // As many grid columns as the widest row covers; widths from the first row.
    qint64 columns = 0;
    // Rows may cover different numbers of columns. Cells spanning 1, 1, 1 in one row and 2, 2 in
    // another give 3 and 4, so the grid gets 4. The total is capped at 1024 even when the single
    // spans are within bounds.
    for (const TableRow& row : table.rows) {
        qint64 covered = 0;
        for (const TableCell& cell : row.cells)
            covered += gridSpan(cell);
        columns = std::max(columns, std::min(covered, kMaxGridColumns));
    }
    // A spanning cell's width is shared evenly among its columns: 4800 twips over a span of 2
    // gives two columns of 2400. The division drops the remainder, so 5000 over 3 gives 1666 each.
    // A table without rows gets an empty grid.
    if (!table.rows.empty()) {
        qint64 written = 0;
        for (const TableCell& cell : table.rows.front().cells) {
            const qint64 span = gridSpan(cell);
            const qint64 width = cell.width ? LengthUnits::twips(*cell.width) / span : 2400;
            for (qint64 i = 0; i < span && written < columns; ++i, ++written) {
                out += "<w:gridCol";
                appendNumberAttribute(out, "w:w", width);
                out += "/>";
            }
        }
        // Columns that only later rows reach have no width in the first row and take 2400 twips,
        // 120 points.
        for (; written < columns; ++written)
            out += "<w:gridCol w:w=\"2400\"/>";
    }
    out += "</w:tblGrid>";
    for (const TableRow& row : table.rows) {
        out += "<w:tr>";
        for (const TableCell& cell : row.cells) {
            out += "<w:tc><w:tcPr>";
            if (cell.width) {
                out += "<w:tcW";
                appendNumberAttribute(out, "w:w", LengthUnits::twips(*cell.width));
                out += " w:type=\"dxa\"/>";
            }
            // Uses the same bounded span as the grid count, so cells and grid agree. A span of 1
            // is the format's default and is not written.
            if (gridSpan(cell) >= 2) {
                out += "<w:gridSpan";
                appendNumberAttribute(out, "w:val", gridSpan(cell));
                out += "/>";
            }
            // The restart value opens a vertical merge and the bare element continues the one
            // above. A continuing cell is still written in full, since the row needs it to keep
            // its columns in place.
            if (cell.verticalMerge)
                out += *cell.verticalMerge == TableCell::VerticalMerge::Restart ? "<w:vMerge w:val=\"restart\"/>"
                                                                                : "<w:vMerge/>";
            if (const auto fill = validColor(cell.backgroundColor))
                out += "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"" + fill->toLatin1() + "\"/>";
            out += "</w:tcPr>";
            // The cell's paragraphs, then its nested tables, then the
            // paragraph the format requires to end a cell with.
            for (const Paragraph& paragraph : cell.paragraphs)
                writeParagraph(out, paragraph, nullptr);
            for (const DocTable& nested : cell.nestedTables)
                writeTable(out, nested);
            // A cell that has paragraphs and no nested tables already ends with one, so nothing is
            // added to it.
            if (!cell.nestedTables.empty() || cell.paragraphs.empty())
                out += "<w:p/>";
            out += "</w:tc>";
        }
        out += "</w:tr>";
    }
    out += "</w:tbl>";
    leaveNesting();
}

} // namespace orvex
