/*
 * Turns a DOCX package into a RichDocument. Both entry points open the archive and hand it to
 * parseArchive, which reads styles and numbering first, because the body reader needs their
 * lookups, then the body, and then the parts that are joined to it: settings, footnotes, comments,
 * header and footer. The body reader stays alive to the end, since comment ranges and default
 * header and footer ids are taken from it. One element budget is shared by the styles, numbering,
 * body, footnote, comment, header and footer readers.
 */
#include "orvex/docx/DocxParser.h"
#include "orvex/docx/CommentsXMLParser.h"
#include "orvex/docx/DocxXMLParser.h"
#include "orvex/docx/FootnoteXMLParser.h"
#include "orvex/model/DocumentImageStore.h"

#include "formatkit/InputBudget.h"
#include "formatkit/OOXMLArchive.h"

#include <QSet>
#include <QStringDecoder>

namespace orvex {
namespace {

// Also the base path that header and footer targets are resolved against.
const QString kDocumentPart = QStringLiteral("word/document.xml");

// Any read error counts as absence, so a damaged optional part is treated like a missing one.
std::optional<QByteArray> readOptional(const OOXMLArchive& archive, const QString& path) {
    auto bytes = archive.readPart(path);
    if (!bytes.ok())
        return std::nullopt;
    return bytes.take();
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The settings part's "trackRevisions" switch, read as an on/off element.
class SettingsReader : public DocxXmlHandler {
public:
    // Stays empty when the element is absent, so the document keeps its own default for the
    // switch.
    std::optional<bool> trackRevisions;

protected:
    void start(std::string_view name, const DocxAttributes& a) override {
        if (name == "trackRevisions")
            trackRevisions = DocxXml::onOff(a.get("val")).value_or(true);
    }
};

// The byte length of a forbidden character starting at `i`, or 0.
int forbiddenAt(const QByteArray& b, qsizetype i) {
    const auto c = uchar(b[i]);
    if (c < 0x20)
        return (c == 0x09 || c == 0x0A || c == 0x0D) ? 0 : 1;
    // In UTF-8, U+FFFE is EF BF BE and U+FFFF is EF BF BF. Masking the last byte with FE drops its
    // lowest bit, so one comparison with BE matches both.
    if (c == 0xEF && i + 2 < b.size() && uchar(b[i + 1]) == 0xBF && (uchar(b[i + 2]) & 0xFE) == 0xBE)
        return 3; // U+FFFE, U+FFFF
    return 0;
}

} // namespace

// Works in two passes: the first looks for a forbidden character, so the usual input comes back
// without being rebuilt; the second copies what is allowed. For example, the bytes 61 01 62 become
// 61 62.
QByteArray DocxParser::sanitizeXMLData(const QByteArray& bytes) {
    qsizetype first = -1;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (forbiddenAt(bytes, i)) {
            first = i;
            break;
        }
    // The byte tests make sense only for UTF-8. A UTF-16 part with a byte order mark has zero
    // bytes in ordinary text, but it does not decode as UTF-8 and so is returned whole.
    if (first < 0 || !decodeUtf8(bytes))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size());
    out.append(bytes.constData(), first);
    for (qsizetype i = first; i < bytes.size();) {
        if (const int skip = forbiddenAt(bytes, i)) {
            i += skip;
            continue;
        }
        out.append(bytes[i++]);
    }
    return out;
}

OrvexResult<RichDocument> DocxParser::parse(const QByteArray& packageBytes) {
    auto archive = OOXMLArchive::fromData(packageBytes);
    if (!archive.ok())
        return archive.error();
    // The archive goes into shared ownership because the image store put in the document still
    // reads pictures from it after parsing ends.
    return parseArchive(std::shared_ptr<OOXMLArchive>(archive.take()));
}

OrvexResult<RichDocument> DocxParser::parseFile(const QString& path) {
    auto archive = OOXMLArchive::fromFile(path);
    if (!archive.ok())
        return archive.error();
    return parseArchive(std::shared_ptr<OOXMLArchive>(archive.take()));
}

OrvexResult<RichDocument> DocxParser::parseArchive(std::shared_ptr<OOXMLArchive> archive) {
    Q_ASSERT(archive);
    // Takes the smaller of the two limits, so a caller's stricter limit is kept and a looser one
    // is cut to 256 MiB.
    archive->setMaxPartSize(std::min(archive->maxPartSize(), kMaxPartBytes));
    auto store = std::make_shared<DocumentImageStore>(std::shared_ptr<const OOXMLArchive>(archive));

    auto documentBytes = archive->readPart(kDocumentPart);
    // This is the one part whose read error is passed on to the caller.
    if (!documentBytes.ok())
        return documentBytes.error();
    const QByteArray documentXML = sanitizeXMLData(documentBytes.value());

    const auto stylesBytes = readOptional(*archive, QStringLiteral("word/styles.xml"));
    const auto numberingBytes = readOptional(*archive, QStringLiteral("word/numbering.xml"));
    const auto footnotesBytes = readOptional(*archive, QStringLiteral("word/footnotes.xml"));
    const auto commentsBytes = readOptional(*archive, QStringLiteral("word/comments.xml"));
    const auto relsBytes = readOptional(*archive, QStringLiteral("word/_rels/document.xml.rels"));

    // Every part is charged to the package's one budget, and a part past it
    // refuses the whole file; a part reader that meets malformed XML keeps
    // what it read before it.
    InputBudget budget(archive->packageSize());
    const auto passed = [&budget] { return budget.passed(InputBudget::Kind::Elements); };
    const DocxError refused = DocxError::xmlParsingFailed(InputBudget::refusal(InputBudget::Kind::Elements));
    StyleLookup styles;
    if (stylesBytes) {
        StylesParser reader;
        reader.setBudget(&budget);
        reader.run(*stylesBytes);
        styles = reader.takeResolved();
    }
    NumberingLookup numbering;
    if (numberingBytes) {
        NumXMLParser reader;
        reader.setBudget(&budget);
        reader.run(*numberingBytes);
        numbering = reader.result();
    }
    // One check after both readers is enough, as they share the budget and a count that has passed
    // the limit is seen here.
    if (passed())
        return refused;
    const DocxRelationships relationships = relsBytes ? DocxRelationships::parse(*relsBytes) : DocxRelationships();

    DocxXMLParser body(documentXML, styles, numbering, relationships, archive, store);
    body.setBudget(&budget);
    auto parsed = body.parse();
    if (!parsed.ok())
        return parsed.error();
    RichDocument document = parsed.take();
    document.imageStore = store;

    // The source text is kept beside the parsed styles so that DocxWriter can write the same part
    // back. Text that does not decode as UTF-8 is not stored.
    if (stylesBytes)
        if (auto text = decodeUtf8(*stylesBytes))
            document.rawStylesXML = std::move(*text);
    if (numberingBytes)
        if (auto text = decodeUtf8(*numberingBytes))
            document.rawNumberingXML = std::move(*text);

    if (const auto settings = readOptional(*archive, QStringLiteral("word/settings.xml"))) {
        SettingsReader reader;
        reader.run(*settings);
        if (reader.trackRevisions)
            document.trackRevisionsEnabled = *reader.trackRevisions;
    }

    if (footnotesBytes) {
        FootnoteXMLParser reader;
        reader.setBudget(&budget);
        reader.run(*footnotesBytes);
        if (passed())
            return refused;
        document.footnotes = reader.takeFootnotes();
    }

    if (commentsBytes) {
        CommentsXMLParser reader;
        reader.setBudget(&budget);
        reader.run(*commentsBytes);
        if (passed())
            return refused;
        document.comments.clear();
        for (const ParsedComment& pc : reader.comments()) {
            DocumentComment c;
            c.id = pc.id;
            c.author = pc.author;
            c.date = pc.date;
            c.text = pc.text;
            c.isResolved = pc.isResolved;
            // A comment whose range start was not met in the body is placed at paragraph 0, offset
            // 0.
            c.paragraphIndex = body.commentRangeStarts.value(pc.id, 0);
            c.rangeStart = body.commentRangeStartOffsets.value(pc.id, 0);
            // A start of 5 and an end of 12 give a length of 7. With no end recorded the
            // difference is 0 - 5, which is raised to 0.
            c.rangeLength = std::max<qint64>(0, body.commentRangeEndOffsets.value(pc.id, 0) - c.rangeStart);
            document.comments.push_back(std::move(c));
        }
    }

    // Header and footer: the last section's default reference, else the last
    // such part in the relationships' order that holds paragraphs.
    // Each part is read once, however many relationships name it.
    QSet<QString> partsRead;
    auto headerOrFooter = [&](const DocxRelationship& rel) -> std::vector<Paragraph> {
        const auto path = OOXMLArchive::resolveTarget(kDocumentPart, rel.target);
        if (rel.isExternal || !path || partsRead.contains(*path))
            return {};
        partsRead.insert(*path);
        const auto bytes = readOptional(*archive, *path);
        if (!bytes)
            return {};
        DocxXMLParser reader(*bytes, styles, numbering, relationships, archive, store);
        reader.setBudget(&budget);
        auto part = reader.parse();
        // A header or footer that fails to parse gives no paragraphs instead of failing the
        // document; a passed budget is caught after both have been filled.
        return part.ok() ? part.value().paragraphs() : std::vector<Paragraph>();
    };
    auto fill = [&](const std::optional<QString>& defaultId, QStringView type, std::vector<Paragraph>& out) {
        if (defaultId)
            if (const DocxRelationship* rel = relationships.find(*defaultId); rel && rel->type == type)
                out = headerOrFooter(*rel);
        if (!out.empty())
            return;
        // The loop does not stop at a match, so each later part with paragraphs replaces the
        // earlier one.
        for (const DocxRelationship& rel : relationships.inOrder())
            if (rel.type == type)
                if (auto paragraphs = headerOrFooter(rel); !paragraphs.empty())
                    out = std::move(paragraphs);
    };
    fill(body.defaultHeaderId, u"header", document.headerParagraphs);
    fill(body.defaultFooterId, u"footer", document.footerParagraphs);
    if (passed())
        return refused;

    return document;
}

} // namespace orvex
