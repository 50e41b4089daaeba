/*
 * Builds a synthetic rich-text document in memory from a paragraph count, a picture count and a
 * picture size. One filler image is made first and reused for each picture, then a single loop
 * appends the paragraphs and tables in order. Content depends only on the arguments and the loop
 * index, so equal arguments give equal documents and timings can be compared between runs.
 */
#pragma once

#include "orvex/model/RichDocument.h"

#include <QByteArray>
#include <QString>
#include <algorithm>

// The rich-text document the orvex benchmarks write and read: about 25 pages
// per 1,000 paragraphs.
namespace OrvexBench {

using namespace orvex;

// Only the 8-byte PNG signature is real, so the result can't be decoded as an image. A size below
// 8 still yields those 8 bytes.
inline QByteArray picture(qsizetype size) {
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes.reserve(size);
    // 251 is prime, so the filler runs through 251 different values before it repeats.
    for (qsizetype i = bytes.size(); i < size; ++i)
        bytes.append(char(i * 131 % 251));
    return bytes;
}

// Paragraphs of five runs (plain, bold, italic with a font, a link every
// tenth, coloured), a heading every 50, list items; a 3 by 3 table and a
// picture every 100 paragraphs.
inline RichDocument benchmarkDocument(int paragraphs, int pictures, qsizetype pictureSize) {
    RichDocument document;
    // Tables add one block per 100 paragraphs, so this is enough: 1,000 paragraphs reserve 1,020
    // and use 1,010.
    document.blocks.reserve(size_t(paragraphs + paragraphs / 50));
    const QByteArray image = picture(pictureSize);
    // Zero means no pictures; the minimum of 1 keeps the modulo below from dividing by zero when
    // pictures outnumber paragraphs.
    const int pictureEvery = pictures > 0 ? std::max(1, paragraphs / pictures) : 0;
    CharacterStyle bold;
    bold.isBold = true;
    CharacterStyle italic;
    italic.isItalic = true;
    italic.fontName = QStringLiteral("Liberation Serif");
    italic.fontSize = 12;
    CharacterStyle link;
    link.hyperlinkURL = QStringLiteral("https://example.test/page");
    CharacterStyle colour;
    colour.color = QStringLiteral("1F3864");
    for (int i = 0; i < paragraphs; ++i) {
        Paragraph p;
        // Levels cycle 1, 2, 3 at paragraphs 0, 50, 100, then restart at 150. Heading wins where
        // both tests match, as at 0 and 350.
        if (i % 50 == 0)
            p.style.headingLevel = 1 + i / 50 % 3;
        else if (i % 7 == 0)
            p.style.listType = ParagraphStyle::ListType::Bullet;
        p.runs = {Run::text(QStringLiteral("Paragraph %1 opens with plain words, ").arg(i)),
                  Run::text(QStringLiteral("then bold ones, "), bold),
                  Run::text(QStringLiteral("an italic stretch & more, "), italic),
                  Run::text(QStringLiteral("a linked phrase "), i % 10 == 0 ? link : CharacterStyle()),
                  Run::text(QStringLiteral("and a coloured close."), colour)};
        // The last test caps the count when the division leaves a remainder: 1,000 paragraphs with
        // 3 pictures give a step of 333, and paragraph 999 would otherwise get a fourth.
        if (pictureEvery && i % pictureEvery == 0 && i / pictureEvery < pictures)
            p.runs.push_back(Run(ImageRun::withData(image, 144, 96)));
        document.blocks.emplace_back(std::move(p));
        // Falls after the 100th, 200th and so on, so a document under 100 paragraphs has no table.
        if (i % 100 == 99) {
            DocTable table;
            table.hasBorders = true;
            for (int r = 0; r < 3; ++r) {
                TableRow row;
                for (int c = 0; c < 3; ++c)
                    row.cells.push_back(TableCell{{Paragraph{{Run::text(QStringLiteral("Cell %1.%2").arg(r).arg(c))}, {}}},
                                                  {}, 100, std::nullopt, std::nullopt, 1});
                table.rows.push_back(std::move(row));
            }
            document.blocks.emplace_back(std::move(table));
        }
    }
    return document;
}

} // namespace OrvexBench
