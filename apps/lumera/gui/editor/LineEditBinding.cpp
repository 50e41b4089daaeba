/*
 * Ties a line edit and an observable string together in both directions, through a text part that
 * both handlers share and that must therefore outlive this call.
 */
#include "editor/LineEditBinding.h"

#include "editor/EditorState.h"
#include "editor/TextFieldPart.h"

#include <QLineEdit>
#include <limits>
#include <memory>

void bindLineEdit(QLineEdit* edit, Observable<QString>& target, EditorState& state) {
    auto part = std::make_shared<TextFieldPart>();
    // The part bounds what is shown; typing may lengthen it.
    edit->setMaxLength(std::numeric_limits<int>::max());
    const auto show = [edit, part, &target] {
        // When typing has already brought part, field and target into line, this skips setText(),
        // which would move the cursor to the end.
        if (part->whole() == target() && edit->text() == part->shown())
            return;
        *part = TextFieldPart(target(), TextFieldPart::Side::Head);
        edit->setText(part->shown());
    };
    show();
    QObject::connect(edit, &QLineEdit::textEdited, edit, [part, &target, &state](const QString& typed) {
        auto action = state.action();
        target = part->edit(typed);
    });
    target.onChange(edit, show);
}
