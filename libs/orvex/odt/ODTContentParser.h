#pragma once

#include "formatkit/XmlEventReader.h"
#include "orvex/engine/OrvexResult.h"
#include "orvex/model/RichDocument.h"
#include "orvex/odt/ODTStylesParser.h"

#include <QByteArray>
#include <memory>
#include <vector>

class InputBudget;
class OOXMLArchive;

namespace orvex {

class DocumentImageStore;

// Reads the body of an OpenDocument text's content part in one pass:
// paragraphs and headings with their runs (text, tabs, line breaks, links,
// pictures, footnote references), lists with their depth, and tables, nested
// in cells. The automatic styles met before the body are read on the way and
// win over the named styles given. Open paragraphs, spans, lists, tables,
// notes and frames are kept on stacks, so a note's body becomes a footnote, a
// frame's text box a shape run and a table in a cell a nested table, without
// disturbing what encloses them. Pictures are named by their package path in
// the image store, or read from the package when there is no store.
class ODTContentParser : public XmlEventReader::Handler {
public:
    static constexpr int kMaxSpaceCount = 10000;
    // Spaces text:s may add to one document in all: a small part cannot
    // expand into gigabytes of text.
    static constexpr qint64 kMaxExpandedSpaces = qint64(1) << 24;
    // Items (rows, cells, paragraphs and runs) that repeated rows and cells
    // may copy in one document: past it a repeat is read once.
    static constexpr qint64 kMaxRepeatedItems = qint64(1) << 18;

    ODTContentParser(ODTStyleTable namedStyles, std::shared_ptr<DocumentImageStore> imageStore,
                     const OOXMLArchive* archive = nullptr);

    OrvexResult<RichDocument> parse(const QByteArray& content);
    // The package's budget each element of the body read is charged to (past
    // it the content fails to read), and the copies repeats make (past it a
    // repeat is read once).
    void setBudget(InputBudget* budget) { m_budget = budget; }

    void startElement(std::string_view name, const XmlEventReader::Attributes& attributes) override;
    void endElement(std::string_view name) override;
    void text(std::string_view text) override;

private:
    // What a start tag opened, undone by its end tag.
    enum class Opened { Nothing, Skipped, Body, Paragraph, Span, List, Table, Row, Cell, Note, Citation,
                        NoteBody, Frame, TextBox, NoteReference };

    struct OpenParagraph {
        Paragraph paragraph;
        std::vector<CharacterStyle> characterStyles; // the innermost span or link last
        QString text;
    };
    // Where finished paragraphs and tables go.
    struct Container {
        Opened kind; // Body, Cell, NoteBody or TextBox
        std::vector<Paragraph> paragraphs;
        std::vector<DocTable> tables;
        std::vector<ParagraphStyle::ListType> lists;
        qint64 repeat = 1; // a cell's number of columns repeated
    };
    struct OpenTable {
        std::vector<TableRow> rows;
        bool inRow = false;
        qint64 rowRepeat = 1;
    };
    struct OpenNote {
        QString id;
        QString citation;
        std::vector<Paragraph> body;
    };
    struct OpenFrame {
        std::optional<double> width;
        std::optional<double> height;
    };

    void startBodyElement(std::string_view local, const XmlEventReader::Attributes& attributes);
    void startParagraph(bool heading, const XmlEventReader::Attributes& attributes);
    void endParagraph();
    void endTable();
    void endCell();
    // Appends copies of `item` until there are `repeat` in all, while the
    // document's budget for repeated items lasts.
    template <typename T> void appendRepeated(std::vector<T>& to, T item, qint64 repeat);
    void endTextBox();
    void addImage(const XmlEventReader::Attributes& attributes);
    void flushText();
    void open(Opened what) { m_open.push_back(what); }
    // The innermost of paragraphs, citations and the elements that hold no text of their own.
    Opened textScope() const { return m_scopes.empty() ? Opened::Nothing : m_scopes.back(); }
    const ParsedODTStyle* resolveStyle(const QString& name);

    ODTStyleTable m_styles;
    ODTStylesParser m_automaticStyles;
    QHash<QString, ParsedODTStyle> m_resolved;
    std::shared_ptr<DocumentImageStore> m_imageStore;
    const OOXMLArchive* m_archive;

    RichDocument m_document;
    std::vector<Opened> m_open;
    std::vector<Opened> m_scopes;
    std::vector<OpenParagraph> m_paragraphs;
    std::vector<Container> m_containers;
    std::vector<OpenTable> m_tables;
    std::vector<OpenNote> m_notes;
    QHash<QString, QString> m_noteKeys; // a note's text:id to its footnote key
    qint64 m_lastNoteNumber = 0; // of the keys "note1", "note2", ... given so far
    qint64 m_expandedSpaces = 0;
    qint64 m_repeatedItems = 0;
    InputBudget* m_budget = nullptr;
    XmlEventReader* m_reader = nullptr; // while parsing
    std::vector<OpenFrame> m_frames;
    bool m_inBody = false;
    int m_skipped = 0;
};

} // namespace orvex
