#pragma once

#include "editor/CellAddress.h"

#include <QString>
#include <memory>
#include <optional>

struct EditorContext;

// The column width and row height dialogs: the field of points with its − and
// + steps, OK and Auto-fit for the column or row in the dialog state. Sizes
// are accepted from the floor up to what a file can store; OK and Auto-fit
// write the editor's size and the sheet's as one undo step.
class SizeDialogCommands {
public:
    enum class Axis { Column, Row };

    struct Limits {
        double floor;   // OK accepts from here; − acts only above it
        double ceiling; // the largest size a file stores; + stops here
        double step;
        double autoFit; // the size Auto-fit stores, also the size drawn without an entry
    };
    explicit SizeDialogCommands(const std::shared_ptr<EditorContext>& context);

    Limits limits(Axis axis) const;
    // The field read as a size: a plain decimal number from 0 to the ceiling.
    std::optional<double> readSize(const QString& text, Axis axis) const;

    // The field's text and the size the dialog edits in the editor's state.
    QString fieldText(Axis axis) const;
    void setFieldText(Axis axis, const QString& text);
    // "100 pt": the whole points of the size drawn.
    QString placeholder(Axis axis) const;

    void stepDown(Axis axis);
    void stepUp(Axis axis);
    // Stores the field's size when it is accepted (an empty field keeps the
    // size); else says why not: a size that is no number or outside the
    // limits, or a protected sheet. Empty when nothing was refused.
    QString confirm(Axis axis);
    // Stores the auto-fit size; why not on a protected sheet.
    QString autoFit(Axis axis);

private:
    std::optional<double> storedSize(Axis axis) const;
    // Why the sheet's protection refuses resizing the dialog's line; empty when allowed.
    QString protectionRefusal(Axis axis) const;
    void store(Axis axis, double points);

    std::shared_ptr<EditorContext> m_context;
};
