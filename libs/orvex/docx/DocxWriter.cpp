/*
 * Writes a RichDocument as a DOCX package. The static entry points build a writer, let assemble
 * fill the archive writer and then produce bytes or a file. assemble settles styles and numbering
 * first, builds the body, which registers pictures and links, and then builds the parts that list
 * them. Styles and numbering read from a source package are reused when they are well formed, with
 * this writer's two lists merged in, and are otherwise generated. The conditions for optional
 * parts are tested again for the content types and relationships, so they have to agree.
 */
#include "orvex/docx/DocxWriter.h"

#include "formatkit/OOXMLArchiveWriter.h"
#include "orvex/docx/XmlFragment.h"
#include "orvex/docx/DocxMarkup.h"
#include "orvex/docx/StylesParser.h"
#include "formatkit/NumberText.h"
#include "formatkit/XmlEventReader.h"

#include <algorithm>
#include <charconv>

namespace orvex {

using namespace DocxMarkup;

namespace {

constexpr const char* kRelationshipsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
// Ends in a slash because the kind of relationship is appended to it.
constexpr const char* kOfficeRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A footnote id that is a whole decimal number in the 64-bit range.
std::optional<qint64> footnoteNumber(const QString& id) {
    // Characters outside Latin-1 turn into question marks, which the number parser then rejects.
    const QByteArray bytes = id.toLatin1();
    if (id.isEmpty() || bytes.size() != id.size())
        return std::nullopt;
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // from_chars takes a minus sign but no plus sign, so one plus is skipped by hand; "+" and
    // "++5" are refused below.
    if (*begin == '+')
        ++begin;
    if (begin == end || *begin == '+')
        return std::nullopt;
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text has to be used up: "12a" stops before the end and a value past 64 bits
    // reports an error, so neither counts as a number.
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Numeric ids first by value, then the others by code point.
bool footnoteIdLess(const QString& a, const QString& b) {
    // The ids "10", "a" and "2" sort as 2, 10, a. Comparing them as plain text would put 10 before
    // 2.
    const auto na = footnoteNumber(a);
    const auto nb = footnoteNumber(b);
    if (na && nb)
        return *na < *nb;
    if (na || nb)
        return bool(na);
    // Compared as UTF-32, because comparing UTF-16 units would put characters beyond U+FFFF,
    // stored as surrogate pairs, before some lower ones.
    const QList<uint> ua = a.toUcs4();
    const QList<uint> ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

// A part's text as read, without a declaration of its own (the package
// writer adds one), when it is a well-formed document.
std::optional<QByteArray> usableRawPart(const QString& raw) {
    QStringView text(raw);
    while (!text.isEmpty() && text.front().isSpace())
        text = text.sliced(1);
    if (text.startsWith(u"<?xml")) {
        const qsizetype end = text.indexOf(u"?>");
        // A declaration that is not closed makes the part unusable, and the caller falls back to
        // generated XML.
        if (end < 0)
            return std::nullopt;
        text = text.sliced(end + 2);
        while (!text.isEmpty() && text.front().isSpace())
            text = text.sliced(1);
    }
    if (!text.startsWith(u'<') || !XmlFragment::isWellFormedDocument(text))
        return std::nullopt;
    return text.toUtf8();
}

// The names that tell our own lists in a numbering part read back.
constexpr const char* kBulletListName = "OrvexBullet";
// Both names have to stay the same between releases: NumberingLayout looks for them, and a changed
// name would make each new write of a file add the lists again.
constexpr const char* kDecimalListName = "OrvexDecimal";

// Our two abstract lists, bullets and decimal numbers, nine levels each;
// `declare` gives each its namespace, for a part whose prefixes are unknown.
QByteArray numberingDefinitions(qint64 bulletAbstractId, qint64 decimalAbstractId, bool declare) {
    QByteArray out;
    for (const qint64 abstract : {bulletAbstractId, decimalAbstractId}) {
        // The kind of list is told by comparing ids, so the two ids passed in must differ.
        const bool bullet = abstract == bulletAbstractId;
        out += "<w:abstractNum";
        if (declare) {
            out += " xmlns:w=\"";
            out += kMainNamespace;
            out += '"';
        }
        out += " w:abstractNumId=\"" + QByteArray::number(abstract) + "\"><w:name w:val=\"";
        out += bullet ? kBulletListName : kDecimalListName;
        out += "\"/>";
        // Each level has its own marker and indent. The third level (i = 2) of the decimal list
        // gets the text "%3.", which shows that level's number, and a left indent of 2160.
        for (int i = 0; i <= 8; ++i) {
            out += "<w:lvl w:ilvl=\"" + QByteArray::number(i) + "\"><w:start w:val=\"1\"/>";
            if (bullet)
                out += "<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"\u2022\"/>";
            else
                out += "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%" + QByteArray::number(i + 1) + ".\"/>";
            out += "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" + QByteArray::number(720 * (i + 1)) +
                   "\" w:hanging=\"360\"/></w:pPr>";
            if (bullet)
                out += "<w:rPr><w:rFonts w:ascii=\"Symbol\" w:hAnsi=\"Symbol\" w:hint=\"default\"/></w:rPr>";
            out += "</w:lvl>";
        }
        out += "</w:abstractNum>";
    }
    return out;
}

// Writes the two instances that paragraphs refer to by number, each pointing to its abstract list.
// In a numbering part they have to come after the abstract definitions.
QByteArray numberingInstances(const QByteArray& bulletNumId, const QByteArray& decimalNumId,
                              qint64 bulletAbstractId, qint64 decimalAbstractId, bool declare) {
    QByteArray out;
    const std::pair<const QByteArray*, qint64> instances[] = {{&bulletNumId, bulletAbstractId},
                                                             {&decimalNumId, decimalAbstractId}};
    for (const auto& [numId, abstract] : instances) {
        out += "<w:num";
        if (declare) {
            out += " xmlns:w=\"";
            out += kMainNamespace;
            out += '"';
        }
        out += " w:numId=\"" + *numId + "\"><w:abstractNumId w:val=\"" + QByteArray::number(abstract) +
               "\"/></w:num>";
    }
    return out;
}

// Where a package's numbering part takes more definitions: before its first
// numbering instance (abstract definitions come first) and before its root
// ends; and the highest ids it uses.
struct NumberingLayout : XmlEventReader::Handler {
    // Must be set before parsing starts, because the callbacks ask it for byte positions.
    XmlEventReader* reader = nullptr;
    // Positions are byte offsets into the parsed part, with -1 for not found.
    qint64 firstNum = -1;
    qint64 rootEnd = -1;
    qint64 maxAbstractId = -1;
    qint64 maxNumId = 0;
    // Our own lists, when an earlier write added them.
    qint64 bulletAbstract = -1;
    qint64 decimalAbstract = -1;
    qint64 bulletNum = -1;
    qint64 decimalNum = -1;
    int depth = 0;
    // Negative when the open element has no usable id, which makes its children be ignored.
    qint64 currentId = -1; // of the open abstractNum or num

    static std::optional<std::string_view> attribute(const XmlEventReader::Attributes& a, std::string_view name) {
        // The prefix is ignored, since a package may bind the namespace to any prefix.
        for (int i = 0; i < a.count(); ++i)
            if (DocxXml::localName(a.nameAt(i)) == name)
                return a.valueAt(i);
        return std::nullopt;
    }
    static qint64 idOf(const XmlEventReader::Attributes& a, std::string_view name) {
        const auto value = attribute(a, name);
        return value ? NumberText::parseInteger(*value).value_or(-1) : -1;
    }

    void startElement(std::string_view name, const XmlEventReader::Attributes& a) override {
        ++depth;
        const std::string_view local = DocxXml::localName(name);
        // The root is depth 1, so depth 2 holds the lists and instances themselves and depth 3
        // their direct children. Names deeper down, such as those inside levels, are not looked
        // at.
        if (depth == 2) {
            currentId = -1;
            if (local == "abstractNum") {
                currentId = idOf(a, "abstractNumId");
                maxAbstractId = std::max(maxAbstractId, currentId);
            } else if (local == "num") {
                // Only the first instance is recorded; new abstract lists are inserted in front of
                // it.
                if (firstNum < 0)
                    firstNum = reader->byteIndex();
                currentId = idOf(a, "numId");
                maxNumId = std::max(maxNumId, currentId);
            } else if (local == "numIdMacAtCleanup" && rootEnd < 0) {
                // This element has to stay last in the part, so new instances go before it.
                // Setting rootEnd here keeps endElement from moving the position to the closing
                // tag.
                rootEnd = reader->byteIndex();
            }
        } else if (depth == 3 && currentId >= 0) {
            const auto value = attribute(a, "val");
            if (local == "name" && value == kBulletListName)
                bulletAbstract = currentId;
            else if (local == "name" && value == kDecimalListName)
                decimalAbstract = currentId;
            else if (local == "abstractNumId" && value) {
                // An unreadable reference becomes -2, because -1 would equal the starting value of
                // bulletAbstract and look like a match with a list that was not found.
                const qint64 abstract = NumberText::parseInteger(*value).value_or(-2);
                // This relies on abstract lists coming before instances, so the id is already
                // known here. The first instance of the list is kept and later ones are passed
                // over.
                if (abstract == bulletAbstract && bulletNum < 0)
                    bulletNum = currentId;
                else if (abstract == decimalAbstract && decimalNum < 0)
                    decimalNum = currentId;
            }
        }
    }
    void endElement(std::string_view) override {
        // The depth is compared before it is lowered, so 1 means that the root itself is closing.
        if (depth-- == 1 && rootEnd < 0)
            rootEnd = reader->byteIndex();
    }
};

void appendRelationship(QByteArray& out, QStringView id, const char* type, QStringView target,
                        bool external = false) {
    out += "<Relationship";
    appendAttribute(out, "Id", id);
    out += " Type=\"";
    out += type;
    out += '"';
    appendAttribute(out, "Target", target);
    // Marks the target as an outside address; without it a reader would look for a part of that
    // name inside the package.
    if (external)
        out += " TargetMode=\"External\"";
    out += "/>";
}

void appendOfficeRelationship(QByteArray& out, const char* id, const char* kind, const char* target) {
    out += "<Relationship Id=\"";
    out += id;
    out += "\" Type=\"";
    out += kOfficeRelationships;
    out += kind;
    out += "\" Target=\"";
    out += target;
    out += "\"/>";
}

// Part names start with a slash here, unlike the paths used for adding parts to the archive.
void appendOverride(QByteArray& out, const char* part, const char* contentType) {
    out += "<Override PartName=\"";
    out += part;
    out += "\" ContentType=\"";
    out += contentType;
    out += "\"/>";
}

// The paragraph id that ties a resolved comment to its extended record.
QByteArray commentParagraphId(qint64 position) {
    // Eight upper-case hexadecimal digits, counted from 1 so that no id is zero: position 0 gives
    // 00000001 and position 25 gives 0000001A.
    return QByteArray::number(position + 1, 16).toUpper().rightJustified(8, '0');
}

} // namespace

// Prepares the lookups that the parts share. The footnote order holds pointers into the document
// passed in, so that document has to outlive the writer and its footnotes must not change
// meanwhile.
DocxWriter::DocxWriter(const RichDocument& document) : m_document(document) {
    // Stores positions in the comment list, not comment ids; commentsXML writes the same positions
    // as ids.
    for (qint64 i = 0; i < qint64(document.comments.size()); ++i)
        m_commentsByParagraph[document.comments[size_t(i)].paragraphIndex].push_back(i);

    m_footnoteOrder.reserve(document.footnotes.size());
    for (const auto& entry : document.footnotes)
        m_footnoteOrder.push_back(&entry);
    std::stable_sort(m_footnoteOrder.begin(), m_footnoteOrder.end(),
                     [](const auto* a, const auto* b) { return footnoteIdLess(a->first, b->first); });
    // 0 and 1 are the separators.
    qint64 number = 2;
    // Notes get new consecutive numbers in sorted order: ids 5, 10 and x become 2, 3 and 4.
    for (const auto* entry : m_footnoteOrder)
        m_footnoteNumbers.insert(entry->first, number++);
}

FormatKitResult<QByteArray> DocxWriter::writeToData(const RichDocument& document) {
    OOXMLArchiveWriter package;
    // A failure returns before any bytes are produced, so the caller gets either a whole package
    // or an error.
    if (auto failure = DocxWriter(document).assemble(package))
        return *failure;
    return package.writeToData();
}

std::optional<FormatKitError> DocxWriter::write(const RichDocument& document, const QString& filePath) {
    OOXMLArchiveWriter package;
    // Assembly is finished in memory first, so a failure in it leaves the file at filePath
    // untouched.
    if (auto failure = DocxWriter(document).assemble(package))
        return failure;
    return package.write(filePath);
}

std::optional<FormatKitError> DocxWriter::assemble(OOXMLArchiveWriter& package) {
    // Has to run before any part is built, since it may replace the list numbers and the styles
    // and numbering that are written.
    chooseStylesAndNumbering();
    // The body first: it registers the pictures and links the other parts list.
    const QByteArray document = documentXML();
    // enterNesting records a failure without stopping the work, so it is checked once the body is
    // complete and before anything is added to the package.
    if (m_failure)
        return FormatKitError{FormatKitError::Kind::WriteFailed, *m_failure};
    const std::optional<QByteArray> footnotes = footnotesXML();
    const std::optional<QByteArray> comments = commentsXML();
    const std::optional<QByteArray> commentsExtended = commentsExtendedXML();
    const std::optional<QByteArray> settings = settingsXML();

    package.addXMLPart(QStringLiteral("[Content_Types].xml"), contentTypesXML());
    QByteArray packageRels = "<Relationships xmlns=\"";
    packageRels += kRelationshipsNamespace;
    packageRels += "\">";
    appendOfficeRelationship(packageRels, "rId1", "officeDocument", "word/document.xml");
    packageRels += "</Relationships>";
    package.addXMLPart(QStringLiteral("_rels/.rels"), packageRels);
    package.addXMLPart(QStringLiteral("word/document.xml"), document);
    package.addXMLPart(QStringLiteral("word/styles.xml"), stylesXML());
    package.addXMLPart(QStringLiteral("word/numbering.xml"), numberingXML());
    package.addXMLPart(QStringLiteral("word/_rels/document.xml.rels"), documentRelsXML());
    if (footnotes)
        package.addXMLPart(QStringLiteral("word/footnotes.xml"), *footnotes);
    if (comments)
        package.addXMLPart(QStringLiteral("word/comments.xml"), *comments);
    if (commentsExtended)
        package.addXMLPart(QStringLiteral("word/commentsExtended.xml"), *commentsExtended);
    if (settings)
        package.addXMLPart(QStringLiteral("word/settings.xml"), *settings);
    // The path has to match the target that documentRelsXML writes for the same picture.
    for (const ImageEntry& image : m_images)
        package.addPart(QStringLiteral("word/media/image%1.%2").arg(image.id).arg(image.format.extension),
                        image.data);
    return std::nullopt;
}

// Counts one more level of nesting and tells whether it is within the limit. The count goes up
// even when the answer is false, and the first failure message is the one kept.
bool DocxWriter::enterNesting() {
    if (++m_nesting <= kMaxNesting)
        return true;
    if (!m_failure)
        m_failure = QStringLiteral("The document nests tables, shapes or tracked changes deeper than %1 levels")
                        .arg(kMaxNesting);
    return false;
}

// Tells whether a settings part is written: either tracking is switched on or the document already
// holds tracked changes. The parts list, the relationships and settingsXML all ask this method, so
// they agree.
bool DocxWriter::hasSettings() const {
    if (m_document.trackRevisionsEnabled)
        return true;
    // Only the top level of paragraphs counts, and tables to any depth.
    auto paragraphHasChanges = [](const Paragraph& paragraph) {
        if (paragraph.style.paragraphRevision || paragraph.style.formatRevision)
            return true;
        return std::any_of(paragraph.runs.begin(), paragraph.runs.end(), [](const Run& run) {
            if (run.is<TrackedChangeRun>())
                return true;
            const TextRun* text = run.as<TextRun>();
            return text && text->style.formatRevision.has_value();
        });
    };
    // A lambda cannot name itself, so it receives itself as an argument in order to go into nested
    // tables.
    auto tableHasChanges = [&](const DocTable& table, auto&& self) -> bool {
        for (const TableRow& row : table.rows)
            for (const TableCell& cell : row.cells) {
                if (std::any_of(cell.paragraphs.begin(), cell.paragraphs.end(), paragraphHasChanges))
                    return true;
                for (const DocTable& nested : cell.nestedTables)
                    if (self(nested, self))
                        return true;
            }
        return false;
    };
    for (const DocumentBlock& block : m_document.blocks) {
        if (const Paragraph* paragraph = block.paragraph()) {
            if (paragraphHasChanges(*paragraph))
                return true;
        } else if (tableHasChanges(*block.table(), tableHasChanges)) {
            return true;
        }
    }
    return false;
}

bool DocxWriter::hasResolvedComments() const {
    return std::any_of(m_document.comments.begin(), m_document.comments.end(),
                       [](const DocumentComment& c) { return c.isResolved; });
}

QByteArray DocxWriter::contentTypesXML() const {
    QByteArray out = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                     "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                     "relationships+xml\"/>"
                     "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                     "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                     "<Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                     "<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>";
    // Adds a default type for each further picture format in use. This needs m_images to be
    // filled, so the body must have been written before.
    for (const ImageFormat& format : ImageFormat::all()) {
        const QByteArray extension = format.extension;
        // Both are declared above, and an extension may have just one default entry.
        if (extension == "png" || extension == "jpeg")
            continue;
        if (std::none_of(m_images.begin(), m_images.end(),
                         [&](const ImageEntry& image) { return image.format == format; }))
            continue;
        out += "<Default Extension=\"" + extension + "\" ContentType=\"" + format.contentType + "\"/>";
    }
    appendOverride(out, "/word/document.xml",
                   "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    appendOverride(out, "/word/styles.xml",
                   "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    appendOverride(out, "/word/numbering.xml",
                   "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml");
    // This condition and the ones below mirror those in documentRelsXML and in the methods that
    // build the parts. If one changes alone, the package declares a part it lacks or holds one it
    // does not declare.
    if (!m_document.footnotes.empty())
        appendOverride(out, "/word/footnotes.xml",
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml");
    if (!m_document.comments.empty())
        appendOverride(out, "/word/comments.xml",
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml");
    if (hasResolvedComments())
        appendOverride(out, "/word/commentsExtended.xml",
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtended+xml");
    if (hasSettings())
        appendOverride(out, "/word/settings.xml",
                       "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
    out += "</Types>";
    return out;
}

QByteArray DocxWriter::documentRelsXML() const {
    QByteArray out = "<Relationships xmlns=\"";
    out += kRelationshipsNamespace;
    out += "\">";
    appendOfficeRelationship(out, "rIdStyles", "styles", "styles.xml");
    appendOfficeRelationship(out, "rIdNumbering", "numbering", "numbering.xml");
    if (!m_document.footnotes.empty())
        appendOfficeRelationship(out, "rIdFootnotes", "footnotes", "footnotes.xml");
    if (!m_document.comments.empty())
        appendOfficeRelationship(out, "rIdComments", "comments", "comments.xml");
    // Written out by hand because its type lies under a different base address from the one
    // appendOfficeRelationship uses.
    if (hasResolvedComments())
        out += "<Relationship Id=\"rIdCommentsExtended\" "
               "Type=\"http://schemas.microsoft.com/office/2011/relationships/commentsExtended\" "
               "Target=\"commentsExtended.xml\"/>";
    if (hasSettings())
        appendOfficeRelationship(out, "rIdSettings", "settings", "settings.xml");
    // Kept in a variable because the loop passes a pointer into its bytes, which must stay valid
    // through every call.
    const QByteArray imageType = QByteArray(kOfficeRelationships) + "image";
    for (const ImageEntry& image : m_images)
        appendRelationship(out, QStringLiteral("rImg%1").arg(image.id), imageType.constData(),
                           QStringLiteral("media/image%1.%2").arg(image.id).arg(image.format.extension));
    const QByteArray linkType = QByteArray(kOfficeRelationships) + "hyperlink";
    // Links point outside the package, hence the external flag.
    for (const HyperlinkEntry& link : m_hyperlinks)
        appendRelationship(out, link.id, linkType.constData(), link.url, true);
    out += "</Relationships>";
    return out;
}

std::optional<QByteArray> DocxWriter::settingsXML() const {
    if (!hasSettings())
        return std::nullopt;
    QByteArray out = "<w:settings xmlns:w=\"";
    out += kMainNamespace;
    out += "\">";
    // When the part exists just because of tracked changes, the switch is left out and the
    // settings element is empty, so reading the file back does not turn tracking on.
    if (m_document.trackRevisionsEnabled)
        out += "<w:trackRevisions/>";
    out += "</w:settings>";
    return out;
}

QByteArray DocxWriter::stylesXML() const {
    return m_keptStyles ? *m_keptStyles : generatedStylesXML();
}

// Decides between the source package's own styles and numbering and the generated ones. Each early
// return leaves the remaining members at their starting values, which are the ones the generated
// parts use.
void DocxWriter::chooseStylesAndNumbering() {
    if (m_document.rawStylesXML)
        m_keptStyles = usableRawPart(*m_document.rawStylesXML);
    // Without the package's styles its numbering is not kept either, and both parts are generated.
    if (!m_keptStyles)
        return;
    StylesParser styles;
    styles.run(*m_keptStyles);
    for (const QString& id : styles.styleIds())
        m_keptStyleIds.insert(id);
    // The kept styles name the package's own numbering: keep it too, and
    // add our lists under ids it does not use.
    const std::optional<QByteArray> numbering =
        m_document.rawNumberingXML ? usableRawPart(*m_document.rawNumberingXML) : std::nullopt;
    // The kept styles then go together with generated numbering.
    if (!numbering)
        return;
    NumberingLayout layout;
    XmlEventReader reader(layout);
    layout.reader = &reader;
    // Ids past what word processors number lists with are left alone.
    constexpr qint64 kMaxListId = 1'000'000'000;
    // The upper bound also keeps the additions below far from overflow. A part that does not
    // parse, or whose end was not found, is not merged.
    if (!reader.parse(*numbering) || layout.rootEnd < 0 || layout.maxNumId > kMaxListId ||
        layout.maxAbstractId > kMaxListId)
        return;
    // Both lists have to be found; if one is missing, both are added again under new ids.
    if (layout.bulletNum >= 0 && layout.decimalNum >= 0) {
        // Written here before: our lists are there already.
        m_keptNumbering = *numbering;
        m_bulletNumId = QByteArray::number(layout.bulletNum);
        m_decimalNumId = QByteArray::number(layout.decimalNum);
        return;
    }
    // With a highest abstract id of 4 and a highest instance number of 7, the new abstract lists
    // are 5 and 6 and the new instances 8 and 9.
    const qint64 bulletAbstract = layout.maxAbstractId + 1;
    const qint64 bulletNum = layout.maxNumId + 1;
    const QByteArray bulletNumId = QByteArray::number(bulletNum);
    const QByteArray decimalNumId = QByteArray::number(bulletNum + 1);
    // In a part without instances the definitions go where the instances will go too; the middle
    // piece copied below is then empty.
    const qint64 definitionsAt = layout.firstNum >= 0 ? layout.firstNum : layout.rootEnd;
    QByteArray merged = numbering->left(definitionsAt);
    // The namespace is declared on each inserted element, as the part may use the prefix w for
    // something else or not at all.
    merged += numberingDefinitions(bulletAbstract, bulletAbstract + 1, true);
    merged += numbering->mid(definitionsAt, layout.rootEnd - definitionsAt);
    merged += numberingInstances(bulletNumId, decimalNumId, bulletAbstract, bulletAbstract + 1, true);
    merged += numbering->mid(layout.rootEnd);
    // The text was joined at byte positions, so it is parsed once more. If it is not well formed,
    // nothing has been stored yet and the generated numbering is used.
    if (!XmlFragment::isWellFormedDocument(QString::fromUtf8(merged)))
        return;
    m_keptNumbering = std::move(merged);
    // The list numbers are replaced together with the part that defines them; changing one without
    // the other would leave list paragraphs pointing to missing instances.
    m_bulletNumId = bulletNumId;
    m_decimalNumId = decimalNumId;
}

QByteArray DocxWriter::generatedStylesXML() {
    // Heading sizes in half points, so 32 is 16 points; the entry at n - 1 belongs to level n, and
    // the loop below must not go past the six entries.
    static const int kHeadingSizes[] = {32, 26, 24, 22, 20, 20};
    QByteArray out = "<w:styles xmlns:w=\"";
    out += kMainNamespace;
    out += "\"><w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" "
           "w:cs=\"Calibri\"/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr></w:rPrDefault></w:docDefaults>"
           "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/>"
           "<w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr></w:style>";
    // The ids Heading1 to Heading6 are ones headingLevelOf recognises, so levels survive being
    // read back. The outline level counts from zero, so level 1 gets 0.
    for (int n = 1; n <= 6; ++n) {
        const QByteArray level = QByteArray::number(n);
        const QByteArray size = QByteArray::number(kHeadingSizes[n - 1]);
        out += "<w:style w:type=\"paragraph\" w:styleId=\"Heading" + level + "\"><w:name w:val=\"heading " +
               level +
               "\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:keepNext/><w:keepLines/><w:spacing w:before=\"240\" "
               "w:after=\"0\"/><w:outlineLvl w:val=\"" +
               QByteArray::number(n - 1) + "\"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val=\"" + size +
               "\"/><w:szCs w:val=\"" + size + "\"/></w:rPr></w:style>";
    }
    // FootnoteText and FootnoteReference are named by writeFootnoteParagraph, so these ids have to
    // change together.
    out += "<w:style w:type=\"paragraph\" w:styleId=\"ListParagraph\"><w:name w:val=\"List Paragraph\"/>"
           "<w:basedOn w:val=\"Normal\"/><w:pPr><w:ind w:left=\"720\"/></w:pPr></w:style>"
           "<w:style w:type=\"paragraph\" w:styleId=\"FootnoteText\"><w:name w:val=\"footnote text\"/>"
           "<w:basedOn w:val=\"Normal\"/><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" w:lineRule=\"auto\"/>"
           "</w:pPr><w:rPr><w:sz w:val=\"20\"/><w:szCs w:val=\"20\"/></w:rPr></w:style>"
           "<w:style w:type=\"character\" w:styleId=\"FootnoteReference\"><w:name w:val=\"footnote reference\"/>"
           "<w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr></w:style>"
           "<w:style w:type=\"character\" w:styleId=\"CommentReference\"><w:name w:val=\"annotation reference\"/>"
           "<w:rPr><w:sz w:val=\"16\"/><w:szCs w:val=\"16\"/></w:rPr></w:style>"
           "<w:style w:type=\"table\" w:styleId=\"TableGrid\"><w:name w:val=\"Table Grid\"/></w:style>"
           "</w:styles>";
    return out;
}

QByteArray DocxWriter::numberingXML() const {
    if (m_keptNumbering)
        return *m_keptNumbering;
    QByteArray out = "<w:numbering xmlns:w=\"";
    out += kMainNamespace;
    out += "\">";
    // A fresh part has no other lists, so the abstract ids are simply 0 and 1, and the prefix is
    // already declared on the root.
    out += numberingDefinitions(0, 1, false);
    out += numberingInstances(m_bulletNumId, m_decimalNumId, 0, 1, false);
    out += "</w:numbering>";
    return out;
}

std::optional<QByteArray> DocxWriter::footnotesXML() {
    if (m_document.footnotes.empty())
        return std::nullopt;
    QByteArray out = "<w:footnotes xmlns:w=\"";
    out += kMainNamespace;
    out += "\"><w:footnote w:type=\"separator\" w:id=\"0\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
           "<w:footnote w:type=\"continuationSeparator\" w:id=\"1\"><w:p><w:r><w:continuationSeparator/></w:r>"
           "</w:p></w:footnote>";
    // Uses the constructor's order, so the numbers rise through the part; each number comes from
    // the map that was filled from the same list.
    for (const auto* entry : m_footnoteOrder) {
        out += "<w:footnote";
        appendNumberAttribute(out, "w:id", m_footnoteNumbers.value(entry->first));
        out += '>';
        // A note always has a paragraph to carry its mark.
        if (entry->second.empty())
            writeFootnoteParagraph(out, Paragraph{});
        for (const Paragraph& paragraph : entry->second)
            writeFootnoteParagraph(out, paragraph);
        out += "</w:footnote>";
    }
    out += "</w:footnotes>";
    return out;
}

// Writes one paragraph of a note with its mark in front. Text runs and line breaks are carried
// over; other kinds of run are left out.
void DocxWriter::writeFootnoteParagraph(QByteArray& out, const Paragraph& paragraph) const {
    out += "<w:p><w:pPr><w:pStyle w:val=\"FootnoteText\"/></w:pPr><w:r><w:rPr><w:rStyle "
           "w:val=\"FootnoteReference\"/></w:rPr><w:footnoteRef/></w:r>";
    // The space after the mark, unless the text brings its own (as a note
    // read back does), so notes do not grow a space each time round.
    const TextRun* first = paragraph.runs.empty() ? nullptr : paragraph.runs.front().as<TextRun>();
    if (!first || !(first->text.startsWith(u' ') || first->text.startsWith(u'\t')))
        out += "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r>";
    for (const Run& run : paragraph.runs) {
        if (const TextRun* text = run.as<TextRun>()) {
            out += "<w:r>";
            // An empty run has no text to format, so its properties are not written.
            if (!text->text.isEmpty())
                writeRunProperties(out, text->style, false);
            // Without the preserve setting a reader may drop spaces at the start and end of the
            // text.
            out += "<w:t xml:space=\"preserve\">";
            XmlText::appendEscaped(out, text->text);
            out += "</w:t></w:r>";
        } else if (run.is<LineBreak>()) {
            out += "<w:r><w:br/></w:r>";
        }
    }
    out += "</w:p>";
}

std::optional<QByteArray> DocxWriter::commentsXML() const {
    if (m_document.comments.empty())
        return std::nullopt;
    QByteArray out = "<w:comments xmlns:w=\"";
    out += kMainNamespace;
    // Readers that do not know the w14 namespace are told to ignore it, so the paragraph ids below
    // do no harm there.
    out += "\" xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"w14\">";
    // The written id is the comment's position, not its id in the model, which need not be a
    // number. Marks in the body have to use the same position, which is what m_commentsByParagraph
    // holds.
    for (qint64 i = 0; i < qint64(m_document.comments.size()); ++i) {
        const DocumentComment& comment = m_document.comments[size_t(i)];
        out += "<w:comment";
        appendNumberAttribute(out, "w:id", i);
        appendAttribute(out, "w:author", comment.author);
        if (!comment.date.isEmpty())
            appendAttribute(out, "w:date", comment.date);
        out += '>';
        // Each line becomes a paragraph. Empty text still gives one empty line, so every comment
        // has a last paragraph that can carry the id.
        const QStringList lines = comment.text.split(u'\n');
        for (qsizetype line = 0; line < lines.size(); ++line) {
            out += "<w:p";
            // The extended record refers to a comment through its last paragraph, so the id goes
            // there and nowhere else.
            if (comment.isResolved && line == lines.size() - 1)
                out += " w14:paraId=\"" + commentParagraphId(i) + "\"";
            out += "><w:r><w:t xml:space=\"preserve\">";
            XmlText::appendEscaped(out, lines[line]);
            out += "</w:t></w:r></w:p>";
        }
        out += "</w:comment>";
    }
    out += "</w:comments>";
    return out;
}

std::optional<QByteArray> DocxWriter::commentsExtendedXML() const {
    if (!hasResolvedComments())
        return std::nullopt;
    QByteArray out = "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
                     "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
                     "mc:Ignorable=\"w15\">";
    // Uses the same position as commentsXML, which makes the two paragraph ids equal. Open
    // comments get no record.
    for (qint64 i = 0; i < qint64(m_document.comments.size()); ++i)
        if (m_document.comments[size_t(i)].isResolved)
            out += "<w15:commentEx w15:paraId=\"" + commentParagraphId(i) + "\" w15:done=\"1\"/>";
    out += "</w15:commentsEx>";
    return out;
}

} // namespace orvex
