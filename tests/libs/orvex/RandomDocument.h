/*
 * Turns a seed into a stream of documents: next() builds one document, and paragraph(), run() and
 * table() call one another to fill it. Every choice draws from the single engine m_random, so a
 * draw added or removed anywhere shifts all the later ones and a seed then gives other documents.
 * The depth argument grows by one with each shape, revision or table cell entered, and the limits
 * on it in run() and table() are what end the recursion.
 */
#pragma once

#include "orvex/model/RichDocument.h"

#include <QString>
#include <algorithm>
#include <random>

// Seeded random documents for the write-then-read tests: every block and run
// kind, texts with white space, control characters, markup characters and
// characters outside the basic plane, nested tables, shapes and revisions a
// few levels deep.
class RandomDocument {
public:
    explicit RandomDocument(unsigned seed) : m_random(seed) {}

    orvex::RichDocument next() {
        using namespace orvex;
        RichDocument document;
        const int blocks = pick(0, 12);
        for (int i = 0; i < blocks; ++i) {
            if (chance(5))
                document.blocks.emplace_back(table(0));
            else
                document.blocks.emplace_back(paragraph(0));
        }
        // A key drawn twice replaces the earlier note, so fewer notes than draws may remain. Depth
        // 2 keeps shapes, images and revisions out of notes. The ids used by footnoteReference
        // runs are drawn separately, so a reference may have no note.
        for (int i = pick(0, 3); i > 0; --i)
            document.footnotes[chance(2) ? QString::number(pick(0, 20)) : text(3)] = {paragraph(2)};
        // Comments anchor on body paragraphs, counted as the readers count them.
        const int paragraphs = int(std::count_if(document.blocks.begin(), document.blocks.end(),
                                                 [](const DocumentBlock& b) { return b.paragraph(); }));
        // The guard is needed because without paragraphs pick(0, paragraphs - 1) would be pick(0,
        // -1), and a distribution whose low end is above its high end is undefined.
        for (int i = paragraphs ? pick(0, 3) : 0; i > 0; --i)
            document.comments.push_back({chance(2) ? "a" : text(2), text(5), chance(2) ? "" : "2024-01-01T00:00:00Z",
                                         text(12), pick(0, paragraphs - 1), 0, 0, chance(3)});
        document.trackRevisionsEnabled = chance(4);
        document.sectionProperties.isLandscape = chance(3);
        // Widths run from 50 to 1000 in half steps, so fractions occur too: a draw of 101 gives
        // 50.5.
        document.sectionProperties.pageWidth = pick(100, 2000) / 2.0;
        return document;
    }

    // maxLength counts pieces, not characters: text(10) can hold ten "]]>" and so be 30 characters
    // long. Zero pieces are possible, so callers must expect an empty string.
    QString text(int maxLength) {
        static const QString kPieces[] = {"a", "b", "Z", " ", "  ", "\t", "\n", "<", "&", "\"", "'", "\x01",
                                          "\f", "é", QString::fromUtf8("😀"), "]]>", "x y"};
        QString out;
        for (int i = pick(0, maxLength); i > 0; --i)
            out += kPieces[pick(0, int(std::size(kPieces)) - 1)];
        return out;
    }

private:
    // Both ends are included, and low must not be above high.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool chance(int oneIn) { return pick(1, oneIn) == 1; }

    orvex::Paragraph paragraph(int depth) {
        using namespace orvex;
        Paragraph p;
        if (chance(4))
            p.style.headingLevel = pick(0, 8);
        if (chance(3)) {
            p.style.listType = ParagraphStyle::ListType(pick(0, 5));
            // The range starts at -1 on purpose of coverage: a negative level has to pass through
            // the writers as well.
            p.style.listLevel = pick(-1, 9);
        }
        p.style.spacingBefore = pick(0, 40) / 4.0;
        p.style.alignment = ParagraphStyle::TextAlignment(pick(0, 3));
        for (int i = pick(0, 6); i > 0; --i)
            p.runs.push_back(run(depth));
        return p;
    }

    orvex::Run run(int depth) {
        using namespace orvex;
        // Kinds 6 to 9 are the image and the containers, drawn only below depth 2. From depth 2 on
        // just kinds 0 to 5 remain, none of which calls paragraph() or run() again, so the nesting
        // stops there.
        const int kind = pick(0, depth < 2 ? 9 : 5);
        CharacterStyle style;
        style.isBold = chance(3);
        if (chance(4))
            style.hyperlinkURL = "http://x.test/" + text(3);
        // Half of the colours set are "bad", which is not a six-digit hex value.
        if (chance(5))
            style.color = chance(2) ? "FF0000" : "bad";
        switch (kind) {
        case 0:
        case 1:
        case 2:
            return Run::text(text(10), style);
        case 3:
            return Run::tab();
        case 4:
            return Run::lineBreak();
        case 5:
            return Run::footnoteReference(QString::number(pick(0, 20)));
        case 6:
            // The data is the PNG signature followed by random text, so it has the start of a PNG
            // but no picture that could be decoded.
            return Run(ImageRun::withData(QByteArray("\x89PNG\r\n\x1a\n", 8) + text(3).toUtf8(), pick(1, 300),
                                          pick(1, 300), std::nullopt, WrapMode(pick(0, 5))));
        case 7: {
            ShapeRun shape;
            shape.width = pick(1, 200);
            shape.height = pick(1, 200);
            for (int i = pick(0, 2); i > 0; --i)
                shape.textParagraphs.push_back(paragraph(depth + 1));
            return Run(shape);
        }
        // Kinds 8 and 9 both land here, so a revision is drawn twice as often as an image or a
        // shape.
        default: {
            TrackedChangeRun change;
            change.revision = {QString::number(pick(1, 99)),
                               chance(2) ? TrackedRevision::RevisionType::Insertion
                                         : TrackedRevision::RevisionType::Deletion,
                               text(4), ""};
            for (int i = pick(0, 3); i > 0; --i)
                change.runs.push_back(run(depth + 1));
            return Run(change);
        }
        }
    }

    orvex::DocTable table(int depth) {
        using namespace orvex;
        DocTable t;
        t.hasBorders = chance(2);
        // A table may have no rows at all, but a row has at least one cell. The cell in turn may
        // have no paragraphs.
        for (int r = pick(0, 3); r > 0; --r) {
            TableRow row;
            for (int c = pick(1, 3); c > 0; --c) {
                TableCell cell;
                for (int i = pick(0, 2); i > 0; --i)
                    cell.paragraphs.push_back(paragraph(depth + 1));
                // Tables nest from depth 0 to depth 2 at most, since a table at depth 2 gets no
                // nested ones.
                if (depth < 2 && chance(4))
                    cell.nestedTables.push_back(table(depth + 1));
                // Zero is among the spans drawn, besides the ordinary 1 and 2.
                cell.columnSpan = pick(0, 2);
                if (chance(3))
                    cell.width = pick(10, 200);
                row.cells.push_back(cell);
            }
            t.rows.push_back(row);
        }
        return t;
    }

    std::mt19937 m_random;
};
