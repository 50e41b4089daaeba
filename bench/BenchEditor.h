#pragma once

#include "editor/DocumentBinding.h"
#include "editor/EditorController.h"
#include "editor/EditorUndo.h"
#include "editor/Preferences.h"
#include "model/LumeraDocument.h"

#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// Keeps the steps as a window's stack would, so benchmarks can take back the last one.
class KeptUndo : public EditorUndo {
public:
    void push(std::unique_ptr<UndoStep> step) override { steps.push_back(std::move(step)); }
    std::vector<std::unique_ptr<UndoStep>> steps;
};

// One editor core over `doc` as a window holds it, with preferences in a
// temporary store and every undo step kept.
struct BenchEditor {
    explicit BenchEditor(LumeraDocument doc)
        : settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat), binding(std::move(doc)),
          editor(binding, &undo, &preferences) {}
    QTemporaryDir dir;
    QSettings settings;
    Preferences preferences{&settings};
    DocumentBinding binding;
    KeptUndo undo;
    EditorController editor;
};
