/*
 * Checks password verifiers from two sources: those made from a clear password, and those built
 * from hash fields other programs store. Both end in verify(), which has to take the one password
 * and refuse near misses. The factories for stored fields can give an empty result, so a test
 * asserts the result before using it, and malformed fields have to give an empty one. Texts are
 * normalized and cut alike when a verifier is made and when a password is checked.
 */
#include "model/PasswordVerifier.h"

#include <gtest/gtest.h>

namespace {

// "abc" under the XLSX form with the salt 00 01 .. 0F and 100,000 rounds, as
// another program computes it.
const QString kAbcHash =
    QStringLiteral("E+7WSo8ql36+mbRSswi0jStn04gb6wOl3GVVHieEBBEoJ6G9sK9buWFYny49QfapUc8X8oHbcezpHjM8M/y8uw==");
const QString kSalt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");

} // namespace

TEST(PasswordVerifier, MadeVerifiersUseTheSaltedSha512FormAndKeepNoClearText) {
    const PasswordVerifier v = PasswordVerifier::make(QStringLiteral("secret"), 1000);
    EXPECT_EQ(v.kind(), PasswordVerifier::Kind::Iterated);
    EXPECT_EQ(v.algorithm(), QStringLiteral("SHA-512"));
    // Both sizes are of raw bytes, not of Base64 text: a SHA-512 digest has 512 / 8 = 64.
    EXPECT_EQ(v.salt().size(), 16);
    EXPECT_EQ(v.hash().size(), 64);
    EXPECT_EQ(v.spinCount(), 1000u);
    EXPECT_FALSE(v.hash().contains("secret"));
    EXPECT_TRUE(v.verify(QStringLiteral("secret")));
    // Case, a trailing blank, the empty text and a mere prefix each count as another password.
    for (const char* wrong : {"Secret", "secret ", "", "secre"})
        EXPECT_FALSE(v.verify(QString::fromLatin1(wrong))) << wrong;
    // A fresh salt each time.
    EXPECT_NE(PasswordVerifier::make(QStringLiteral("secret"), 1000).salt(), v.salt());
    EXPECT_EQ(PasswordVerifier::make(QStringLiteral("x")).spinCount(), 100000u);
}

TEST(PasswordVerifier, AcceptsTheHashesOtherProgramsWrite) {
    const auto xlsx = PasswordVerifier::iterated(u"SHA-512", kAbcHash, kSalt, 100000);
    ASSERT_TRUE(xlsx);
    EXPECT_TRUE(xlsx->verify(QStringLiteral("abc")));
    EXPECT_FALSE(xlsx->verify(QStringLiteral("abd")));
    EXPECT_EQ(xlsx->hashBase64(), kAbcHash);
    EXPECT_EQ(xlsx->saltBase64(), kSalt);

    // The ODS SHA-1 key: the UTF-16LE password hashed once, no salt.
    const auto odsSha1 = PasswordVerifier::iterated(u"SHA-1", u"nwH8LmBPLBFwZZLJsVb2f4FpvwN=", u"", 0);
    ASSERT_TRUE(odsSha1);
    EXPECT_TRUE(odsSha1->verify(QStringLiteral("abc")));
    const auto odsSha256 = PasswordVerifier::utf8Digest(u"SHA-256", u"unqTe93Cu+fGVDVoSs8bG4UBXgOMY4mlpDW/QfQCFu6=");
    ASSERT_TRUE(odsSha256);
    EXPECT_TRUE(odsSha256->verify(QStringLiteral("abc")));
    EXPECT_FALSE(odsSha256->verify(QStringLiteral("ABC")));

    const auto old = PasswordVerifier::legacy(u"cc1a");
    ASSERT_TRUE(old);
    // The digits went in as lower case and come back as upper case.
    EXPECT_EQ(old->legacyHex(), QStringLiteral("CC1A"));
    EXPECT_TRUE(old->verify(QStringLiteral("abc")));
    EXPECT_FALSE(old->verify(QStringLiteral("abd")));
}

TEST(PasswordVerifier, RefusesFieldsThatCannotVerify) {
    EXPECT_FALSE(PasswordVerifier::iterated(u"ROT-13", kAbcHash, kSalt, 1));
    // Four Base64 characters decode to 3 bytes, where SHA-512 needs 64.
    EXPECT_FALSE(PasswordVerifier::iterated(u"SHA-512", u"AAAA", kSalt, 1));   // hash of the wrong size
    EXPECT_FALSE(PasswordVerifier::iterated(u"SHA-512", u"not*base64", kSalt, 1));
    // A count of 0 is valid, as the ODS SHA-1 key above has it; a negative one is not.
    EXPECT_FALSE(PasswordVerifier::iterated(u"SHA-512", kAbcHash, kSalt, -1));
    // This count still fits an unsigned 32-bit number, so the width of the field alone would not
    // refuse it.
    EXPECT_FALSE(PasswordVerifier::iterated(u"SHA-512", kAbcHash, kSalt, 4000000000LL)); // would hang
    EXPECT_FALSE(PasswordVerifier::legacy(u""));
    EXPECT_FALSE(PasswordVerifier::legacy(u"12345"));
    EXPECT_FALSE(PasswordVerifier::legacy(u"XYZ"));
}

TEST(PasswordVerifier, CanonicallyEqualFormsUnlockAndLongTextsAreCut) {
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    for (const QString& made : {composed, decomposed}) {
        // The accented letter is one unit in the first text and two in the second, so hashing the
        // units as typed would tell them apart.
        const PasswordVerifier v = PasswordVerifier::make(made, 10);
        EXPECT_TRUE(v.verify(composed));
        EXPECT_TRUE(v.verify(decomposed));
    }

    const QString huge(1024 * 1024, u'x');
    EXPECT_EQ(PasswordVerifier::normalized(huge).size(), PasswordVerifier::kMaxLength);
    const PasswordVerifier v = PasswordVerifier::make(huge, 10);
    EXPECT_TRUE(v.verify(huge));
    EXPECT_TRUE(v.verify(QString(PasswordVerifier::kMaxLength, u'x')));
    // One unit fewer has to fail, which shows that nothing below the limit is cut away.
    EXPECT_FALSE(v.verify(QString(PasswordVerifier::kMaxLength - 1, u'x')));

    // The cut never splits a character made of two UTF-16 units.
    const QString pairs = QString(PasswordVerifier::kMaxLength - 1, u'a') + QStringLiteral("\U0001F600");
    // The text has kMaxLength + 1 units. A cut at the limit would leave half of the last
    // character, so both its units go.
    EXPECT_EQ(PasswordVerifier::normalized(pairs).size(), PasswordVerifier::kMaxLength - 1);
}
