#include "grid/CellPopupMenus.h"
#include "editor/EditorController.h"
#include "OffscreenApplication.h"
#include "editor/Preferences.h"

#include <QListView>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <benchmark/benchmark.h>

// The column filter's pop-up over 100,000 rows holding 10,000 distinct values
// in a mixed-case order: the column's values listed and sorted (one collation
// key per value), and the whole menu built over them.
namespace {

LumeraDocument column() {
    Sheet sheet(QStringLiteral("Sheet 1"), 100001, 1);
    sheet.cellPtr(0, 0)->setValue(QStringLiteral("Name"));
    for (int row = 1; row <= 100000; ++row) {
        const int n = (row * 7919) % 10000;
        sheet.cellPtr(row, 0)->setValue(
            (n % 2 ? QStringLiteral("Item %1") : QStringLiteral("item %1")).arg(n));
    }
    return LumeraDocument(QList<Sheet>{sheet});
}

struct Window {
    Window() : binding(column()), editor(binding, nullptr, &preferences, QLocale(QLocale::English)) {}
    QTemporaryDir dir;
    QSettings settings{dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat};
    Preferences preferences{&settings};
    DocumentBinding binding;
    EditorController editor;
};

void BM_FilterValuesListedAndSorted(benchmark::State& state) {
    Window w;
    qsizetype count = 0;
    for (auto _ : state)
        count = w.editor.filters().uniqueValuesInColumn(0).size();
    state.counters["values"] = double(count);
}
BENCHMARK(BM_FilterValuesListedAndSorted)->Unit(benchmark::kMillisecond);

void BM_FilterMenuBuilt(benchmark::State& state) {
    offscreenApplication();
    Window w;
    QWidget parent;
    qsizetype entries = 0;
    for (auto _ : state) {
        QMenu* menu = CellPopupMenus::filterMenu(w.editor, 0, &parent);
        const QListView* values = menu->findChild<QListView*>(QStringLiteral("filterValues"));
        entries = values ? values->model()->rowCount() : menu->actions().size();
        state.PauseTiming();
        delete menu;
        state.ResumeTiming();
    }
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_FilterMenuBuilt)->Unit(benchmark::kMillisecond);

// What the user waits for on a click of the filter button: the values listed,
// the pop-up built, shown and painted.
void BM_FilterPopUpOpened(benchmark::State& state) {
    QApplication& app = offscreenApplication();
    Window w;
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    app.processEvents();
    for (auto _ : state) {
        QMenu* menu = CellPopupMenus::filterMenu(w.editor, 0, &parent);
        menu->popup(QPoint(10, 10));
        menu->repaint();
        app.processEvents();
        state.PauseTiming();
        menu->close();
        delete menu;
        app.processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FilterPopUpOpened)->Unit(benchmark::kMillisecond);

} // namespace
