#pragma once

#include "model/Cell.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Cells holding the texts a reader meets. A short text met lately takes the
// cell kept for it rather than a new text: with shared texts (Cell::setText)
// that spares a lookup among them, which every thread reading a file waits its
// turn for; with texts of their own (Cell::setOwnText) a column of repeated
// labels still holds one text. A slot per hash of the bytes, the latest text wins.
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

private:
    template <typename Decode> const Cell& cellFor(std::string_view utf8, Decode decode) {
        if (utf8.size() > kLongest) {
            fill(m_long, decode());
            return m_long;
        }
        if (m_slots.empty())
            m_slots.resize(kSlots);
        Slot& slot = m_slots[std::hash<std::string_view>{}(utf8) % m_slots.size()];
        if (slot.cell.kind() != CellKind::Text || slot.bytes != utf8) {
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
    };
    Holding m_holding;
    std::vector<Slot> m_slots; // made on the first text
    Cell m_long;
};
