#pragma once

#include <QString>
#include <QStringList>

// The lines a macro printed, kept up to a cap: past 100,000 lines (or 20
// million characters) the oldest lines go and are counted, so an endless
// printer costs bounded memory and the panel can say what it dropped. A line
// longer than 10,000 characters is cut there with a note: nobody reads more
// of one line, and a view would have to lay it all out.
class OutputLines {
public:
    static constexpr int kMaxLines = 100'000;
    static constexpr qsizetype kMaxCharacters = 20'000'000;
    static constexpr qsizetype kMaxLineLength = 10'000;

    void append(const QString& line);
    // Appends every line of `more`, and counts the lines it had dropped.
    void append(const OutputLines& more);
    void clear() { *this = OutputLines(); }

    const QStringList& lines() const { return m_lines; }
    // Lines dropped from the front since the last clear().
    qint64 dropped() const { return m_dropped; }
    // True when nothing was ever appended since the last clear().
    bool isEmpty() const { return m_lines.isEmpty() && m_dropped == 0; }

    bool operator==(const OutputLines&) const = default;

private:
    void trim();

    QStringList m_lines;
    qint64 m_dropped = 0;
    qsizetype m_characters = 0;
};
