#pragma once

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

// The one way Lumera measures and compares text the user sees: lengths and
// positions count user-perceived characters (grapheme clusters), equality is
// canonical (NFC forms), and ordering by code point compares UCS-4 values.
namespace TextUnits {

qsizetype graphemeCount(QStringView text);
QStringList graphemes(QStringView text);
// The UTF-16 offset where grapheme number `index` (0-based) starts; the text's
// length when index is at or past the end.
qsizetype graphemeOffset(QStringView text, qsizetype index);

// From this length what is learned of a text (its canonical forms, their
// hashes, how it compares with another, whether it holds a line break) is
// learned once and kept by its storage, for a bounded number of texts: the
// cells that share a long text, two long texts in turn down a column and a
// copy of a text stored apart are each read once, not once per cell or
// comparison. Texts equal in canonical form are found equal by one reading
// of each; two texts are ordered once.
inline constexpr qsizetype kLongText = 256;

// Each reading of a long text in full is counted by `counter` (the
// calculating formula's budget), given the characters it reads; once it
// answers false, long texts are no longer read and their comparisons answer
// at once (the formula's result is then its limit's error anyway).
using ReadCounter = bool (*)(qsizetype characters);
void countReadsWith(ReadCounter counter);

QString nfc(const QString& text);
// Whether the two are one stored text (copies of one string, as the cells
// that share a text hold): equal at once, however long.
inline bool sameStorage(const QString& a, const QString& b) {
    return a.size() == b.size() && a.constData() == b.constData();
}
bool canonicalEquals(const QString& a, const QString& b);
bool canonicalEqualsIgnoreCase(const QString& a, const QString& b);
// The canonical form's hash, case-folded for Qt::CaseInsensitive: equal for
// texts canonicalEquals (or canonicalEqualsIgnoreCase) calls equal.
size_t canonicalHash(const QString& text, Qt::CaseSensitivity cs);
// The canonical form (case-folded for Qt::CaseInsensitive), as the hash
// reads it.
QString canonicalForm(const QString& text, Qt::CaseSensitivity cs);
// Whether the text holds a line feed.
bool holdsLineBreak(const QString& text);

// The collation every ordering of texts the user sees uses (sorts, filter
// lists, SORT): the locale's, case-insensitive. The C locale would collate by
// plain code ("É" after "Z") and ignore the case setting, so it takes the
// neutral English collation instead.
QCollator collator(const QLocale& locale = QLocale());

// -1, 0, 1 comparing by Unicode code point (not by UTF-16 unit).
int compareCodePoints(QStringView a, QStringView b);
// The form texts take to be ordered without regard to case: canonical,
// case-folded. compareCodePoints of two such forms orders them as
// compareIgnoringCase does.
QString foldedForOrder(const QString& text);
// -1, 0, 1 ordering as formulas order texts: by code point of the
// case-folded canonical forms, so "apple" and "Apple" are equal and "B"
// follows "a".
int compareIgnoringCase(const QString& a, const QString& b);

// The text without spaces and tabs at either end (line breaks stay).
QStringView trimBlanks(QStringView text);
// The text without tabs and Unicode space separators (the no-break space, the
// ideographic space and their like) at either end; line breaks stay.
QStringView trimSpaces(QStringView text);

// The start of `text` that is all one line set `width` wide at `fontSize` can
// show: no glyph that advances is narrower than a twentieth of the size, so
// what lies past that many characters can never be seen. Cut there before
// measuring, so a text of a million characters costs what a line costs.
QStringView prefixThatCanShow(QStringView text, double width, double fontSize);

} // namespace TextUnits
