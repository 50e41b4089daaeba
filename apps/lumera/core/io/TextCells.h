#pragma once

#include "model/Cell.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Cells holding the texts a reader meets. A text met lately takes the cell
// kept for it rather than a new text: with shared texts (Cell::setText) that
// spares a lookup among them, which every thread reading a file waits its
// turn for; with texts of their own (Cell::setOwnText) a column of repeated
// labels, short or long, still holds one text. A slot per hash of the bytes,
// the latest text wins. made() tells whether the last cell asked for holds a
// text made for it, which is what a reader charges to its budget: a text
// repeated is held, and charged, once.
class TextCells {
public:
    enum class Holding { Shared, Own };
    explicit TextCells(Holding holding = Holding::Shared) : m_holding(holding) {}

    // A cell whose content is the text of `utf8` (well-formed, not empty).
    const Cell& cell(std::string_view utf8) {
        return cellFor(utf8, [&] { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); });
    }
    // The same, for a text already decoded from `utf8`.
    const Cell& cell(std::string_view utf8, const QString& text) {
        return cellFor(utf8, [&] { return text; });
    }
    // The same, `utf8` decoded by `decode` only when no cell is kept for it.
    const Cell& cell(std::string_view utf8, QString (*decode)(std::string_view)) {
        return cellFor(utf8, [&] { return decode(utf8); });
    }

    // Whether the last cell() made its text rather than reusing one kept.
    bool made() const { return m_made; }

    // Counts made() anew, as a new object would, while the cells kept still
    // serve: a text counts as made the first time it is asked for after this.
    // A reader handing its texts from one piece of a file to the next
    // charges each piece as if read alone, whichever pieces a thread read.
    void countAnew() { ++m_generation; }

private:
    template <typename Decode> const Cell& cellFor(std::string_view utf8, Decode decode) {
        const size_t hash = std::hash<std::string_view>{}(utf8);
        if (utf8.size() > kLongest) {
            // Long texts keep no bytes of their own: one decoded is compared
            // with the text its slot holds.
            if (m_longSlots.empty())
                m_longSlots.resize(kSlots);
            LongSlot& slot = m_longSlots[hash % m_longSlots.size()];
            const QString text = decode();
            const bool kept = slot.hash == hash && slot.bytes == utf8.size() &&
                              slot.cell.kind() == CellKind::Text && slot.cell.text() == text;
            m_made = !kept || slot.generation != m_generation;
            slot.generation = m_generation;
            if (!kept) {
                slot.hash = hash;
                slot.bytes = utf8.size();
                fill(slot.cell, text);
            }
            return slot.cell;
        }
        if (m_slots.empty())
            m_slots.resize(kSlots);
        Slot& slot = m_slots[hash % m_slots.size()];
        const bool kept = slot.cell.kind() == CellKind::Text && slot.bytes == utf8;
        m_made = !kept || slot.generation != m_generation;
        slot.generation = m_generation;
        if (!kept) {
            slot.bytes.assign(utf8);
            fill(slot.cell, decode());
        }
        return slot.cell;
    }
    void fill(Cell& cell, const QString& text) const {
        cell = Cell();
        if (m_holding == Holding::Own)
            cell.setOwnText(text);
        else
            cell.setText(text);
    }

    static constexpr size_t kLongest = 32;
    static constexpr size_t kSlots = 4096;
    struct Slot {
        std::string bytes;
        Cell cell;
        quint32 generation = 0; // of the count the text was last asked for in
    };
    struct LongSlot {
        size_t hash = 0;
        size_t bytes = 0;
        Cell cell;
        quint32 generation = 0;
    };
    Holding m_holding;
    quint32 m_generation = 0;
    std::vector<Slot> m_slots;         // made on the first short text
    std::vector<LongSlot> m_longSlots; // made on the first long text
    bool m_made = false;
};
