#pragma once

#include "io/TextCache.h"
#include "io/TextCells.h"
#include "io/xlsx/XlsxXml.h"
#include "model/Cell.h"

#include <memory>
#include <mutex>
#include <vector>

// The texts a reader has met, kept to be shared by the cells after them.
// Reading a sheet in pieces, each thread hands its memory from one piece to
// its next (XlsxTextMemories), so that a piece does not start without it.
struct XlsxTextMemory {
    // Short texts decoded lately (a number's written form, a formula's text).
    TextCache texts{&XlsxXml::text};
    // Shared strings repeat: a cell kept for each recent one is copied,
    // sharing its text without looking it up again.
    struct KeptString {
        qint64 index = -1;
        Cell cell;
    };
    std::vector<KeptString> keptStrings = std::vector<KeptString>(2048);
    // Inline strings are mostly each cell's own (a sheet of distinct labels):
    // each becomes a text of its own rather than an entry among the shared
    // texts; a short one seen recently shares the cell kept for it.
    TextCells inlineCells{TextCells::Holding::Own};
    // Texts of formulas' cached values ("str") and values that read as no
    // number repeat: they share one text each.
    TextCells valueTexts;
};

// The memories of the threads reading pieces of one sheet, lent one piece at a time.
class XlsxTextMemories {
public:
    std::unique_ptr<XlsxTextMemory> take() {
        std::lock_guard lock(m_mutex);
        if (m_free.empty())
            return std::make_unique<XlsxTextMemory>();
        std::unique_ptr<XlsxTextMemory> memory = std::move(m_free.back());
        m_free.pop_back();
        return memory;
    }
    void giveBack(std::unique_ptr<XlsxTextMemory> memory) {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(memory));
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<XlsxTextMemory>> m_free;
};
