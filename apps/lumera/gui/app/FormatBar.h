#pragma once

#include "editor/PresentedSheet.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ColorGridPopup;
class EditorController;
class LumeraEditorActions;
class QAction;
class QMenu;
class QScrollArea;
class QToolButton;
class SystemFontPicker;
class TbIconButton;

// The formatting toolbar above the formula bar, built once per window and
// updated in place from the editor state: a scrolling row of 21 controls
// (undo and redo, font family and size, bold, italic, underline menu, number
// format and borders menus, fill and text colour popovers, conditional
// formatting, alignment, insert and data menus, PDF export) and, never
// scrolling, the find button. Controls call the window's editor actions (read
// when used), write the editor state, or trigger the window's Undo and Redo.
// Entries that open a dialog are disabled while the window has no content
// for that dialog. What does not show with the window (the colour popovers,
// the menus' symbols) is made when first opened.
class FormatBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumRowHeight = 44;
    // The font size menu, in points.
    static const QList<int>& fontSizes();
    // The size the font size face shows: none "12", 10.5 "10", a size with
    // no integer value "—".
    static QString fontSizeText(std::optional<double> size);

    explicit FormatBar(EditorController* editor, QWidget* parent = nullptr);

    // The window's Edit > Undo and Redo, which the two buttons trigger.
    void setEditActions(QAction* undo, QAction* redo);
    // Says whether the window can show a dialog; none: no dialog can show.
    void setDialogAvailable(std::function<bool(PresentedSheet)> available);

    // Brings every control to the editor's state.
    void refresh();

    // The scrolling controls in order (dividers included), and the rest.
    const QList<QWidget*>& controls() const { return m_controls; }
    TbIconButton* findButton() const { return m_find; }
    QToolButton* fontSizeButton() const { return m_fontSize; }
    SystemFontPicker* fontPicker() const { return m_fontPicker; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The colour popovers, made on the first call.
    ColorGridPopup* fillPopup() { return colorPopup(true); }
    ColorGridPopup* textPopup() { return colorPopup(false); }
    QToolButton* fillButton() const { return m_fillButton; }
    QToolButton* textColorButton() const { return m_textButton; }
    // A menu button by its tooltip ("Number Format", "Borders", "Alignment &
    // Layout", "Insert", "Data", "Underline & Strikethrough").
    QToolButton* menuButton(const QString& name) const { return m_menus.value(name); }
    // The icon the Alignment & Layout button shows now.
    QString alignmentIcon() const { return m_alignmentIcon; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry;
    QToolButton* addMenu(const QString& name, const QString& icon, const QList<Entry>& entries);
    QMenu* buildMenu(const QList<Entry>& entries, QWidget* parent);
    QToolButton* addColorButton(const QString& name, const QString& icon, const QColor& bar);
    ColorGridPopup* colorPopup(bool fill);
    TbIconButton* addIconButton(const QString& icon, const QString& help, std::function<void()> run);
    void addDivider();
    void openDialog(PresentedSheet sheet);
    LumeraEditorActions& actions() const;

    QPointer<EditorController> m_editor;
    QPointer<QAction> m_undo;
    QPointer<QAction> m_redo;
    std::function<bool(PresentedSheet)> m_dialogAvailable;
    QScrollArea* m_scroll;
    QWidget* m_row;
    QList<QWidget*> m_controls;
    QHash<QString, QToolButton*> m_menus;
    TbIconButton* m_bold = nullptr;
    TbIconButton* m_italic = nullptr;
    TbIconButton* m_find = nullptr;
    QToolButton* m_fontSize = nullptr;
    SystemFontPicker* m_fontPicker = nullptr;
    QToolButton* m_fillButton = nullptr;
    QToolButton* m_textButton = nullptr;
    ColorGridPopup* m_fillPopup = nullptr;
    ColorGridPopup* m_textPopup = nullptr;
    QAction* m_autoFilter = nullptr;
    QAction* m_freezePanes = nullptr;
    // Controls that open a dialog, with the dialog each opens.
    QList<QPair<QPointer<QObject>, PresentedSheet>> m_dialogControls;
    QString m_alignmentIcon;
    std::optional<bool> m_underlineTinted;
};
