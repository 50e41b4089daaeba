#pragma once

#include "formatkit/FormatKitError.h"
#include "orvex/docx/ImageFormat.h"
#include "orvex/model/RichDocument.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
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
// rLink2 and rImg3. A picture met again (the same stored part, or the same
// bytes) is written once and each drawing refers to it. Footnotes are renumbered from 2 (numeric ids first, by
// value, then the others by code point) and every reference follows; comments
// are numbered by their position. A model nested deeper than kMaxNesting
// tables, shapes and tracked changes fails the write with a message.
class DocxWriter {
public:
    static constexpr int kMaxNesting = 16;

    static FormatKitResult<QByteArray> writeToData(const RichDocument& document);
    // Written through the atomic save helper: a failure leaves any existing file untouched.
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
    // The numbering part: the package's own definitions with ours added
    // under ids of their own when its styles are written back, else ours.
    QByteArray numberingXML() const;
    // Settles the styles and numbering parts before the body names them.
    void chooseStylesAndNumbering();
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
    // The number of the registered picture for the run's bytes, registering
    // them under `number` when they are new; none when the run has no bytes.
    std::optional<qint64> registerImage(const ImageRun& image, qint64 number);
    void writeShapeRun(QByteArray& out, const ShapeRun& shape);
    void writeShapeFallback(QByteArray& out, const std::vector<Run>& runs, int nesting) const;
    void writeAnchorOpening(QByteArray& out, const std::optional<AnchorPosition>& anchor) const;
    void writeFootnoteParagraph(QByteArray& out, const Paragraph& paragraph) const;

    // Enters one level of tables, shapes or tracked changes; false (and the
    // write fails) past the cap.
    bool enterNesting();
    void leaveNesting() { --m_nesting; }

    const RichDocument& m_document;
    std::optional<QByteArray> m_keptStyles;   // the document's own styles, when usable
    QSet<QString> m_keptStyleIds;             // the paragraph styles they define
    std::optional<QByteArray> m_keptNumbering; // its numbering with our two lists added
    QByteArray m_bulletNumId = "1";
    QByteArray m_decimalNumId = "2";
    std::vector<ImageEntry> m_images;
    // Registered pictures (positions in m_images) by where they are stored,
    // by the buffer that holds their bytes, and by a hash of the bytes
    // (candidates compared in full).
    QHash<std::pair<const DocumentImageStore*, QString>, size_t> m_imagesByPath;
    QHash<const char*, size_t> m_imagesByBuffer;
    QMultiHash<size_t, size_t> m_imagesByHash;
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
