// The body reader's comment range markers and footnote references.
#include "orvex/docx/DocxXMLParser.h"

namespace orvex {

// Both ends are keyed by the comment's id and measured in characters of the current paragraph.
void DocxXMLParser::commentRange(bool start, const DocxAttributes& a) {
    const auto id = a.text("id");
    if (!id)
        return;
    if (start) {
        commentRangeStarts.insert(*id, m_paragraphIndex);
        commentRangeStartOffsets.insert(*id, currentParagraphCharCount());
    } else {
        commentRangeEndOffsets.insert(*id, currentParagraphCharCount());
    }
}

void DocxXMLParser::footnoteReference(const DocxAttributes& a) {
    const auto id = a.text("id");
    if (!id || id->isEmpty() || !m_currentParagraph)
        return;
    // Held text precedes the reference in the document, so it must be appended first or the two
    // would change places.
    flushHeldText();
    appendToParagraph(Run::footnoteReference(*id));
}

} // namespace orvex
