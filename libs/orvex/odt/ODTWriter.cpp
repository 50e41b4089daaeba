/*
 * Writes a RichDocument as an OpenDocument text package: assemble() has ContentWriter build
 * content.xml, then adds it with a mimetype, a manifest and a fixed styles.xml. ContentWriter
 * walks blocks, paragraphs and runs in order, appending XML to one buffer. On the way it carries
 * the nesting depth, the notes already written and whether a space written next would be lost.
 * Nesting that goes too deep sets its failure, and then no package is produced. writeToData() and
 * write() differ only in where the package goes.
 */
#include "orvex/odt/ODTWriter.h"

#include "formatkit/OOXMLArchiveWriter.h"
#include "formatkit/XmlText.h"

#include <QHash>

#include <algorithm>

namespace orvex {

namespace {

// Each prefix used in content.xml has to be declared here; stylesXML() carries its own shorter
// list.
constexpr const char* kOfficeNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\"";

// Builds content.xml for one document. Note numbers and white space state run on between calls, so
// the write methods must be called in document order.
class ContentWriter {
public:
    explicit ContentWriter(const RichDocument& document) : m_document(document) {}

    // Set by enter(). The bytes content() returns are then incomplete and must not be used.
    std::optional<QString> failure;

    QByteArray content() {
        QByteArray out;
        out.reserve(qsizetype(4096 + 256 * m_document.blocks.size()));
        out += "<office:document-content ";
        out += kOfficeNamespaces;
        out += " office:version=\"1.2\"><office:automatic-styles></office:automatic-styles>"
               "<office:body><office:text>";
        const auto& blocks = m_document.blocks;
        // Each branch advances i itself: by one block, or by a whole run of list items.
        for (size_t i = 0; i < blocks.size() && !failure;) {
            if (const DocTable* table = blocks[i].table()) {
                writeTable(out, *table);
                ++i;
                continue;
            }
            const Paragraph& first = *blocks[i].paragraph();
            if (!first.style.listType) {
                writeParagraph(out, first);
                ++i;
                continue;
            }
            // A run of list paragraphs: one outer list, each item nested to its level.
            out += "<text:list>";
            // Starts on the paragraph just tested, so at least one item is taken and the outer
            // loop moves on. A table or a paragraph outside a list ends the run.
            for (; i < blocks.size(); ++i) {
                const Paragraph* item = blocks[i].paragraph();
                if (!item || !item->style.listType)
                    break;
                // Level 0 sits in the outer list, and each further level wraps one more item and
                // list around it: level 2 puts the item three lists deep. The clamp turns negative
                // levels into 0 and bounds the markup a huge one could cause.
                const qint64 level = std::clamp<qint64>(item->style.listLevel, 0, ODTWriter::kMaxListLevel);
                for (qint64 l = 0; l < level; ++l)
                    out += "<text:list-item><text:list>";
                out += "<text:list-item>";
                writeParagraph(out, *item);
                out += "</text:list-item>";
                for (qint64 l = 0; l < level; ++l)
                    out += "</text:list></text:list-item>";
            }
            out += "</text:list>";
        }
        out += "</office:text></office:body></office:document-content>";
        return out;
    }

private:
    // Counts one level of table, shape or tracked change. The count rises even when the answer is
    // false, so callers must decrement m_nesting in both cases. The level equal to the limit still
    // passes, and the first message is kept.
    bool enter() {
        if (++m_nesting <= ODTWriter::kMaxNesting)
            return true;
        if (!failure)
            failure = QStringLiteral("The document nests tables, shapes or tracked changes deeper than %1 levels")
                          .arg(ODTWriter::kMaxNesting);
        return false;
    }

    void writeParagraph(QByteArray& out, const Paragraph& paragraph) {
        // No level, or 0, gives a plain text:p. Level 2 gives the style name Heading_20_2, _20_
        // being an encoded space, which must match the name in stylesXML().
        const std::optional<qint64> level = paragraph.style.headingLevel;
        const bool heading = level && *level > 0;
        if (heading) {
            const QByteArray n = QByteArray::number(*level);
            out += "<text:h text:style-name=\"Heading_20_" + n + "\" text:outline-level=\"" + n + "\">";
        } else {
            out += "<text:p>";
        }
        m_afterSpace = true;
        writeRuns(out, paragraph.runs);
        out += heading ? "</text:h>" : "</text:p>";
    }

    void writeRuns(QByteArray& out, const std::vector<Run>& runs) {
        for (const Run& run : runs)
            writeRun(out, run);
    }

    void writeRun(QByteArray& out, const Run& run) {
        if (const TextRun* text = run.as<TextRun>()) {
            writeTextRun(out, *text);
        } else if (const ShapeRun* shape = run.as<ShapeRun>()) {
            // The shape's runs join the enclosing paragraph, which is still open. The decrement
            // below stands outside the if because enter() counts even when it refuses.
            if (enter())
                for (const Paragraph& paragraph : shape->textParagraphs)
                    writeRuns(out, paragraph.runs);
            --m_nesting;
        } else if (const TrackedChangeRun* change = run.as<TrackedChangeRun>()) {
            // enter() comes first so that it also runs for changes other than insertions, matching
            // the decrement below. Only inserted runs are written.
            if (enter() && change->revision.type == TrackedRevision::RevisionType::Insertion)
                writeRuns(out, change->runs);
            --m_nesting;
        } else if (const FootnoteReference* footnote = run.as<FootnoteReference>()) {
            writeNote(out, footnote->id);
        } else if (run.is<LineBreak>()) {
            out += "<text:line-break/>";
            m_afterSpace = true;
        } else if (run.is<Tab>()) {
            out += "<text:tab/>";
            m_afterSpace = true;
        }
    }

    // A note holds its body; notes do not nest, so references inside a body
    // are left out. A footnote referred to again is written once, and later
    // references point to that note.
    void writeNote(QByteArray& out, const QString& id) {
        if (m_inNote)
            return;
        if (const auto first = m_noteIds.constFind(id); first != m_noteIds.cend()) {
            out += "<text:note-ref text:note-class=\"footnote\" text:reference-format=\"text\" text:ref-name=\"" +
                   *first + "\">";
            XmlText::appendEscaped(out, id);
            out += "</text:note-ref>";
            m_afterSpace = false;
            return;
        }
        // The size is taken before the insert, so the first note is "ftn1", the second "ftn2".
        const QByteArray noteId = "ftn" + QByteArray::number(m_noteIds.size() + 1);
        m_noteIds.insert(id, noteId);
        out += "<text:note text:id=\"" + noteId + "\" text:note-class=\"footnote\"><text:note-citation>";
        XmlText::appendEscaped(out, id);
        out += "</text:note-citation><text:note-body>";
        const auto body = m_document.footnotes.find(id);
        // A footnote that is missing or empty still gets a body of one empty paragraph.
        if (body == m_document.footnotes.end() || body->second.empty()) {
            out += "<text:p/>";
        } else {
            // The body's paragraphs overwrite the white space state, but the enclosing paragraph
            // goes on after the note. With "see " before the note, a space after it still becomes
            // text:s.
            const bool afterSpace = m_afterSpace;
            m_inNote = true;
            for (const Paragraph& paragraph : body->second) {
                out += "<text:p>";
                m_afterSpace = true;
                writeRuns(out, paragraph.runs);
                out += "</text:p>";
            }
            m_inNote = false;
            m_afterSpace = afterSpace;
        }
        out += "</text:note-body></text:note>";
    }

    void writeTextRun(QByteArray& out, const TextRun& run) {
        // A run that is just a placeholder stands for its field.
        if (run.text == u"{page}" || run.text == u"{pages}" || run.text == u"{date}") {
            out += run.text == u"{page}"    ? "<text:page-number text:select-page=\"current\">1</text:page-number>"
                   : run.text == u"{pages}" ? "<text:page-count>1</text:page-count>"
                                            : "<text:date/>";
            m_afterSpace = false;
            return;
        }
        const CharacterStyle& s = run.style;
        // Tested first, so a linked run that is also bold gets text:a and no span.
        if (s.hyperlinkURL) {
            out += "<text:a xlink:type=\"simple\" xlink:href=\"";
            XmlText::appendEscapedAttribute(out, *s.hyperlinkURL);
            out += "\">";
            writeText(out, run.text);
            out += "</text:a>";
        } else if (s.isBold || s.isItalic || s.isUnderline || s.isStrikethrough || s.fontName || s.fontSize ||
                   s.color) {
            out += "<text:span>";
            writeText(out, run.text);
            out += "</text:span>";
        } else {
            writeText(out, run.text);
        }
    }

    // Readers collapse white space: every space after another (or at the
    // start of a paragraph, a tab or a break) is written as text:s, tabs and
    // line ends as their elements.
    void writeText(QByteArray& out, QStringView text) {
        // Start of the stretch seen but not yet written. It goes out in one piece when an element
        // has to interrupt it, or at the end.
        qsizetype plainStart = 0;
        auto flushPlain = [&](qsizetype end) {
            if (end > plainStart)
                XmlText::appendEscaped(out, text.mid(plainStart, end - plainStart));
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c == u' ') {
                // A single space after other text stays in the plain stretch and only marks the
                // next one.
                if (!m_afterSpace) {
                    m_afterSpace = true;
                    continue;
                }
                flushPlain(i);
                // In "a   b" the first space stays plain, so "a " is flushed; the two left give n
                // = 2 and one text:s with text:c="2". i then moves to the last of them and
                // plainStart to "b". m_afterSpace stays true for a space opening the next run.
                qsizetype n = 1;
                while (i + n < text.size() && text[i + n] == u' ')
                    ++n;
                out += n == 1 ? QByteArray("<text:s/>") : "<text:s text:c=\"" + QByteArray::number(n) + "\"/>";
                i += n - 1;
                plainStart = i + 1;
            } else if (c == u'\t' || c == u'\n' || c == u'\r') {
                flushPlain(i);
                // CR LF is one line end: the LF is skipped so that it gives no second break.
                if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                    ++i;
                out += c == u'\t' ? "<text:tab/>" : "<text:line-break/>";
                m_afterSpace = true;
                plainStart = i + 1;
            } else {
                m_afterSpace = false;
            }
        }
        flushPlain(text.size());
    }

    void writeTable(QByteArray& out, const DocTable& table) {
        if (!enter()) {
            // Takes back the count enter() made; no tag has been written yet, so the XML stays
            // balanced.
            --m_nesting;
            return;
        }
        out += "<table:table>";
        // Columns are declared ahead of the rows, so the widest row is found first: rows of 2 and
        // 3 cells give 3 columns.
        size_t columns = 0;
        for (const TableRow& row : table.rows)
            columns = std::max(columns, row.cells.size());
        for (size_t c = 0; c < columns; ++c)
            out += "<table:table-column/>";
        for (const TableRow& row : table.rows) {
            out += "<table:table-row>";
            for (const TableCell& cell : row.cells) {
                out += "<table:table-cell>";
                for (const Paragraph& paragraph : cell.paragraphs)
                    writeParagraph(out, paragraph);
                for (const DocTable& nested : cell.nestedTables)
                    writeTable(out, nested);
                if (cell.paragraphs.empty() && cell.nestedTables.empty())
                    out += "<text:p/>";
                out += "</table:table-cell>";
            }
            out += "</table:table-row>";
        }
        out += "</table:table>";
        --m_nesting;
    }

    const RichDocument& m_document;
    int m_nesting = 0;
    QHash<QString, QByteArray> m_noteIds; // footnote id to the text:id of its note
    bool m_inNote = false;
    // Whether a reader would drop a space written now. It lasts from run to run, so "a " followed
    // by " b" in the next run keeps both spaces.
    bool m_afterSpace = true;
};

// Content is built first, so on failure the package has no parts yet. The mimetype is added ahead
// of the rest, as OpenDocument expects it to be the first entry. An XML part added here also needs
// its entry in the manifest.
std::optional<FormatKitError> assemble(const RichDocument& document, OOXMLArchiveWriter& package) {
    ContentWriter writer(document);
    const QByteArray content = writer.content();
    if (writer.failure)
        return FormatKitError{FormatKitError::Kind::WriteFailed, *writer.failure};
    package.addPart(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text");
    package.addXMLPart(
        QStringLiteral("META-INF/manifest.xml"),
        QByteArray("<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                   "manifest:version=\"1.2\"><manifest:file-entry "
                   "manifest:media-type=\"application/vnd.oasis.opendocument.text\" manifest:full-path=\"/\"/>"
                   "<manifest:file-entry manifest:media-type=\"text/xml\" manifest:full-path=\"content.xml\"/>"
                   "<manifest:file-entry manifest:media-type=\"text/xml\" manifest:full-path=\"styles.xml\"/>"
                   "</manifest:manifest>"));
    package.addXMLPart(QStringLiteral("content.xml"), content);
    package.addXMLPart(QStringLiteral("styles.xml"), ODTWriter::stylesXML());
    return std::nullopt;
}

} // namespace

QByteArray ODTWriter::stylesXML() {
    // Indexed by heading level minus one: level 1 gets 28pt, level 6 gets 12pt.
    static const char* const kHeadingSizes[] = {"28.0", "22.0", "18.0", "16.0", "14.0", "12.0"};
    QByteArray out = "<office:document-styles "
                     "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                     "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                     "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                     "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
                     "<office:styles><style:style style:name=\"Standard\" style:family=\"paragraph\">"
                     "<style:paragraph-properties fo:margin-top=\"0pt\" fo:margin-bottom=\"8pt\"/>"
                     "<style:text-properties style:font-name=\"Calibri\" fo:font-size=\"11pt\"/></style:style>";
    // Naming Standard as parent passes on its font, so only margins, size and weight are set here.
    for (int n = 1; n <= 6; ++n)
        out += "<style:style style:name=\"Heading_20_" + QByteArray::number(n) +
               "\" style:family=\"paragraph\" style:parent-style-name=\"Standard\">"
               "<style:paragraph-properties fo:margin-top=\"12pt\" fo:margin-bottom=\"4pt\"/>"
               "<style:text-properties fo:font-size=\"" +
               kHeadingSizes[n - 1] + "pt\" fo:font-weight=\"bold\"/></style:style>";
    out += "</office:styles></office:document-styles>";
    return out;
}

FormatKitResult<QByteArray> ODTWriter::writeToData(const RichDocument& document) {
    OOXMLArchiveWriter package;
    if (auto failure = assemble(document, package))
        return *failure;
    return package.writeToData();
}

std::optional<FormatKitError> ODTWriter::write(const RichDocument& document, const QString& filePath) {
    OOXMLArchiveWriter package;
    // Returns before package.write() is reached, so a document that fails never touches filePath.
    if (auto failure = assemble(document, package))
        return failure;
    return package.write(filePath);
}

} // namespace orvex
