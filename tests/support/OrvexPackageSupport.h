/*
 * Reopens the bytes of a written package to read its parts, and turns document model values into
 * text that tests can compare as strings. The package reader keeps one archive pointer that its
 * accessors go through; it stays null when the bytes do not open, and they then give empty
 * results. The describing functions call one another downwards: a block becomes a paragraph or a
 * table, a table its cells' paragraphs and nested tables, a paragraph its runs. Shapes and tracked
 * changes lead back into paragraphs and runs, so nested content is written out in full.
 */
#pragma once

#include "formatkit/OOXMLArchive.h"
#include "orvex/docx/XmlFragment.h"
#include "orvex/model/RichDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Opens written package bytes for the tests: the entry list and each part as
// text. Every XML part is checked to be a well-formed document on the way.
class WrittenPackage {
public:
    // Bytes that do not open add a test failure but do not stop the test, as a constructor cannot
    // return a result; callers that need the archive ask ok() first.
    explicit WrittenPackage(const QByteArray& bytes) {
        auto archive = OOXMLArchive::fromData(bytes);
        if (!archive.ok()) {
            ADD_FAILURE() << "package does not reopen";
            return;
        }
        m_archive = archive.take();
    }

    bool ok() const { return m_archive != nullptr; }
    QStringList entries() const { return m_archive ? m_archive->listEntries() : QStringList(); }
    bool has(const QString& path) const { return m_archive && m_archive->hasPart(path); }

    // Empty both for a missing part and for one without content; has() tells the two apart.
    QByteArray bytes(const QString& path) const {
        if (!m_archive)
            return {};
        auto part = m_archive->readPart(path);
        return part.ok() ? part.take() : QByteArray();
    }

    // The part's text without the declaration line.
    QString xml(const QString& path) const {
        const QString text = QString::fromUtf8(bytes(path));
        EXPECT_TRUE(orvex::XmlFragment::isWellFormedDocument(text)) << path.toStdString();
        // The cut needs a line break right after the declaration: "<?xml version="1.0"?>\n<a/>"
        // gives "<a/>", the 3 being the length of the mark searched for. Without that mark the
        // whole text comes back.
        const qsizetype body = text.indexOf(QLatin1String("?>\n"));
        return body < 0 ? text : text.mid(body + 3);
    }

    // Every entry that ends in ".xml" or ".rels" parses.
    void expectAllXmlWellFormed() const {
        // Called for the check inside xml() alone; the text it returns is dropped.
        for (const QString& entry : entries())
            if (entry.endsWith(QLatin1String(".xml")) || entry.endsWith(QLatin1String(".rels")))
                xml(entry);
    }

private:
    std::unique_ptr<OOXMLArchive> m_archive;
};

// The text of a paragraph's text runs, joined.
inline QString paragraphText(const orvex::Paragraph& paragraph) {
    // Looks at the paragraph's own runs only: text inside a tracked change is left out, and tabs
    // and line breaks add nothing.
    QString text;
    for (const orvex::Run& run : paragraph.runs)
        if (const orvex::TextRun* t = run.as<orvex::TextRun>())
            text += t->text;
    return text;
}

// A readable account of model values, for comparisons whose failures must
// say what differs.
namespace orvexdescribe {

// The quotes keep an absent value (-) apart from an empty string ("") and from a text that is
// itself a dash ("-").
inline QString opt(const std::optional<QString>& v) {
    return v ? "\"" + *v + "\"" : QStringLiteral("-");
}
template <typename T> QString num(const std::optional<T>& v) {
    // For floating-point values QString::number keeps six significant digits, so 12.3456789 reads
    // 12.3457 and smaller differences do not show.
    return v ? QString::number(*v) : QStringLiteral("-");
}

inline QString revision(const std::optional<orvex::TrackedRevision>& r) {
    if (!r)
        return "-";
    return QString("%1:%2:%3:%4").arg(r->type == orvex::TrackedRevision::RevisionType::Insertion ? "ins" : "del",
                                      r->id, r->author, r->date);
}

inline QString characters(const orvex::CharacterStyle& s) {
    // Each arg() call fills the lowest markers left, so the values must stay in the order of the
    // marker numbers. Flags print as 0 or 1, as in "b1 i0".
    return QString("font=%1 size=%2 b%3 i%4 u%5 s%6 color=%7 hl=%8 sup%9 sub%10 link=%11 rev=%12 prev=%13")
        .arg(opt(s.fontName), num(s.fontSize))
        .arg(s.isBold).arg(s.isItalic).arg(s.isUnderline).arg(s.isStrikethrough)
        .arg(opt(s.color), opt(s.highlightColor))
        .arg(s.isSuperscript).arg(s.isSubscript)
        .arg(opt(s.hyperlinkURL), revision(s.formatRevision), opt(s.previousStyleXML));
}

inline QString paragraphStyle(const orvex::ParagraphStyle& s) {
    // The first "prev" is the revision of the paragraph, the second that of its format. Enum
    // values print as their numbers.
    return QString("align=%1 h=%2 list=%3/%4 sp=%5/%6/%7 ind=%8/%9/%10 pb%11 top=%12/%13 left=%14/%15 "
                   "bottom=%16/%17 bg=%18 prev=%19 prev=%20 prevxml=%21")
        .arg(int(s.alignment)).arg(num(s.headingLevel))
        .arg(s.listType ? QString::number(int(*s.listType)) : "-").arg(s.listLevel)
        .arg(s.spacingBefore).arg(s.spacingAfter).arg(s.lineSpacing)
        .arg(s.indent).arg(s.indentRight).arg(s.firstLineIndent).arg(s.isPageBreakBefore)
        .arg(opt(s.topBorderColor), num(s.topBorderSize), opt(s.leftBorderColor), num(s.leftBorderSize),
             opt(s.bottomBorderColor), num(s.bottomBorderSize), opt(s.backgroundColor))
        .arg(revision(s.paragraphRevision), revision(s.formatRevision), opt(s.previousStyleXML));
}

// Declared ahead because run() describes the paragraphs inside a shape, while paragraph() itself
// calls run().
QString paragraph(const orvex::Paragraph& p);

inline QString anchor(const std::optional<orvex::AnchorPosition>& a) {
    if (!a)
        return "-";
    // An offset prints as a number and an alignment as its keyword, so the two kinds of position
    // read differently.
    auto value = [](const orvex::PositionValue& v) {
        if (const auto* o = std::get_if<orvex::PositionOffset>(&v))
            return QString::number(o->emu);
        return std::get<orvex::PositionAlignment>(v).keyword;
    };
    return QString("%1:%2 %3:%4 dist=%5/%6/%7/%8 behind%9 z=%10")
        .arg(int(a->horizontalRelativeTo)).arg(value(a->horizontalValue))
        .arg(int(a->verticalRelativeTo)).arg(value(a->verticalValue))
        .arg(a->wrapDistanceTop).arg(a->wrapDistanceBottom).arg(a->wrapDistanceLeft).arg(a->wrapDistanceRight)
        .arg(a->behindDoc).arg(a->relativeHeight);
}

inline QString run(const orvex::Run& r) {
    using namespace orvex;
    if (const TextRun* t = r.as<TextRun>())
        return "text(\"" + t->text + "\" " + characters(t->style) + ")";
    // Only the size of the image data is shown, -1 when there is none; different images of equal
    // length and properties read the same.
    if (const ImageRun* i = r.as<ImageRun>())
        return QString("image(%1 bytes %2x%3 wrap=%4 alt=%5 %6)")
            .arg(i->resolveImageData() ? i->resolveImageData()->size() : -1)
            .arg(i->width).arg(i->height).arg(int(i->wrapMode)).arg(opt(i->altText), anchor(i->anchorPosition));
    if (const ShapeRun* s = r.as<ShapeRun>()) {
        QString text = QString("shape(fill=%1 line=%2/%3 geo=%4 %5x%6 wrap=%7 %8 xml=%9 [")
                           .arg(opt(s->fillColor), opt(s->outlineColor)).arg(s->outlineWidth)
                           .arg(opt(s->presetGeometry)).arg(s->width).arg(s->height).arg(int(s->wrapMode))
                           .arg(anchor(s->anchorPosition), opt(s->originalXML));
        for (const Paragraph& p : s->textParagraphs)
            text += paragraph(p) + ";";
        return text + "])";
    }
    if (const TrackedChangeRun* c = r.as<TrackedChangeRun>()) {
        QString text = "change(" + revision(c->revision) + " [";
        for (const Run& inner : c->runs)
            text += run(inner) + ";";
        return text + "])";
    }
    if (const FootnoteReference* f = r.as<FootnoteReference>())
        return "footnote(" + f->id + ")";
    // Whatever is none of the kinds above and no line break reads "tab", so a new kind of run
    // needs its own branch before this.
    return r.is<LineBreak>() ? "break" : "tab";
}

inline QString paragraph(const orvex::Paragraph& p) {
    QString text = "p(" + paragraphStyle(p.style) + ")[";
    for (const orvex::Run& r : p.runs)
        text += run(r) + "; ";
    return text + "]";
}

inline QString table(const orvex::DocTable& t) {
    QString text = QString("table(borders%1)[").arg(t.hasBorders);
    for (const orvex::TableRow& row : t.rows) {
        text += "row[";
        for (const orvex::TableCell& c : row.cells) {
            text += QString("cell(w=%1 merge=%2 bg=%3 span=%4)[")
                        .arg(num(c.width))
                        .arg(c.verticalMerge ? QString::number(int(*c.verticalMerge)) : "-")
                        .arg(opt(c.backgroundColor))
                        .arg(c.columnSpan);
            for (const orvex::Paragraph& p : c.paragraphs)
                text += paragraph(p) + ";";
            // Nested tables follow all the paragraphs of the cell, so the text does not tell where
            // between them a table stands.
            for (const orvex::DocTable& nested : c.nestedTables)
                text += table(nested) + ";";
            text += "]";
        }
        text += "]";
    }
    return text + "]";
}

inline QString block(const orvex::DocumentBlock& b) {
    // A block that holds no paragraph must hold a table, as the pointer is followed without a
    // check.
    return b.paragraph() ? paragraph(*b.paragraph()) : table(*b.table());
}

inline QString footnotes(const std::map<QString, std::vector<orvex::Paragraph>>& notes) {
    QString text;
    // The map gives its notes in string order of the ids, "10" before "2", whatever order they
    // were added in.
    for (const auto& [id, paragraphs] : notes) {
        text += id + ":{";
        for (const orvex::Paragraph& p : paragraphs)
            text += paragraph(p) + ";";
        text += "}\n";
    }
    return text;
}

inline QString comments(const std::vector<orvex::DocumentComment>& list) {
    QString text;
    // Comments keep the order of the list, so the same comments in another order give a different
    // text.
    for (const orvex::DocumentComment& c : list)
        text += QString("%1|%2|%3|%4|%5|%6|%7|%8\n")
                    .arg(c.id, c.author, c.date, c.text)
                    .arg(c.paragraphIndex).arg(c.rangeStart).arg(c.rangeLength).arg(c.isResolved);
    return text;
}

} // namespace orvexdescribe
