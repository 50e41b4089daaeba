/*
 * Drives the reading of one part: parse() runs the XML reader, whose start, end and text events
 * come back to the three handlers here. Each handler first deals with skipped fallback branches
 * and with property changes copied as markup, and only what remains reaches dispatchStart,
 * dispatchEnd or the text buffers. The element stack and its open counts are shared by all
 * handlers, which tell elements of the same name apart by the ancestors that are open. Finished
 * blocks gather in m_blocks and move into the document once the whole part has been read without
 * failure.
 */
#include "orvex/docx/DocxXMLParser.h"
#include "orvex/docx/DocxError.h"

#include "formatkit/OOXMLArchive.h"

namespace orvex {

// The style, numbering and relationship lookups are held by reference and must outlive the reader.
// The XML bytes are taken over, and the archive and image store are shared.
DocxXMLParser::DocxXMLParser(QByteArray documentXML, const StyleLookup& styles, const NumberingLookup& numbering,
                             const DocxRelationships& relationships, std::shared_ptr<const OOXMLArchive> archive,
                             std::shared_ptr<DocumentImageStore> imageStore)
    : m_xml(std::move(documentXML)), m_styles(styles), m_numbering(numbering), m_relationships(relationships),
      m_archive(std::move(archive)), m_imageStore(std::move(imageStore)) {}

OrvexResult<RichDocument> DocxXMLParser::parse() {
    // Blocks are large: room for about one per paragraph element saves the
    // copies of a growing list.
    m_blocks.reserve(size_t(m_xml.count("<w:p>") + m_xml.count("<w:p ")));
    // A failure returns before anything is moved out, so no partial document reaches the caller.
    if (const auto failure = run(m_xml))
        return DocxError::xmlParsingFailed(*failure);
    // Blocks and document are moved out, which leaves this reader with nothing for a second call.
    m_document.blocks = std::move(m_blocks);
    m_document.maxRevisionId = m_maxRevisionId;
    return std::move(m_document);
}

void DocxXMLParser::start(std::string_view name, const DocxAttributes& a) {
    const E element = docxElement(name);
    // What makes a block, a run or a field: a field makes its placeholder
    // run, however empty its element.
    const bool made = element == E::P || element == E::R || element == E::Tr || element == E::Tc ||
                      element == E::Tab || element == E::Br || element == E::FldSimple || element == E::FldChar ||
                      element == E::FootnoteReference || element == E::CommentReference;
    if (made && !charge())
        return;
    // Markup compatibility: a fallback branch and all inside it is skipped.
    if (element == E::Fallback && isOpen(E::AlternateContent)) {
        ++m_fallbackDepth;
    } else if (m_fallbackDepth > 0) {
        if (element == E::AlternateContent)
            ++m_fallbackDepth;
    } else if (m_rPrChange.open || m_pPrChange.open) {
        // The previous properties of a tracked change are kept as markup, not applied.
        copyPropertyStart(m_rPrChange.open ? m_rPrChange : m_pPrChange, name, a);
    } else {
        dispatchStart(element, name, a);
    }
    // Skipped and copied elements are pushed too, so the pops in end() stay matched to their
    // starts.
    m_stack.push_back(element);
    ++m_openCount[size_t(element)];
}

void DocxXMLParser::end(std::string_view name) {
    if (m_stack.empty())
        return;
    // The element comes off the stack before its end is handled, so "is open" means an ancestor
    // here as well. endParagraph, for one, relies on this when it asks for an enclosing row or
    // cell.
    const E element = m_stack.back();
    m_stack.pop_back();
    --m_openCount[size_t(element)];
    if (m_fallbackDepth > 0) {
        if (element == E::Fallback || element == E::AlternateContent)
            --m_fallbackDepth;
        return;
    }
    // Ends inside the change are copied and go no further. The end of the change itself gives
    // false and falls through to dispatchEnd, which finishes it.
    if (m_rPrChange.open && copyPropertyEnd(m_rPrChange, name))
        return;
    if (m_pPrChange.open && copyPropertyEnd(m_pPrChange, name))
        return;
    dispatchEnd(element);
}

// Text belongs to the innermost element, and text directly inside an element not listed here, such
// as white space between tags, is dropped. One element's text may arrive in several pieces, so
// each piece is appended.
void DocxXMLParser::characters(std::string_view text) {
    if (m_fallbackDepth > 0 || m_stack.empty())
        return;
    if (inPropertyChange()) {
        copyPropertyText(m_rPrChange.open ? m_rPrChange : m_pPrChange, text);
        return;
    }
    switch (m_stack.back()) {
    // Instruction text is kept even where field results are suppressed, since it decides which
    // placeholder the field gets.
    case E::InstrText:
        m_currentText += DocxXml::toQString(text);
        break;
    case E::PosOffset:
        if (m_inPositionH || m_inPositionV)
            m_pendingPosOffset += DocxXml::toQString(text);
        break;
    case E::Align:
        if (m_inPositionH || m_inPositionV)
            m_pendingAlignment += DocxXml::toQString(text);
        break;
    case E::T:
    case E::DelText:
        if (!fieldResultSuppressed())
            m_currentText += DocxXml::toQString(text);
        break;
    default:
        break;
    }
}

// The element is not yet on the stack here: "is open" means an ancestor.
void DocxXMLParser::dispatchStart(E element, std::string_view name, const DocxAttributes& a) {
    switch (element) {
    case E::Tbl:
        return startTable();
    case E::Top:
    case E::Bottom:
    case E::Left:
    case E::Right:
    case E::InsideH:
    case E::InsideV:
        // Table and paragraph borders share these names, so the open parent decides. Paragraphs
        // take only top, bottom and left, and edges under any other parent are ignored.
        if (isOpen(E::TblBorders))
            return tableBorder(a);
        if (isOpen(E::PBdr) && (element == E::Top || element == E::Bottom || element == E::Left))
            return applyBorder(element, a);
        return;
    case E::Tr:
        m_currentRow = TableRow();
        return;
    case E::Tc:
        m_currentCell = TableCell();
        // The new cell has had no nested table yet.
        m_paragraphsBeforeNested.reset();
        return;
    case E::TcW:
        return cellWidth(a);
    case E::VMerge:
        return verticalMerge(a);
    case E::GridSpan:
        return columnSpan(a);
    case E::Shd:
        // Shading is a cell's or a paragraph's here and is never passed on to runProperty.
        if (isOpen(E::TcPr))
            return cellShading(a);
        paragraphProperty(element, name, a);
        return;
    // A move is read as its two halves: the destination as an insertion, the origin as a deletion.
    case E::Ins:
    case E::MoveTo:
        return startRevision(TrackedRevision::RevisionType::Insertion, a);
    case E::Del:
    case E::MoveFrom:
        return startRevision(TrackedRevision::RevisionType::Deletion, a);
    case E::RPrChange:
        return startPropertyChange(m_rPrChange, a);
    case E::PPrChange:
        return startPropertyChange(m_pPrChange, a);
    case E::P:
        return startParagraph();
    case E::Hyperlink:
        return startHyperlink(a);
    case E::R:
        return startRun();
    case E::T:
    case E::DelText:
    case E::InstrText:
        // Starts an empty buffer that characters() fills and the matching end tag uses up.
        m_currentText.clear();
        return;
    case E::Br:
        return breakElement(a);
    case E::Tab:
        return tabElement();
    case E::FootnoteReference:
        return footnoteReference(a);
    case E::CommentRangeStart:
        return commentRange(true, a);
    case E::CommentRangeEnd:
        return commentRange(false, a);
    case E::FldChar:
        return fieldCharacter(a);
    case E::FldSimple:
        return startSimpleField(a);
    case E::Inline:
        // An inline drawing flows with the text, so wrapping and behind-text state left by an
        // earlier anchored one is cleared.
        if (isOpen(E::Drawing)) {
            m_pendingWrap = WrapMode::Inline;
            m_pendingBehindDoc = false;
        }
        return;
    case E::Anchor:
        if (isOpen(E::Drawing))
            startAnchor(a);
        return;
    case E::PositionH:
    case E::PositionV:
        if (isOpen(E::Anchor))
            startPosition(element == E::PositionH, a);
        return;
    case E::PosOffset:
    case E::Align:
        if (m_inPositionH || m_inPositionV)
            m_currentText.clear();
        return;
    case E::WrapSquare:
    case E::WrapTight:
    case E::WrapThrough:
    case E::WrapTopAndBottom:
    case E::WrapNone:
        if (isOpen(E::Anchor))
            wrapElement(element);
        return;
    case E::Extent:
        if (isOpen(E::Drawing))
            extent(a);
        return;
    case E::Wsp:
        return startShape();
    case E::PrstGeom:
        if (m_inShape)
            m_shapeGeometry = a.text("prst", "a");
        return;
    case E::SrgbClr:
    case E::SchemeClr:
        if (m_inShape)
            shapeColor(element, a);
        return;
    case E::Ln:
        // A line inside the text box's content belongs to what is written there, not to the
        // shape's outline.
        if (m_inShape && !isOpen(E::TxbxContent))
            shapeOutline(a);
        return;
    case E::TxbxContent:
        if (m_inShape)
            startTextBox();
        return;
    case E::Blip:
        return blip(a);
    case E::Other:
        return; // every property element has a name of its own
    case E::SectPr:
        return startSection();
    case E::PgSz:
        // Page size and margins are taken only from the section's current properties, not from the
        // earlier ones held in a tracked change.
        if (m_inSectPr && !isOpen(E::SectPrChange))
            m_sectionProperties.applyPageSize(a.prefixedMap());
        return;
    case E::PgMar:
        if (m_inSectPr && !isOpen(E::SectPrChange))
            m_sectionProperties.applyMargins(a.prefixedMap());
        return;
    case E::HeaderReference:
    case E::FooterReference:
        if (m_inSectPr)
            sectionReference(element, a);
        return;
    default:
        // The order matters: an element that paragraphProperty claims never reaches runProperty.
        if (!paragraphProperty(element, name, a))
            runProperty(element, name, a);
        return;
    }
}

// Closes what dispatchStart opened. Elements that act entirely on their start tag, such as breaks,
// tabs and most properties, need nothing here.
void DocxXMLParser::dispatchEnd(E element) {
    switch (element) {
    case E::InstrText:
        // An instruction may be split over several elements: "PA" and "GE" are joined in the open
        // field and read as PAGE when it separates or ends.
        return endInstruction();
    case E::T:
    case E::DelText:
        return endText();
    case E::R:
        return endRun();
    case E::Ins:
    case E::MoveTo:
    case E::Del:
    case E::MoveFrom:
        return endRevision();
    case E::RPrChange:
        // The flag tells whether the finished change belongs to the paragraph or to a run.
        return endPropertyChange(m_rPrChange, false);
    case E::PPrChange:
        return endPropertyChange(m_pPrChange, true);
    case E::Hyperlink:
        // Runs after the link must not inherit its address.
        m_hyperlinkURL.reset();
        return;
    case E::PositionH:
        // Position, text box and shape ends act only if their start was accepted, so a stray one
        // outside an anchor or shape does nothing.
        if (m_inPositionH)
            endPosition(true);
        return;
    case E::PositionV:
        if (m_inPositionV)
            endPosition(false);
        return;
    case E::TxbxContent:
        if (m_inShape)
            endTextBox();
        return;
    case E::Wsp:
        if (m_inShape)
            endShape();
        return;
    case E::P:
        return endParagraph();
    case E::Tc:
        return endCell();
    case E::Tr:
        return endRow();
    case E::Tbl:
        return endTable();
    case E::SectPr:
        return endSection();
    case E::FldSimple:
        return endSimpleField();
    default:
        return;
    }
}

} // namespace orvex
