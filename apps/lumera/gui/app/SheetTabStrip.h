#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class EditorController;
class QLineEdit;
class QMenu;
class QToolButton;
class QVariantAnimation;

// The strip of sheet tabs below the grid, 28 high: one tab per visible sheet
// in list order, then the add button. A click activates a sheet, a double
// click renames it in place, a right-click offers its menu, and a drag inside
// the strip reorders it live. Tabs that do not fit scroll (wheel or the arrow
// buttons, shown only then); the active tab is kept in view. It keeps no
// workbook state: it reads the document and the editor state and calls the
// editor's sheet tab operations.
class SheetTabStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 28;
    static constexpr int maxNameWidth = 200;
    static constexpr int slideMilliseconds = 200;

    explicit SheetTabStrip(EditorController* editor, QWidget* parent = nullptr);

    // The tabs as laid out now (strip coordinates, scrolled), by sheet id.
    struct Tab {
        QUuid id;
        QString name;
        QString shownName; // elided past maxNameWidth
        QRectF rect;
    };
    const QList<Tab>& tabs() const { return m_tabs; }
    std::optional<QRectF> tabRect(const QUuid& id) const;
    // The tab under a point of the strip, none beside the tabs.
    std::optional<QUuid> tabAt(const QPointF& pos) const;

    QToolButton* addButton() const { return m_add; }
    QToolButton* scrollLeftButton() const { return m_left; }
    QToolButton* scrollRightButton() const { return m_right; }
    QLineEdit* renameField() const { return m_rename; }
    // The menu of a right-click on a tab, or beside the tabs (none).
    QMenu* buildMenu(const std::optional<QUuid>& tab);
    // Deletes the sheet, first asking ("deleteSheetQuestion") when formulas
    // of other sheets read it.
    void deleteSheet(const QUuid& id);
    // The tooltip of a tab: its full name when elided, then the hint.
    QString tabToolTip(const QUuid& id) const;
    int scrollOffset() const { return m_scroll; }
    // Where the caret of the formula being edited stands (the in-cell field
    // or the formula bar, whichever has the keyboard): a tab clicked there
    // may point at its sheet.
    void setCaretHook(std::function<std::optional<qsizetype>()> hook) { m_caretHook = std::move(hook); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A rename ended while its field had the keyboard focus.
    void renameEnded();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void relayout();
    void placeRenameField();
    void scrollBy(int delta);
    void ensureActiveVisible();
    void slideFromCurrentPlaces();
    QRect viewport() const;
    QUuid activeId() const;
    bool isActive(const QUuid& id) const;

    QPointer<EditorController> m_editor;
    QToolButton* m_add;
    QToolButton* m_left;
    QToolButton* m_right;
    QLineEdit* m_rename;
    QVariantAnimation* m_slide;
    QList<Tab> m_tabs;
    int m_contentWidth = 0; // of all tabs
    int m_scroll = 0;
    // Where tabs were drawn when the last slide began, by id (unscrolled x).
    QHash<QUuid, qreal> m_slideFrom;
    // A press on a tab, and the drag it may start.
    std::optional<QUuid> m_pressed;
    QPointF m_pressPos;
    bool m_dragging = false;
    qreal m_dragX = 0;     // pointer x while dragging
    qreal m_grabOffset = 0; // pointer x minus the dragged tab's left edge
    qreal m_lastX = 0;
    std::function<std::optional<qsizetype>()> m_caretHook;
};
