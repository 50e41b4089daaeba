#pragma once

#include "model/Cell.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Cells holding the texts a reader meets, each text the shared one
// (Cell::setText). A short text met lately takes the cell kept for it rather
// than a lookup among the shared texts, which every thread reading a file
// waits its turn for: a column of repeated labels costs a hash of its bytes
// a cell. A slot per hash of the bytes, the latest text wins.
class TextCells {
public:
    // A cell whose content is the text of `utf8` (well-formed, not empty).
    const Cell& cell(std::string_view utf8) {
        if (utf8.size() > kLongest) {
            m_long = Cell();
            m_long.setText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
            return m_long;
        }
        if (m_slots.empty())
            m_slots.resize(kSlots);
        Slot& slot = m_slots[std::hash<std::string_view>{}(utf8) % m_slots.size()];
        if (slot.cell.kind() != CellKind::Text || slot.bytes != utf8) {
            slot.bytes.assign(utf8);
            slot.cell = Cell();
            slot.cell.setText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        }
        return slot.cell;
    }

private:
    static constexpr size_t kLongest = 32;
    static constexpr size_t kSlots = 4096;
    struct Slot {
        std::string bytes;
        Cell cell;
    };
    std::vector<Slot> m_slots; // made on the first text
    Cell m_long;
};
