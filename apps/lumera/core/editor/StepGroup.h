#pragma once

#include "editor/UndoStep.h"

#include <QString>
#include <memory>
#include <vector>

// Several steps (on one sheet or several) taken back and done again as one.
class StepGroup final : public UndoStep {
public:
    StepGroup(QString name, std::vector<std::unique_ptr<UndoStep>> steps)
        : m_name(std::move(name)), m_steps(std::move(steps)) {}
    QString actionName() const override { return m_name; }
    // The first sheet a step of the group changes.
    QUuid shownSheet() const override {
        for (const auto& step : m_steps)
            if (const QUuid id = step->shownSheet(); !id.isNull())
                return id;
        return {};
    }
    void undo() override {
        for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it)
            (*it)->undo();
    }
    void redo() override {
        for (auto& step : m_steps)
            step->redo();
    }

private:
    QString m_name;
    std::vector<std::unique_ptr<UndoStep>> m_steps;
};
