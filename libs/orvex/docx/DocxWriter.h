#pragma once

#include "formatkit/FormatKitError.h"
#include "orvex/docx/ImageFormat.h"
#include "orvex/model/RichDocument.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <unordered_map>
#include <vector>

class OOXMLArchiveWriter;

namespace orvex {

// Writes a RichDocument as a WordprocessingML package: content types, package
// and document relationships, the body, styles (the document's own when they
// are well-formed, else a fixed set), numbering, footnotes, comments, settings
// when revisions are tracked, and the pictures as media parts. The document is
// read in place, never copied. Pictures, hyperlinks and shapes draw their
// numbers from one counter, so an image, a link and an image give rImg1,
// rLink2 and rImg3. Footnotes are renumbered from 2 (numeric ids first, by
// value, then the others by code point) and every reference follows; comments
// are numbered by their position. A model nested deeper than kMaxNesting
// tables, shapes and tracked changes fails the write with a message.
class DocxWriter {
public:
    static constexpr int kMaxNesting = 16;

    static FormatKitResult<QByteArray> writeToData(const RichDocument& document);
    // Written through QSaveFile: a failure leaves any existing file untouched.
    static std::optional<FormatKitError> write(const RichDocument& document, const QString& filePath);

private:
    struct ImageEntry {
        qint64 id;
        ImageFormat format;
        QByteArray data;
    };
    struct HyperlinkEntry {
        QString id;
        QString url;
    };
    enum class RunContext { Body, Deletion };

    explicit DocxWriter(const RichDocument& document);
    std::optional<FormatKitError> assemble(OOXMLArchiveWriter& package);

    // Package parts.
    QByteArray contentTypesXML() const;
    QByteArray documentRelsXML() const;
    std::optional<QByteArray> settingsXML() const;
    QByteArray stylesXML() const;
    static QByteArray generatedStylesXML();
    static QByteArray numberingXML();
    std::optional<QByteArray> footnotesXML();
    std::optional<QByteArray> commentsXML() const;
    std::optional<QByteArray> commentsExtendedXML() const;
    bool hasSettings() const;
    bool hasResolvedComments() const;

    // Body.
    QByteArray documentXML();
    void writeParagraph(QByteArray& out, const Paragraph& paragraph, const std::vector<qint64>* comments);
    void writeParagraphProperties(QByteArray& out, const ParagraphStyle& style) const;
    void writeRuns(QByteArray& out, const std::vector<Run>& runs, RunContext context);
    void writeRun(QByteArray& out, const Run& run, RunContext context);
    void writeTextRun(QByteArray& out, const TextRun& run, RunContext context);
    void writeSingleTextRun(QByteArray& out, QStringView text, const CharacterStyle& style, RunContext context);
    void writeRunProperties(QByteArray& out, const CharacterStyle& style, bool isHyperlink) const;
    void writeFootnoteReference(QByteArray& out, const QString& id) const;
    void writeTrackedChange(QByteArray& out, const TrackedChangeRun& change);
    void writeTable(QByteArray& out, const DocTable& table);
    void writeImageRun(QByteArray& out, const ImageRun& image);
    void writeShapeRun(QByteArray& out, const ShapeRun& shape);
    void writeShapeFallback(QByteArray& out, const std::vector<Run>& runs, int nesting) const;
    void writeAnchorOpening(QByteArray& out, const std::optional<AnchorPosition>& anchor) const;
    void writeFootnoteParagraph(QByteArray& out, const Paragraph& paragraph) const;

    // Enters one level of tables, shapes or tracked changes; false (and the
    // write fails) past the cap.
    bool enterNesting();
    void leaveNesting() { --m_nesting; }

    const RichDocument& m_document;
    std::vector<ImageEntry> m_images;
    std::vector<HyperlinkEntry> m_hyperlinks;
    qint64 m_nextRelId = 1;
    // Body paragraph index to the positions of the comments anchored there.
    std::unordered_map<qint64, std::vector<qint64>> m_commentsByParagraph;
    // Footnote id to the number it is written under.
    QHash<QString, qint64> m_footnoteNumbers;
    std::vector<const std::pair<const QString, std::vector<Paragraph>>*> m_footnoteOrder;
    int m_nesting = 0;
    std::optional<QString> m_failure;
};

} // namespace orvex
