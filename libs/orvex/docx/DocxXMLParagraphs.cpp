// The body reader's paragraphs: their start and end, paragraph properties and
// named paragraph styles.
#include "orvex/docx/DocxProperties.h"
#include "orvex/docx/DocxXMLParser.h"

#include "formatkit/NumberText.h"

#include <QTextBoundaryFinder>

namespace orvex {
namespace {

// User-perceived characters; text of Latin letters and common punctuation
// (below the combining marks) counts one per unit without a boundary scan.
qint64 graphemeCount(const QString& text) {
    // An accented letter in decomposed form shows the need for the scan: "e" followed by U+0301 is
    // two units but one character. U+0301 is not below 0x0300, so that text goes to the boundary
    // finder.
    bool simple = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x0300) {
            simple = false;
            break;
        }
    if (simple)
        return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    // The finder starts at position 0 and returns -1 past the end, so each positive result closes
    // one more character. For "e" plus U+0301 it returns 2, then -1, and the count is 1.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

// Styles and the character count start afresh, so no property of the previous paragraph carries
// over. The character style in use, m_charStyle, is not reset here.
void DocxXMLParser::startParagraph() {
    // The open paragraph collects its runs in a list whose room is reused
    // from paragraph to paragraph; the finished one gets an exact copy.
    m_spareRuns.clear();
    m_currentParagraph = Paragraph(std::move(m_spareRuns));
    m_paragraphStyle = ParagraphStyle();
    m_paragraphBaseCharStyle = CharacterStyle();
    m_paragraphCharCount = 0;
}

// Sends the finished paragraph to the open text box, the body's blocks or the open table cell. The
// text box is asked first, because it can itself lie inside a table cell, whose state is still set
// while its paragraphs are read.
void DocxXMLParser::endParagraph() {
    if (m_inTextBox) {
        if (m_currentParagraph) {
            m_currentParagraph->style = m_paragraphStyle;
            m_shapeParagraphs.push_back(std::move(*m_currentParagraph));
        }
        m_currentParagraph.reset();
        return;
    }
    if (m_currentParagraph) {
        Paragraph paragraph(std::vector<Run>(std::make_move_iterator(m_currentParagraph->runs.begin()),
                                             std::make_move_iterator(m_currentParagraph->runs.end())),
                            m_paragraphStyle);
        // Must follow the construction above, which moves the runs out of this list. Only the
        // emptied-out elements and their storage go back, and startParagraph clears them.
        m_spareRuns = std::move(m_currentParagraph->runs);
        if (const TrackedRevision* revision = enclosingParagraphRevision())
            paragraph.style.paragraphRevision = *revision;
        if (m_tableStack.empty()) {
            // A row or cell outside any table is dropped with what it holds.
            if (isOpen(E::Tr) || isOpen(E::Tc)) {
                m_currentParagraph.reset();
                return;
            }
            m_blocks.emplace_back(std::move(paragraph));
            // Counts only paragraphs that became body blocks. Those in cells or text boxes, and
            // the dropped ones above, do not advance it.
            ++m_paragraphIndex;
        } else if (m_currentCell) {
            // Between the cells of an open table there is no cell to hold the paragraph, so it is
            // dropped.
            m_currentCell->paragraphs.push_back(std::move(paragraph));
        }
    }
    m_currentParagraph.reset();
}

// Keeps the running length of the paragraph in step with its runs. Text counts in user-perceived
// characters, a break or tab counts one, and a run of another kind adds nothing. The count is
// taken before the run is moved into the list, since the text pointer refers to the run itself.
void DocxXMLParser::appendToParagraph(Run run) {
    if (!m_currentParagraph)
        return;
    if (const TextRun* text = run.as<TextRun>())
        m_paragraphCharCount += graphemeCount(text->text);
    else if (run.is<LineBreak>() || run.is<Tab>())
        m_paragraphCharCount += 1;
    m_currentParagraph->runs.push_back(std::move(run));
}

// The result tells whether the element is a paragraph's, not whether it changed anything: true
// also covers a value that was ignored. The dispatcher's default case offers an element to
// runProperty only after false.
bool DocxXMLParser::paragraphProperty(E element, std::string_view name, const DocxAttributes& a) {
    switch (element) {
    case E::Jc:
    case E::Spacing:
        // Tables have a w:jc of their own and runs a w:spacing, so outside paragraph properties
        // these are taken without effect.
        if (isOpen(E::PPr))
            DocxProperties::applyParagraphProperty(name, a, m_paragraphStyle);
        return true;
    case E::Ind:
        DocxProperties::applyParagraphProperty(name, a, m_paragraphStyle);
        return true;
    case E::PStyle:
        if (auto id = a.text("val"))
            applyParagraphStyle(*id);
        return true;
    case E::Shd:
        if (isOpen(E::PPr) && !isOpen(E::TcPr)) {
            const auto fill = a.get("fill");
            // "auto" names no colour, so the background stays as it was.
            if (fill && *fill != "auto")
                m_paragraphStyle.backgroundColor = DocxXml::toQString(*fill);
        }
        return true;
    case E::PageBreakBefore:
        if (isOpen(E::PPr)) {
            // Off only for an explicit off value.
            if (DocxXml::onOff(a.get("val")).value_or(true))
                m_paragraphStyle.isPageBreakBefore = true;
        }
        return true;
    case E::Ilvl:
        // A missing or unreadable level leaves the current one. The level has to be known before
        // w:numId arrives, because applyNumbering uses it in its lookup.
        if (const auto v = a.get("val"))
            if (const auto level = NumberText::parseInteger(*v))
                m_paragraphStyle.listLevel = *level;
        return true;
    case E::NumId:
        applyNumbering(a);
        return true;
    default:
        return false;
    }
}

// Lays a named style over the paragraph as read so far, so properties that follow w:pStyle can
// still override it. The id is kept even when the style is unknown.
void DocxXMLParser::applyParagraphStyle(const QString& styleId) {
    const auto found = m_styles.constFind(styleId);
    m_paragraphStyle.styleId = styleId;
    if (found != m_styles.cend()) {
        const ParagraphStyle& p = found->paragraphStyle;
        m_paragraphStyle.alignment = p.alignment;
        // Zero spacing or indent, and a line spacing of 1.15, count as nothing set by the style
        // and leave the paragraph's value alone. Alignment has no such test and is replaced
        // outright.
        if (p.spacingBefore > 0)
            m_paragraphStyle.spacingBefore = p.spacingBefore;
        if (p.spacingAfter > 0)
            m_paragraphStyle.spacingAfter = p.spacingAfter;
        if (p.lineSpacing != 1.15)
            m_paragraphStyle.lineSpacing = p.lineSpacing;
        if (p.indent > 0)
            m_paragraphStyle.indent = p.indent;
        // The style's character formatting goes into both the paragraph's base and the style now
        // in force.
        m_paragraphBaseCharStyle = m_paragraphBaseCharStyle.merging(found->characterStyle);
        m_charStyle = m_charStyle.merging(found->characterStyle);
    }
    // Judged by the id alone, so a heading is recognised even when the lookup has no such style.
    if (const auto level = DocxProperties::headingLevelOf(styleId))
        m_paragraphStyle.headingLevel = level;
}

// Number id 0 takes the paragraph out of any list. Other ids are tried with their level first: id
// 3 at level 1 looks for "3:1", then "3", and becomes a bullet when neither is found.
void DocxXMLParser::applyNumbering(const DocxAttributes& a) {
    const auto id = a.text("val");
    if (!id)
        return;
    if (*id == u"0") {
        m_paragraphStyle.listType.reset();
        return;
    }
    auto kind = m_numbering.constFind(*id + u':' + QString::number(m_paragraphStyle.listLevel));
    if (kind == m_numbering.cend())
        kind = m_numbering.constFind(*id);
    m_paragraphStyle.listType = kind != m_numbering.cend() ? *kind : ParagraphStyle::ListType::Bullet;
}

void DocxXMLParser::applyBorder(E edge, const DocxAttributes& a) {
    const auto color = a.get("color");
    const auto size = a.get("sz");
    const std::optional<qint64> eighths = size ? NumberText::parseInteger(*size) : std::nullopt;
    // A missing or "auto" colour gives the edge's fallback colour.
    auto colorOr = [&](QStringView fallback) {
        return color && *color != "auto" ? DocxXml::toQString(*color) : fallback.toString();
    };
    switch (edge) {
    case E::Top:
        m_paragraphStyle.topBorderColor = colorOr(u"999999");
        // Sizes stay in eighths of a point, so a w:sz of 12 is stored as 12 and means 1.5 points.
        // A missing or unreadable size leaves the earlier one.
        if (eighths)
            m_paragraphStyle.topBorderSize = eighths;
        break;
    case E::Left:
        m_paragraphStyle.leftBorderColor = colorOr(u"007AFF");
        if (eighths)
            m_paragraphStyle.leftBorderSize = eighths;
        // A left border needs room beside the text: an indent of 0 becomes 20, while one of 36
        // stays.
        if (m_paragraphStyle.indent < 20)
            m_paragraphStyle.indent = 20;
        break;
    case E::Bottom:
        m_paragraphStyle.bottomBorderColor = colorOr(u"999999");
        if (eighths)
            m_paragraphStyle.bottomBorderSize = eighths;
        break;
    default:
        break;
    }
}

} // namespace orvex
