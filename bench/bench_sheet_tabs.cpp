#include "BenchMemory.h"
#include "editor/EditorController.h"
#include "editor/EditorUndo.h"
#include "app/FormatBar.h"
#include "OffscreenApplication.h"
#include "editor/Preferences.h"
#include "app/SheetTabStrip.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

// The sheet tabs and the format bar: the toolbar brought up to date after a
// selection change, deleting a sheet that every formula of nine others names
// (with what its undo step keeps), and one step of dragging a tab among 300.
namespace {

struct Window {
    explicit Window(LumeraDocument doc)
        : settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat), binding(std::move(doc)),
          editor(binding, nullptr, &preferences, QLocale::c()) {}
    QTemporaryDir dir;
    QSettings settings;
    Preferences preferences{&settings};
    DocumentBinding binding;
    EditorController editor;
};

void BM_FormatBarSelectionChange(benchmark::State& state) {
    offscreenApplication();
    Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet 1"), 100, 26);
    CellFormat bold;
    bold.isBold = true;
    sheet.cellPtr(1, 1)->setFormat(bold);
    Window w(LumeraDocument({sheet}));
    FormatBar bar(&w.editor);
    bar.resize(1200, FormatBar::minimumRowHeight);
    bar.show();
    const qsizetype widgets = bar.findChildren<QWidget*>().size();
    int i = 0;
    for (auto _ : state) {
        auto action = w.editor.state().action();
        w.editor.state().selection.selectedCell = CellAddress{++i % 2, i % 2};
    }
    state.counters["widgets_made"] = double(bar.findChildren<QWidget*>().size() - widgets);
}
BENCHMARK(BM_FormatBarSelectionChange)->Unit(benchmark::kMicrosecond);

// Ten sheets of 500 x 26; every cell of the nine others reads the first.
LumeraDocument namedByAll() {
    QList<Sheet> sheets;
    sheets.append(LumeraDocument::newSheet(QStringLiteral("Target"), 500, 26));
    for (int s = 1; s < 10; ++s) {
        Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Sheet %1").arg(s + 1), 500, 26);
        for (int r = 0; r < 500; ++r)
            for (int c = 0; c < 26; ++c)
                sheet.cellPtr(r, c)->setFormula(QStringLiteral("=Target!%1+1").arg(LumeraDocument::cellLabel(c, r)));
        sheets.append(sheet);
    }
    return LumeraDocument(sheets);
}

class ListUndo : public EditorUndo {
public:
    void push(std::unique_ptr<UndoStep> step) override { steps.push_back(std::move(step)); }
    std::vector<std::unique_ptr<UndoStep>> steps;
};

void BM_DeleteSheetNamedByEveryFormula(benchmark::State& state) {
    const LumeraDocument source = namedByAll();
    double undoMB = 0;
    double copyMB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto binding = std::make_unique<DocumentBinding>(source);
        ListUndo undo;
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("p.ini")), QSettings::IniFormat);
        Preferences preferences(&settings);
        auto editor = std::make_unique<EditorController>(*binding, &undo, &preferences, QLocale::c());
        const QUuid target = binding->document().sheets[0].id;
        const double before = BenchMemory::residentMB();
        state.ResumeTiming();
        editor->sheetTabs().deleteSheet(target);
        state.PauseTiming();
        // What the deletion added: the rewritten rows in the document while
        // the undo step keeps the originals (shared, not copied, elsewhere).
        undoMB = BenchMemory::residentMB() - before;
        // A full copy for comparison: every sheet's cells detached.
        const double copyBefore = BenchMemory::residentMB();
        {
            LumeraDocument copy = source;
            for (Sheet& sheet : copy.sheets)
                for (int r = 0; r < sheet.rowCount(); ++r)
                    sheet.writableRow(r, sheet.columnCount());
            copyMB = BenchMemory::residentMB() - copyBefore;
        }
        editor.reset();
        binding.reset();
        state.ResumeTiming();
    }
    state.counters["delete_added_MB"] = undoMB;
    state.counters["full_copy_MB"] = copyMB;
}
BENCHMARK(BM_DeleteSheetNamedByEveryFormula)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TabDragStepAmong300(benchmark::State& state) {
    offscreenApplication();
    QList<Sheet> sheets;
    for (int i = 1; i <= 300; ++i)
        sheets.append(LumeraDocument::newSheet(QStringLiteral("Sheet %1").arg(i), 10, 5));
    Window w{LumeraDocument(sheets)};
    SheetTabStrip strip(&w.editor);
    strip.resize(1200, SheetTabStrip::stripHeight);
    strip.show();
    SheetTabsController& tabs = w.editor.sheetTabs();
    const QUuid dragged = w.binding.document().sheets[0].id;
    tabs.beginDrag(dragged);
    QImage image(strip.size(), QImage::Format_ARGB32_Premultiplied);
    int direction = 1;
    for (auto _ : state) {
        // To the neighbour in the direction of travel, turning at the ends.
        const QList<Sheet>& list = w.binding.document().sheets;
        int i = 0;
        while (list[i].id != dragged)
            ++i;
        if (i + direction < 0 || i + direction >= list.size())
            direction = -direction;
        tabs.dragEnter(list[i + direction].id);
        strip.render(&image);
    }
    tabs.endDrag();
}
BENCHMARK(BM_TabDragStepAmong300)->Unit(benchmark::kMicrosecond);

} // namespace
