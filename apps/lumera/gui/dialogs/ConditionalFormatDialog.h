#pragma once

#include "dialogs/DialogFrame.h"
#include "model/SheetRecords.h"

#include <QList>

class EditorController;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// One conditional-format rule for the selection: its kind and values, the
// format with a preview (or the colours of a scale or a data bar), and the
// active sheet's rules with Remove and Clear All. The fields edit the
// editor's conditional-format state live; Apply is enabled only while a rule
// would be stored, the reason shown under the rule otherwise.
class ConditionalFormatDialog : public DialogFrame {
    Q_OBJECT
public:
    ConditionalFormatDialog(EditorController& editor, QWidget* parent = nullptr);

protected:
    // The keyboard starts in the rule's first field.
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshRules();
    QWidget* buildFormatSection();
    QWidget* buildPreviewSection();
    QWidget* buildScaleSection(bool threeColors);
    QWidget* buildDataBarSection();
    QWidget* buildRulesSection();

    EditorController& m_editor;
    QComboBox* m_kind;
    QLineEdit* m_value;
    QWidget* m_betweenRow;
    QLineEdit* m_low;
    QLineEdit* m_high;
    QLabel* m_blocker;
    QWidget* m_format;
    QWidget* m_preview;
    QLabel* m_sample;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QWidget* m_scale2;
    QWidget* m_scale3;
    QWidget* m_dataBar;
    QWidget* m_rules;
    QScrollArea* m_ruleScroll;
    QVBoxLayout* m_ruleRows;
    QList<ConditionalFormatRule> m_shownRules;
    // What the dialog's height was last fitted to: the kind and the rules listed.
    QString m_sizedFor;
    qsizetype m_sizedRules = -1;
};
