/*
 * Appends lines to a bounded buffer, keeping the character total in step and trimming the oldest
 * lines after each append.
 */
#include "tools/OutputLines.h"

void OutputLines::append(const QString& line) {
    if (line.size() <= kMaxLineLength) {
        m_lines.append(line);
    } else {
        QString cut = line.left(kMaxLineLength);
        cut += QStringLiteral(" … (%1 more characters)").arg(line.size() - kMaxLineLength);
        m_lines.append(cut);
    }
    // Counts the stored text, note included, because trim() subtracts stored sizes.
    m_characters += m_lines.constLast().size();
    trim();
}

void OutputLines::append(const OutputLines& more) {
    m_dropped += more.m_dropped;
    m_lines.reserve(m_lines.size() + more.m_lines.size());
    for (const QString& line : more.m_lines) {
        m_lines.append(line);
        m_characters += line.size();
    }
    trim();
}

void OutputLines::trim() {
    qsizetype drop = 0;
    qsizetype characters = m_characters;
    // Counts first and removes once below; the newest line stays even over the character cap.
    // 100,003 short lines give a drop of 3.
    while (m_lines.size() - drop > kMaxLines || (characters > kMaxCharacters && drop < m_lines.size() - 1)) {
        characters -= m_lines.at(drop).size();
        ++drop;
    }
    if (drop == 0)
        return;
    m_lines.remove(0, drop);
    m_characters = characters;
    m_dropped += drop;
}
