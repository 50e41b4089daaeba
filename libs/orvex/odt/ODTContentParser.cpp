/*
 * Builds a RichDocument from ODT content XML in one streaming pass. Elements before the body feed
 * the automatic styles; body elements build paragraphs, tables, notes and pictures on stacks, and
 * each finished piece moves to its enclosing container or to the document. Each start tag records
 * one entry on m_open, and the end tag pops it to decide what to close, so a start branch and its
 * case in endElement must push and pop the same stacks. m_skipped counts open elements whose
 * content is dropped, and repeated cells and rows are copied within limits shared by the whole
 * document.
 */
#include "orvex/odt/ODTContentParser.h"

#include "formatkit/InputBudget.h"
#include "formatkit/OOXMLArchive.h"
#include "orvex/model/DocumentImageStore.h"
#include "orvex/odt/ODTValues.h"

#include <algorithm>
#include <charconv>
#include <unordered_set>

namespace orvex {

namespace {

using Attributes = XmlEventReader::Attributes;

// Parts of the body whose content is not text of the document: change
// records, annotations, index templates, declarations, covered cells.
bool isSkipped(std::string_view local) {
    static const std::unordered_set<std::string_view> kSkipped = {
        "tracked-changes", "annotation",          "title",  "desc",   "sequence-decls", "variable-decls",
        "user-field-decls", "covered-table-cell", "forms",  "table-of-content-source",
        "illustration-index-source", "table-index-source", "object-index-source", "user-index-source",
        "alphabetical-index-source", "bibliography-source", "index-title-template",
    };
    return kSkipped.contains(local);
}

// A whole decimal number: optional sign and digits only, within 64 bits.
std::optional<qint64> wholeNumber(std::optional<std::string_view> text) {
    if (!text || text->empty())
        return std::nullopt;
    std::string_view digits = *text;
    // std::from_chars accepts a minus sign but not a plus, so one plus is removed by hand.
    if (digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty() || digits.front() == '+')
        return std::nullopt;
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check rejects trailing characters, so "3pt" is no number and not 3; a value beyond
    // 64 bits fails through ec.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// A table:number-*-repeated count: at least 1.
qint64 repeatCount(std::optional<std::string_view> text) {
    // A missing, malformed, zero or negative count becomes 1, so the cell or row itself is kept.
    return std::max<qint64>(1, wholeNumber(text).value_or(1));
}

// Declared ahead because cells and tables count each other. The result is at least 1, which
// appendRepeated relies on when it divides by it. A cell holding one paragraph with two runs costs
// 1 + (1 + 2) = 4.
qint64 itemCount(const DocTable& table);

qint64 itemCount(const Paragraph& paragraph) { return 1 + qint64(paragraph.runs.size()); }

qint64 itemCount(const TableCell& cell) {
    qint64 items = 1;
    for (const Paragraph& paragraph : cell.paragraphs)
        items += itemCount(paragraph);
    for (const DocTable& nested : cell.nestedTables)
        items += itemCount(nested);
    return items;
}

qint64 itemCount(const TableRow& row) {
    qint64 items = 1;
    for (const TableCell& cell : row.cells)
        items += itemCount(cell);
    return items;
}

qint64 itemCount(const DocTable& table) {
    qint64 items = 1;
    for (const TableRow& row : table.rows)
        items += itemCount(row);
    return items;
}

// Gives none for an absent attribute, so callers can fall back to another size.
std::optional<double> lengthAttribute(const Attributes& attributes, std::string_view name) {
    if (!attributes.value(name))
        return std::nullopt;
    return ODTValues::length(attributes.text(name));
}

} // namespace

// The archive is a plain pointer that is not owned: it may be null, and otherwise must outlive
// parse(). It is read only when there is no image store.
ODTContentParser::ODTContentParser(ODTStyleTable namedStyles, std::shared_ptr<DocumentImageStore> imageStore,
                                   const OOXMLArchive* archive)
    : m_styles(std::move(namedStyles)), m_imageStore(std::move(imageStore)), m_archive(archive) {}

OrvexResult<RichDocument> ODTContentParser::parse(const QByteArray& content) {
    XmlEventReader reader(*this);
    // Lets startElement abort the read when the budget runs out. The reader is a local, so the
    // pointer is cleared as soon as parsing ends.
    m_reader = &reader;
    const bool parsed = reader.parse(content);
    m_reader = nullptr;
    // A malformed or aborted read returns the error and not the part of the document built so far.
    if (!parsed)
        return ODTError::xmlParsingFailed(reader.errorMessage());
    // Moves the document out, so a parser serves for one successful parse.
    return std::move(m_document);
}

// Returns the style with its inherited character properties, or null for an unknown name. Results
// are cached, which works because lookups start in the body, after the automatic styles have been
// merged in. The pointer refers to the cache entry, so callers copy what they need before the next
// lookup.
const ParsedODTStyle* ODTContentParser::resolveStyle(const QString& name) {
    if (const auto cached = m_resolved.constFind(name); cached != m_resolved.cend())
        return &*cached;
    const auto own = m_styles.constFind(name);
    if (own == m_styles.cend())
        return nullptr;
    // Character properties come down the parent chain (ten ancestors at
    // most, a cycle ends at the first name met again); paragraph ones do not.
    ParsedODTStyle resolved = *own;
    QStringList visited{name};
    std::optional<QString> parent = own->parentStyleName;
    for (int i = 0; i < 10 && parent && !visited.contains(*parent); ++i) {
        const auto entry = m_styles.constFind(*parent);
        if (entry == m_styles.cend())
            break;
        visited << *parent;
        // The nearer style is the receiver and the ancestor the argument, the same order in which
        // a span is merged with the text around it.
        resolved.characterStyle = resolved.characterStyle.merging(entry->characterStyle);
        parent = entry->parentStyleName;
    }
    return &*m_resolved.insert(name, resolved);
}

void ODTContentParser::startElement(std::string_view name, const Attributes& attributes) {
    const std::string_view local = ODTValues::localName(name);
    // Inside a skipped subtree each further element raises the count and each end tag lowers it,
    // so normal handling resumes exactly when the outermost skipped element closes. Such elements
    // are not charged to the budget here.
    if (m_skipped > 0 || (m_inBody && isSkipped(local))) {
        ++m_skipped;
        open(Opened::Skipped);
        return;
    }
    if (m_inBody && m_budget && !m_budget->charge(InputBudget::Kind::Elements, 1)) {
        m_reader->abort(InputBudget::refusal(InputBudget::Kind::Elements));
        // The refused element is still recorded as skipped, so the stacks stay balanced if its end
        // tag arrives.
        open(Opened::Skipped);
        ++m_skipped;
        return;
    }
    if (!m_inBody) {
        // The style table must be complete before the first paragraph looks up a style, so the
        // merge happens here.
        if (local == "body") {
            // The automatic styles are all read: they win over named ones.
            for (auto it = m_automaticStyles.styles().cbegin(); it != m_automaticStyles.styles().cend(); ++it)
                m_styles.insert(it.key(), it.value());
            m_inBody = true;
            // The bottom container: it makes m_containers.back() valid for lists and paragraphs
            // that stand directly in the body.
            m_containers.push_back({Opened::Body, {}, {}, {}, 1});
            open(Opened::Body);
            return;
        }
        m_automaticStyles.startElement(name, attributes);
        open(Opened::Nothing);
        return;
    }
    startBodyElement(local, attributes);
}

void ODTContentParser::startBodyElement(std::string_view local, const Attributes& a) {
    // Spans, links, lists and unrecognised elements push no scope, so the paragraph around them
    // still counts as the current one. Frames, notes and tables push their own and hide it until
    // they close.
    const bool inParagraph = textScope() == Opened::Paragraph;
    if (local == "p" || local == "h") {
        startParagraph(local == "h", a);
    } else if (local == "span" && inParagraph) {
        // Text gathered so far belongs to the outer style and must become a run before the style
        // changes: "ab", a span "cd", then "ef" gives three runs.
        flushText();
        OpenParagraph& p = m_paragraphs.back();
        CharacterStyle style = p.characterStyles.back();
        if (a.value("text:style-name"))
            if (const ParsedODTStyle* span = resolveStyle(a.text("text:style-name")))
                style = span->characterStyle.merging(style);
        // Pushed even when the span names no known style, because the end tag pops one style
        // regardless.
        p.characterStyles.push_back(style);
        open(Opened::Span);
    } else if (local == "a" && inParagraph) {
        flushText();
        OpenParagraph& p = m_paragraphs.back();
        CharacterStyle style = p.characterStyles.back();
        if (a.value("xlink:href"))
            style.hyperlinkURL = a.text("xlink:href");
        p.characterStyles.push_back(style);
        // A link differs from a span only in its style, so both close through the same case.
        open(Opened::Span);
    } else if ((local == "page-number" || local == "page-count" || local == "date") && inParagraph) {
        // A field stands as its placeholder; the result it shows is dropped.
        flushText();
        OpenParagraph& p = m_paragraphs.back();
        p.paragraph.runs.push_back(Run::text(local == "page-number"  ? QStringLiteral("{page}")
                                             : local == "page-count" ? QStringLiteral("{pages}")
                                                                     : QStringLiteral("{date}"),
                                             p.characterStyles.back()));
        // Drops the field's shown result and any children until its end tag lowers the count
        // again.
        ++m_skipped;
        open(Opened::Skipped);
    } else if ((local == "tab" || local == "line-break") && inParagraph) {
        flushText();
        m_paragraphs.back().paragraph.runs.push_back(local == "tab" ? Run::tab() : Run::lineBreak());
        open(Opened::Nothing);
    } else if (local == "s" && inParagraph) {
        qint64 count = 1;
        if (const auto c = wholeNumber(a.value("text:c")))
            count = std::clamp<qint64>(*c, 0, kMaxSpaceCount);
        // The limit for the whole document comes on top of the one for a single element: with 3
        // spaces left, a count of 10 adds 3, and after that further space elements add none.
        count = std::min(count, kMaxExpandedSpaces - m_expandedSpaces);
        m_expandedSpaces += count;
        m_paragraphs.back().text += QString(qsizetype(count), u' ');
        open(Opened::Nothing);
    } else if (local == "list") {
        const QString styleName = a.text("text:style-name").toLower();
        // The list stack belongs to the innermost container, so a paragraph in a table cell does
        // not become an item of a list around the table.
        m_containers.back().lists.push_back(styleName.contains(u"number") || styleName.contains(u"ordered")
                                                ? ParagraphStyle::ListType::Numbered
                                                : ParagraphStyle::ListType::Bullet);
        open(Opened::List);
    } else if (local == "table") {
        m_tables.emplace_back();
        m_scopes.push_back(Opened::Table);
        open(Opened::Table);
    } else if (local == "table-row" && textScope() == Opened::Table) {
        // The row is added at once so that its cells have a place to go. Wrappers between table
        // and row, such as header rows, push no scope, so their rows also arrive here.
        m_tables.back().rows.emplace_back();
        m_tables.back().inRow = true;
        m_tables.back().rowRepeat = repeatCount(a.value("table:number-rows-repeated"));
        m_scopes.push_back(Opened::Row);
        open(Opened::Row);
    } else if (local == "table-cell" && textScope() == Opened::Row) {
        // The repeat count waits in the container because the copies can be made only once the
        // cell's content is complete.
        m_containers.push_back({Opened::Cell, {}, {}, {}, repeatCount(a.value("table:number-columns-repeated"))});
        m_scopes.push_back(Opened::Cell);
        open(Opened::Cell);
    } else if (local == "note" && inParagraph) {
        // Puts the text before the note into a run first, so the reference added when the note
        // closes follows it.
        flushText();
        m_notes.push_back({a.text("text:id"), {}, {}});
        m_scopes.push_back(Opened::Note);
        open(Opened::Note);
    } else if (local == "note-ref" && inParagraph &&
               m_noteKeys.contains(a.text("text:ref-name"))) {
        // Another reference to a note read before: its text is the citation.
        flushText();
        m_paragraphs.back().paragraph.runs.push_back(Run::footnoteReference(m_noteKeys.value(a.text("text:ref-name"))));
        // Neither paragraph nor citation, so text() drops the number shown by the reference. A
        // reference to an unknown note does not reach this branch, and its text stays in the
        // paragraph.
        m_scopes.push_back(Opened::NoteReference);
        open(Opened::NoteReference);
    } else if (local == "note-citation" && textScope() == Opened::Note) {
        m_scopes.push_back(Opened::Citation);
        open(Opened::Citation);
    } else if (local == "note-body" && textScope() == Opened::Note) {
        // The note's paragraphs collect in a container of their own and stay out of the text that
        // refers to them.
        m_containers.push_back({Opened::NoteBody, {}, {}, {}, 1});
        m_scopes.push_back(Opened::NoteBody);
        open(Opened::NoteBody);
    } else if (local == "frame" && inParagraph) {
        flushText();
        // Remembers the frame's size for the picture or text box inside; the frame adds no run
        // itself.
        m_frames.push_back({lengthAttribute(a, "svg:width"), lengthAttribute(a, "svg:height")});
        m_scopes.push_back(Opened::Frame);
        open(Opened::Frame);
    } else if (local == "image" && (inParagraph || textScope() == Opened::Frame)) {
        addImage(a);
        open(Opened::Nothing);
    } else if (local == "text-box" && textScope() == Opened::Frame) {
        m_containers.push_back({Opened::TextBox, {}, {}, {}, 1});
        m_scopes.push_back(Opened::TextBox);
        open(Opened::TextBox);
    } else {
        // Unrecognised elements are transparent: their children and text are handled as if the
        // element were not there.
        open(Opened::Nothing);
    }
}

void ODTContentParser::startParagraph(bool heading, const Attributes& a) {
    OpenParagraph p;
    ParagraphStyle& style = p.paragraph.style;
    CharacterStyle characters;
    if (a.value("text:style-name"))
        if (const ParsedODTStyle* named = resolveStyle(a.text("text:style-name"))) {
            // Copied first, so that the heading level and list values set below win over those of
            // the named style.
            style = named->paragraphStyle;
            characters = named->characterStyle;
        }
    if (heading)
        style.headingLevel = wholeNumber(a.value("text:outline-level")).value_or(1);
    const Container& container = m_containers.back();
    if (!container.lists.empty()) {
        // The innermost list gives the type and the depth gives a level counted from 0: inside two
        // nested lists the level is 1.
        style.listType = container.lists.back();
        style.listLevel = qint64(container.lists.size()) - 1;
    }
    // The base of the style stack. Spans push above it and pop only their own, so flushText always
    // finds a style.
    p.characterStyles.push_back(std::move(characters));
    m_paragraphs.push_back(std::move(p));
    m_scopes.push_back(Opened::Paragraph);
    open(Opened::Paragraph);
}

// Appends because one stretch of text may arrive in several pieces. Text outside a paragraph or a
// citation, such as white space between table cells, is dropped.
void ODTContentParser::text(std::string_view text) {
    if (m_skipped > 0)
        return;
    if (textScope() == Opened::Paragraph)
        m_paragraphs.back().text += QString::fromUtf8(text.data(), qsizetype(text.size()));
    else if (textScope() == Opened::Citation)
        m_notes.back().citation += QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Turns the pending text into a run in the current style. It needs an open paragraph and must run
// before the style stack changes or another kind of run is added; with no pending text it adds
// nothing.
void ODTContentParser::flushText() {
    OpenParagraph& p = m_paragraphs.back();
    if (p.text.isEmpty())
        return;
    p.paragraph.runs.push_back(Run::text(std::move(p.text), p.characterStyles.back()));
    // A moved-from string has no promised content, so it is emptied explicitly.
    p.text.clear();
}

void ODTContentParser::addImage(const Attributes& a) {
    if (!a.value("xlink:href") || m_paragraphs.empty())
        return;
    flushText();
    const QString path = a.text("xlink:href");
    // Its own size, else its frame's, else 100 points.
    const OpenFrame frame = m_frames.empty() ? OpenFrame{} : m_frames.back();
    // Width and height fall back separately: a picture with only a width takes its height from the
    // frame.
    const double width = lengthAttribute(a, "svg:width").value_or(frame.width.value_or(100.0));
    const double height = lengthAttribute(a, "svg:height").value_or(frame.height.value_or(100.0));
    ImageRun image;
    if (m_imageStore) {
        // Only the path is kept here; the store reads the bytes when they are asked for.
        image = ImageRun::fromStore(m_imageStore, path, width, height);
    } else {
        std::optional<QByteArray> bytes;
        if (m_archive)
            if (auto part = m_archive->readPart(path); part.ok())
                bytes = part.take();
        image = ImageRun::withData({}, width, height);
        // Replaces the empty bytes given to withData, so an unreadable part leaves the picture
        // with no data and not with empty data.
        image.imageData = std::move(bytes);
    }
    m_paragraphs.back().paragraph.runs.push_back(Run(std::move(image)));
}

void ODTContentParser::endElement(std::string_view name) {
    if (m_open.empty())
        return;
    const Opened what = m_open.back();
    m_open.pop_back();
    // Goes by what the start tag recorded and not by the name, since one element can open
    // differently depending on where it stands.
    switch (what) {
    case Opened::Nothing:
        // Only elements that were handed to the style reader at their start have their end passed
        // on to it.
        if (!m_inBody)
            m_automaticStyles.endElement(name);
        break;
    case Opened::Skipped:
        --m_skipped;
        break;
    case Opened::Body:
        m_inBody = false;
        break;
    case Opened::Paragraph:
        endParagraph();
        break;
    case Opened::Span:
        // The pending text still belongs to the span, so it is flushed before the span's style is
        // popped.
        flushText();
        m_paragraphs.back().characterStyles.pop_back();
        break;
    case Opened::List:
        m_containers.back().lists.pop_back();
        break;
    case Opened::Table:
        m_scopes.pop_back();
        endTable();
        break;
    case Opened::Row: {
        m_scopes.pop_back();
        OpenTable& table = m_tables.back();
        table.inRow = false;
        // Taken out and put back through appendRepeated, which adds the copies. Its cells are
        // already repeated by now, so the row's cost includes them.
        TableRow row = std::move(table.rows.back());
        table.rows.pop_back();
        appendRepeated(table.rows, std::move(row), table.rowRepeat);
        break;
    }
    case Opened::Cell:
        m_scopes.pop_back();
        endCell();
        break;
    case Opened::Note: {
        m_scopes.pop_back();
        OpenNote note = std::move(m_notes.back());
        m_notes.pop_back();
        // The citation names the footnote; a repeated or empty one takes the
        // note's own id, or a number, so no footnote is lost.
        QString key = note.citation.trimmed();
        // With "1" already stored, a second note cited as "1" with id "ftn2" is stored under
        // "ftn2"; if that is taken too, the loop tries "note1", "note2" and so on.
        if (key.isEmpty() || m_document.footnotes.count(key))
            key = note.id;
        // The numbers go on from the last one given, so each note costs one
        // lookup however many went before it.
        while (key.isEmpty() || m_document.footnotes.count(key))
            key = QStringLiteral("note%1").arg(++m_lastNoteNumber);
        m_document.footnotes[key] = std::move(note.body);
        // Maps the note's id to the key it finally got, so later references by id find the right
        // footnote.
        if (!note.id.isEmpty())
            m_noteKeys.insert(note.id, key);
        m_paragraphs.back().paragraph.runs.push_back(Run::footnoteReference(key));
        break;
    }
    case Opened::Citation:
    case Opened::NoteReference:
        m_scopes.pop_back();
        break;
    case Opened::NoteBody:
        m_scopes.pop_back();
        m_notes.back().body = std::move(m_containers.back().paragraphs);
        m_containers.pop_back();
        break;
    case Opened::Frame:
        m_scopes.pop_back();
        m_frames.pop_back();
        break;
    case Opened::TextBox:
        m_scopes.pop_back();
        endTextBox();
        break;
    }
}

void ODTContentParser::endParagraph() {
    // Must come before the paragraph is popped, or its last stretch of text would be lost.
    flushText();
    m_scopes.pop_back();
    Paragraph paragraph = std::move(m_paragraphs.back().paragraph);
    m_paragraphs.pop_back();
    Container& container = m_containers.back();
    // Body paragraphs go straight into the blocks, which keeps their order among tables; others
    // wait until their cell, note or text box closes.
    if (container.kind == Opened::Body)
        m_document.blocks.emplace_back(std::move(paragraph));
    else
        container.paragraphs.push_back(std::move(paragraph));
}

// Adds the item and as many of its repeats as the limits allow. The item itself is added even when
// nothing is left. With 1000 repeats of an item costing 4 and 100 items left, min(999, 100 / 4)
// gives 25 copies, 26 in all.
template <typename T> void ODTContentParser::appendRepeated(std::vector<T>& to, T item, qint64 repeat) {
    const qint64 cost = itemCount(item);
    qint64 copies = repeat - 1;
    if (copies > 0)
        copies = std::min(copies, (kMaxRepeatedItems - m_repeatedItems) / cost);
    // The copies come out of the document's budget too, as far as it lasts.
    if (copies > 0 && m_budget) {
        // Reduced to what the budget still holds before charging, so repeats are cut short and do
        // not fail the document.
        copies = std::min(copies, std::max<qint64>(m_budget->left(InputBudget::Kind::Elements), 0) / cost);
        m_budget->charge(InputBudget::Kind::Elements, copies * cost);
    }
    for (qint64 i = 0; i < copies; ++i)
        to.push_back(item);
    m_repeatedItems += std::max<qint64>(copies, 0) * cost;
    // Moved last, because the loop above copies from it.
    to.push_back(std::move(item));
}

void ODTContentParser::endCell() {
    Container cell = std::move(m_containers.back());
    m_containers.pop_back();
    TableCell tableCell;
    tableCell.paragraphs = std::move(cell.paragraphs);
    tableCell.nestedTables = std::move(cell.tables);
    // A nested table has been popped by now, so the last row of the last table is the one this
    // cell belongs to.
    appendRepeated(m_tables.back().rows.back().cells, std::move(tableCell), cell.repeat);
}

void ODTContentParser::endTable() {
    DocTable table;
    table.rows = std::move(m_tables.back().rows);
    // No table style is read here, so borders are set for each table.
    table.hasBorders = true;
    m_tables.pop_back();
    Container& container = m_containers.back();
    // The table's own cells have been popped, so the container on top is the one the table stands
    // in.
    switch (container.kind) {
    case Opened::Body:
        m_document.blocks.emplace_back(std::move(table));
        break;
    case Opened::Cell:
        container.tables.push_back(std::move(table));
        break;
    default:
        // Notes and text boxes hold paragraphs only: keep the table's text.
        for (TableRow& row : table.rows)
            for (TableCell& cell : row.cells)
                for (Paragraph& paragraph : cell.paragraphs)
                    container.paragraphs.push_back(std::move(paragraph));
        break;
    }
}

void ODTContentParser::endTextBox() {
    Container box = std::move(m_containers.back());
    // Popped before the early return, so the container stack stays balanced either way.
    m_containers.pop_back();
    if (m_paragraphs.empty())
        return;
    ShapeRun shape;
    shape.textParagraphs = std::move(box.paragraphs);
    // A text box opens only directly within a frame's scope, so there is a frame here to give the
    // size.
    const OpenFrame& frame = m_frames.back();
    shape.width = frame.width.value_or(100.0);
    shape.height = frame.height.value_or(100.0);
    m_paragraphs.back().paragraph.runs.push_back(Run(std::move(shape)));
}

} // namespace orvex
