#pragma once

#include "orvex/docx/DocxElement.h"
#include "orvex/docx/DocxXml.h"
#include "orvex/docx/NumXMLParser.h"
#include "orvex/docx/RelsXMLParser.h"
#include "orvex/docx/StylesParser.h"
#include "orvex/engine/OrvexResult.h"
#include "orvex/model/RichDocument.h"

#include <QHash>
#include <array>
#include <memory>
#include <optional>
#include <vector>

class OOXMLArchive;

namespace orvex {

class DocumentImageStore;

// The body reader: turns one WordprocessingML part (word/document.xml, a
// header or a footer) into a RichDocument, element event by element event.
// The frame (element stack, markup-compatibility gate, dispatch, character
// routing) is in DocxXMLParser.cpp; each family of elements has its own file:
// paragraphs, runs, fields (with breaks, tabs and sections), tables, drawings,
// shapes, revisions and comments. One reader reads one part once.
class DocxXMLParser : public DocxXmlHandler {
public:
    // Picture bytes read without a store stop at this total.
    static constexpr qint64 kMaxTotalImageBytes = 80'000'000;
    static constexpr size_t kMaxFieldNesting = 256;

    DocxXMLParser(QByteArray documentXML, const StyleLookup& styles, const NumberingLookup& numbering,
                  const DocxRelationships& relationships, std::shared_ptr<const OOXMLArchive> archive,
                  std::shared_ptr<DocumentImageStore> imageStore);

    // The document, or DocxError xmlParsingFailed with the XML reader's message.
    OrvexResult<RichDocument> parse();
    // Comment ranges by comment id: the body paragraph index at the start and
    // the character offsets (user-perceived characters) of start and end.
    QHash<QString, qint64> commentRangeStarts;
    QHash<QString, qint64> commentRangeStartOffsets;
    QHash<QString, qint64> commentRangeEndOffsets;
    // Relationship ids of the default header and footer of the last section
    // that names them.
    std::optional<QString> defaultHeaderId;
    std::optional<QString> defaultFooterId;

    // A theme scheme colour name to six hexadecimal digits, by a fixed table.
    static std::optional<QString> resolveSchemeColor(QStringView name);

protected:
    void start(std::string_view name, const DocxAttributes& attributes) override;
    void end(std::string_view name) override;
    void characters(std::string_view text) override;

private:
    using E = DocxElement;

    // An open revision. One opened between paragraphs encloses whole
    // paragraphs: it marks them and leaves their runs in place; one opened
    // inside a paragraph gathers its runs into a tracked-change run.
    struct OpenRevision {
        TrackedRevision revision;
        bool enclosesParagraphs = false;
        std::vector<Run> runs;
    };
    // An open field. Its cached result is dropped only when a placeholder
    // stands in for it.
    struct OpenField {
        bool simple = false;
        bool inCode = false;
        bool inResult = false;
        bool hasPlaceholder = false;
        QString instruction;
    };
    // The body paragraph and open run set aside while a text box is read.
    struct SavedBody {
        std::optional<Paragraph> paragraph;
        ParagraphStyle paragraphStyle;
        CharacterStyle baseCharStyle;
        std::optional<TextRun> run;
        CharacterStyle charStyle;
        qint64 charCount = 0;
    };
    // A property change being copied as markup.
    struct PropertyChange {
        bool open = false;
        std::optional<TrackedRevision> revision;
        QString xml;
        int depth = 0;
        bool tagOpen = false; // the last start tag still lacks its ">"
    };

    bool isOpen(E element) const { return m_openCount[size_t(element)] > 0; }
    E innermost() const { return m_stack.empty() ? E::Other : m_stack.back(); }
    bool inPropertyChange() const { return m_rPrChange.open || m_pPrChange.open; }

    // Frame.
    void dispatchStart(E element, std::string_view name, const DocxAttributes& a);
    void dispatchEnd(E element);

    // Paragraphs.
    void startParagraph();
    void endParagraph();
    bool paragraphProperty(E element, std::string_view name, const DocxAttributes& a);
    void applyParagraphStyle(const QString& styleId);
    void applyNumbering(const DocxAttributes& a);
    void applyBorder(E edge, const DocxAttributes& a);
    void appendToParagraph(Run run);
    qint64 currentParagraphCharCount() const { return m_currentParagraph ? m_paragraphCharCount : 0; }

    // Runs.
    void startHyperlink(const DocxAttributes& a);
    void startRun();
    void endText();
    void endRun();
    bool runProperty(E element, std::string_view name, const DocxAttributes& a);
    // Where a finished text, tab or break run goes: the innermost gathering
    // revision, else the paragraph.
    void emitRun(Run run);
    // The run's text so far becomes a text run before an item of the same run.
    void flushHeldText();

    // Breaks, tabs, fields, sections.
    void breakElement(const DocxAttributes& a);
    void tabElement();
    void fieldCharacter(const DocxAttributes& a);
    void endInstruction();
    void startSimpleField(const DocxAttributes& a);
    void endSimpleField();
    // Adds the placeholder the instruction stands for; whether it has one.
    bool addPlaceholder(const QString& instruction, bool withDate);
    bool fieldResultSuppressed() const;
    void startSection();
    void endSection();
    void sectionReference(E element, const DocxAttributes& a);

    // Tables.
    void startTable();
    void endTable();
    void tableBorder(const DocxAttributes& a);
    void endRow();
    void endCell();
    void cellWidth(const DocxAttributes& a);
    void verticalMerge(const DocxAttributes& a);
    void columnSpan(const DocxAttributes& a);
    void cellShading(const DocxAttributes& a);

    // Drawings.
    void startAnchor(const DocxAttributes& a);
    void startPosition(bool horizontal, const DocxAttributes& a);
    void endPosition(bool horizontal);
    void wrapElement(E element);
    void extent(const DocxAttributes& a);
    void blip(const DocxAttributes& a);
    void resetPendingDrawing();

    // Shapes.
    void startShape();
    void shapeColor(E element, const DocxAttributes& a);
    void shapeOutline(const DocxAttributes& a);
    void startTextBox();
    void endTextBox();
    void endShape();

    // Revisions.
    TrackedRevision readRevision(const DocxAttributes& a, TrackedRevision::RevisionType type);
    void startRevision(TrackedRevision::RevisionType type, const DocxAttributes& a);
    void endRevision();
    void startPropertyChange(PropertyChange& change, const DocxAttributes& a);
    void copyPropertyStart(PropertyChange& change, std::string_view name, const DocxAttributes& a);
    void copyPropertyText(PropertyChange& change, std::string_view text);
    // False when the end closes the change itself.
    bool copyPropertyEnd(PropertyChange& change, std::string_view name);
    void endPropertyChange(PropertyChange& change, bool paragraph);
    const TrackedRevision* enclosingParagraphRevision() const;

    // Comments and footnotes.
    void commentRange(bool start, const DocxAttributes& a);
    void footnoteReference(const DocxAttributes& a);

    // Inputs.
    QByteArray m_xml;
    const StyleLookup& m_styles;
    const NumberingLookup& m_numbering;
    const DocxRelationships& m_relationships;
    std::shared_ptr<const OOXMLArchive> m_archive;
    std::shared_ptr<DocumentImageStore> m_imageStore;

    // Frame.
    RichDocument m_document;
    std::vector<DocumentBlock> m_blocks;
    std::vector<E> m_stack;
    std::array<int, size_t(E::Count)> m_openCount{};
    int m_fallbackDepth = 0;
    QString m_currentText;

    // Paragraph and run.
    std::optional<Paragraph> m_currentParagraph;
    std::vector<Run> m_spareRuns;
    ParagraphStyle m_paragraphStyle;
    CharacterStyle m_paragraphBaseCharStyle;
    qint64 m_paragraphCharCount = 0;
    qint64 m_paragraphIndex = 0;
    std::optional<TextRun> m_currentRun;
    CharacterStyle m_charStyle;
    std::optional<QString> m_hyperlinkURL;

    // Fields and sections.
    std::vector<OpenField> m_fields;
    bool m_inSectPr = false;
    SectionProperties m_sectionProperties;

    // Tables.
    std::vector<DocTable> m_tableStack;
    std::vector<std::optional<TableRow>> m_rowStack;
    std::vector<std::optional<TableCell>> m_cellStack;
    std::optional<TableRow> m_currentRow;
    std::optional<TableCell> m_currentCell;
    // How many paragraphs the open cell held when its last nested table
    // ended, and the same for the enclosing cells.
    std::optional<size_t> m_paragraphsBeforeNested;
    std::vector<std::optional<size_t>> m_paragraphsBeforeNestedStack;

    // Drawings.
    double m_pendingWidth = 0;
    double m_pendingHeight = 0;
    WrapMode m_pendingWrap = WrapMode::Inline;
    bool m_pendingBehindDoc = false;
    std::optional<AnchorPosition> m_pendingAnchor;
    bool m_inPositionH = false;
    bool m_inPositionV = false;
    QString m_positionHRelativeFrom;
    QString m_positionVRelativeFrom;
    QString m_pendingPosOffset;
    QString m_pendingAlignment;
    qint64 m_totalImageBytes = 0;

    // Shapes.
    bool m_inShape = false;
    bool m_inTextBox = false;
    std::vector<Paragraph> m_shapeParagraphs;
    std::optional<QString> m_shapeFill;
    std::optional<QString> m_shapeOutline;
    double m_shapeOutlineWidth = 0;
    std::optional<QString> m_shapeGeometry;
    std::optional<SavedBody> m_savedBody;

    // Revisions.
    std::vector<OpenRevision> m_revisions;
    qint64 m_maxRevisionId = 0;
    PropertyChange m_rPrChange;
    PropertyChange m_pPrChange;
};

} // namespace orvex
