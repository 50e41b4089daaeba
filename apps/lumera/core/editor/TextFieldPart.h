#pragma once

#include <QString>

// The part of a text that a text field shows. Laying out and shaping millions
// of characters (a cell may hold a file's 10 MB text) at every paint would
// stall the window, so a field shows at most kShown characters of a longer
// text: its head, or its tail where typing goes on at the end (the in-cell
// field). An edit in the field replaces only the part it shows; the text
// around it is kept, so editing never cuts the text.
class TextFieldPart {
public:
    // As much as a cell of other programs holds: such a text is shown whole.
    static constexpr qsizetype kShown = 32767;
    enum class Side { Head, Tail };

    TextFieldPart() = default;
    // At most `most` characters shown (a field narrower than a text can
    // show less: the in-cell field shows what one line of its window can).
    TextFieldPart(const QString& whole, Side side, qsizetype most = kShown);
    // The whole text shown, for a field that stays quick with all of it.
    static TextFieldPart entire(const QString& whole);
    // At most `most` characters that hold position `at` (a caret), most of
    // them before it: what a one-line field scrolled to its caret shows.
    static TextFieldPart around(const QString& whole, qsizetype at, qsizetype most);
    // The characters from `from` to `to` (clamped to the text), widened
    // rather than splitting a character written as two UTF-16 units.
    static TextFieldPart span(const QString& whole, qsizetype from, qsizetype to);

    // What the field shows.
    QString shown() const { return m_whole.mid(m_start, m_length); }
    // Where the shown part starts in the whole text.
    qsizetype start() const { return m_start; }
    // How many characters the field shows.
    qsizetype length() const { return m_length; }
    // True when the field shows less than the whole text.
    bool partial() const { return m_length < m_whole.size(); }
    const QString& whole() const { return m_whole; }
    // The field's shown part was edited into `shown`: the whole text with
    // that part replaced, kept as the part shown from now on.
    const QString& edit(const QString& shown);

private:
    QString m_whole;
    qsizetype m_start = 0;
    qsizetype m_length = 0;
};
