/*
 * Stacks one flat button for each entry of a local table of paste modes. A click runs the editor's
 * paste special with that entry's mode and then clears the presented sheet in the dialog state,
 * whatever the paste did. Nothing is kept in the dialog itself, so each click depends only on its
 * captured mode and the editor.
 */
#include "dialogs/PasteSpecialDialog.h"

#include "editor/EditorController.h"
#include "themes/SuiteTheme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PasteSpecialDialog::PasteSpecialDialog(EditorController& editor, QWidget* parent)
    : DialogFrame(tr("Paste Special"), tr("Choose what to paste from the clipboard."), parent) {
    struct Card {
        const char* name;
        QString glyph;
        QString title;
        QString description;
        PasteSpecialMode mode;
    };
    const Card cards[] = {
        {"pasteValues", QStringLiteral("#"), tr("Values Only"), tr("Paste only cell values"), PasteSpecialMode::Values},
        {"pasteFormulas", QStringLiteral("ƒ"), tr("Formulas Only"), tr("Paste only formulas"),
         PasteSpecialMode::Formulas},
        {"pasteFormatting", QStringLiteral("¶"), tr("Formatting Only"), tr("Paste only formatting"),
         PasteSpecialMode::Formatting},
    };
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 14, 0, 18);
    column->setSpacing(6);
    // The colour goes into the labels' HTML as text, so it stays as resolved when the dialog was
    // built.
    const QString secondary = SuiteTheme::textSecondary().resolve(this).name();
    for (const Card& card : cards) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::fromLatin1(card.name));
        button->setFlat(true);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // trigger a paste.
        button->setAutoDefault(false);
        button->setCursor(Qt::PointingHandCursor);
        // A push button draws no rich text, so a child label carries it. The single arg() call
        // fills all four places in one pass, so a percent sign in a translated text is not
        // substituted again.
        auto* label = new QLabel(QStringLiteral("<b>%1</b>&nbsp;&nbsp;%2<br><span style='font-size:10pt; color:%3'>%4</span>")
                                     .arg(card.glyph.toHtmlEscaped(), card.title.toHtmlEscaped(), secondary,
                                          card.description.toHtmlEscaped()),
                                 button);
        // The label covers the button; without this it could keep clicks and hovering from
        // reaching it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* inside = new QVBoxLayout(button);
        inside->setContentsMargins(12, 8, 12, 8);
        inside->addWidget(label);
        // The button's own size hint ignores the label inside. The 16 is the layout's 8 above and
        // 8 below: a label 34 high gives a button of at least 50.
        button->setMinimumHeight(label->sizeHint().height() + 16);
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border-radius: 6px; "
                                             "background: palette(alternate-base); }"
                                             "QPushButton:hover { background: palette(midlight); }"));
        // Copied for the slot, because `card` refers to a local array that is gone by the time of
        // a click.
        const PasteSpecialMode mode = card.mode;
        connect(button, &QPushButton::clicked, this, [&editor, mode] {
            editor.pasteSpecial().pasteSpecial(mode);
            auto action = editor.state().action();
            editor.state().dialogs.presentedSheet = std::nullopt;
        });
        column->addWidget(button);
    }
    addSection(column);
}
