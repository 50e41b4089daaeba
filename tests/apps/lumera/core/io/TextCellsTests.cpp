#include "io/TextCells.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>
#include <string>

namespace {

int decoded = 0;

QString countedDecode(std::string_view utf8) {
    ++decoded;
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

// After countAnew() each text counts as made the first time it is asked for,
// as from a new object, while the cells kept serve without decoding again;
// short and long texts alike.
TEST(TextCells, CountsAnewWithoutDecodingAgain) {
    for (const std::string& text : {std::string("apple"), std::string(40, 'x') + "pear"}) {
        SCOPED_TRACE(text);
        TextCells texts;
        decoded = 0;
        EXPECT_EQ(texts.cell(text, &countedDecode).text(), QString::fromStdString(text));
        EXPECT_TRUE(texts.made());
        texts.cell(text, &countedDecode);
        EXPECT_FALSE(texts.made());
        const int decodedBefore = decoded;
        texts.countAnew();
        EXPECT_EQ(texts.cell(text, &countedDecode).text(), QString::fromStdString(text));
        EXPECT_TRUE(texts.made());
        texts.cell(text, &countedDecode);
        EXPECT_FALSE(texts.made());
        // A long text is decoded to be compared with the one kept; a short one is not.
        if (text.size() <= 32) {
            EXPECT_EQ(decoded, decodedBefore);
        }
        texts.cell("other", &countedDecode);
        EXPECT_TRUE(texts.made());
    }
}
