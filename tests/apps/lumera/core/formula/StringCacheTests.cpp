#include "formula/StringCache.h"

#include <gtest/gtest.h>

// A value is found again only through a copy of the very string it was kept
// for: equal text in another string, a shorter string over the same
// characters, or a literal (which owns no characters) is not it.
TEST(StringCache, FindsAStringOnlyThroughItsCopies) {
    StringCache<int> cache;
    const QString sheet = QString::fromLatin1("Rates");
    cache.insert(sheet, 7);
    const QString copy = sheet;
    ASSERT_NE(cache.find(copy), nullptr);
    EXPECT_EQ(*cache.find(copy), 7);
    EXPECT_EQ(cache.find(QString(sheet.constData(), sheet.size())), nullptr); // equal text, its own characters
    QString shorter = sheet;
    shorter.chop(2);
    EXPECT_EQ(cache.find(shorter), nullptr);
    EXPECT_EQ(cache.find(QString()), nullptr);
    const QString literal = QStringLiteral("Data");
    cache.insert(literal, 1);
    EXPECT_EQ(cache.find(literal), nullptr);
}

TEST(StringCache, ForgetsEverythingWhenFull) {
    StringCache<int> cache;
    std::vector<QString> kept;
    for (int i = 0; i < StringCache<int>::kMaxStrings; ++i) {
        kept.push_back(QStringLiteral("S%1").arg(i));
        cache.insert(kept.back(), i);
    }
    ASSERT_NE(cache.find(kept.front()), nullptr);
    const QString one = QString::fromLatin1("one more");
    cache.insert(one, -1);
    EXPECT_EQ(cache.find(kept.front()), nullptr);
    ASSERT_NE(cache.find(one), nullptr);
    EXPECT_EQ(*cache.find(one), -1);
}
