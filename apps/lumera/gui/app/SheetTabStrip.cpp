/*
 * Draws the workbook's sheet tabs itself and turns clicks, drags and menu choices into calls on
 * the editor's sheet tabs controller. The strip does not edit the sheets directly: the controller
 * acts, the document or the editor's state reports a change, and refresh() rebuilds m_tabs from
 * the document. That list, its rectangles already shifted by m_scroll, is what painting, hit
 * testing, tooltips and the rename field read, so relayout() must follow a change of sheets, width
 * or scroll offset. Hidden sheets have no entry in it.
 */
#include "app/SheetTabStrip.h"

#include "dialogs/WindowQuestion.h"
#include "editor/EditorController.h"
#include "grid/CellTextMeasure.h"
#include "themes/HexStringColor.h"
#include "uicomponents/IconSet.h"
#include "uicomponents/KitPrimitives.h"
#include "themes/SuiteTheme.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QVariantAnimation>

namespace {

// The widest a sheet name shows in a tooltip or a menu.
constexpr int kLongestTip = 600;
// Sizes in pixels. kTabPadding counts on each side of the text, so a name 40 wide makes a tab 72
// wide.
constexpr int kMargin = 8;
constexpr int kTabPadding = 16;
constexpr int kAddSize = 28;
constexpr int kArrowWidth = 20;
constexpr int kScrollStep = 120;
constexpr int kColorBar = 3;
constexpr int kRenameWidth = 100;

// The active tab's heavier weight can make its text wider, so a change of active sheet needs a new
// layout and not just a repaint.
QFont tabFont(bool active) {
    QFont font = QApplication::font();
    font.setPixelSize(12);
    font.setWeight(active ? QFont::Medium : QFont::Normal);
    return font;
}

QIcon swatch(const QColor& color) {
    QPixmap pixmap(12, 12);
    pixmap.fill(color);
    return QIcon(pixmap);
}

} // namespace

SheetTabStrip::SheetTabStrip(EditorController* editor, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_add(new QToolButton(this)), m_left(new QToolButton(this)),
      m_right(new QToolButton(this)), m_rename(new QLineEdit(this)), m_slide(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("sheetTabStrip"));
    setFixedHeight(stripHeight);
    setMouseTracking(false);
    // Promises Qt that paintEvent() covers the whole widget, which it does by filling rect()
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_add->setObjectName(QStringLiteral("addSheetButton"));
    m_add->setAutoRaise(true);
    m_add->setFocusPolicy(Qt::NoFocus);
    m_add->setIcon(IconSet::icon(QStringLiteral("plus")));
    m_add->setIconSize(QSize(12, 12));
    m_add->setFixedSize(kAddSize, kAddSize);
    m_add->setToolTip(tr("Add Sheet"));
    m_add->setAccessibleName(tr("Add Sheet"));
    connect(m_add, &QToolButton::clicked, this, [this] {
        if (m_editor)
            m_editor->sheetTabs().addNewSheet();
    });
    // Both arrows start hidden, which viewport() reads as tabs that fit. Holding one repeats the
    // click, 120 pixels at a time; `direction` is -1 for left and 1 for right.
    const auto arrow = [this](QToolButton* button, const char* name, Qt::ArrowType type, int direction) {
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(type);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(kArrowWidth, stripHeight - 2);
        button->setAutoRepeat(true);
        button->hide();
        connect(button, &QToolButton::clicked, this, [this, direction] { scrollBy(direction * kScrollStep); });
    };
    arrow(m_left, "scrollTabsLeft", Qt::LeftArrow, -1);
    arrow(m_right, "scrollTabsRight", Qt::RightArrow, 1);
    m_left->setToolTip(tr("Scroll Tabs Left"));
    m_right->setToolTip(tr("Scroll Tabs Right"));

    m_rename->setObjectName(QStringLiteral("renameSheetField"));
    m_rename->setPlaceholderText(tr("Sheet name"));
    m_rename->setFont(tabFont(false));
    m_rename->hide();
    m_rename->installEventFilter(this);
    // textEdited is emitted for typing but not for setText(), so filling the field in
    // placeRenameField() does not write to the state.
    connect(m_rename, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_editor)
            return;
        // Named, so that the object lives until the assignment below is done.
        auto action = m_editor->state().action();
        m_editor->state().tabs.renameText = text;
    });
    connect(m_rename, &QLineEdit::returnPressed, this, [this] {
        if (m_editor)
            m_editor->sheetTabs().commitRenaming();
    });

    m_slide->setDuration(slideMilliseconds);
    // One progress from 0 to 1 serves all tabs; refresh() and paintEvent() turn it into positions.
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { update(); });

    if (m_editor) {
        EditorState& s = m_editor->state();
        connect(&m_editor->binding(), &DocumentBinding::changed, this, [this] { refresh(); });
        // refresh() lays the tabs out first, so that ensureActiveVisible() measures the new active
        // tab where it now is.
        s.selection.activeSheetIndex.onChange(this, [this] {
            refresh();
            ensureActiveVisible();
        });
        s.tabs.renamingSheetIndex.onChange(this, [this] { refresh(); });
        s.tabs.draggedSheetIndex.onChange(this, [this] { refresh(); });
    }
    refresh();
}

// Leaves out the arrows: at exactly this width the tabs fit, so relayout() does not show them.
QSize SheetTabStrip::sizeHint() const {
    return QSize(kMargin * 2 + m_contentWidth + kAddSize, stripHeight);
}

QSize SheetTabStrip::minimumSizeHint() const {
    return QSize(kMargin * 2 + kArrowWidth * 2 + kAddSize, stripHeight);
}

// The index points into the document's full list, hidden sheets included. Out of range, or without
// an editor, the result is a null id.
QUuid SheetTabStrip::activeId() const {
    if (!m_editor)
        return {};
    const QList<Sheet>& sheets = m_editor->document().sheets;
    const int i = m_editor->state().selection.activeSheetIndex();
    return i >= 0 && i < sheets.size() ? sheets[i].id : QUuid();
}

bool SheetTabStrip::isActive(const QUuid& id) const {
    return id == activeId();
}

// The part of the strip where tabs show. It asks isHidden() because isVisible() is false for all
// children until the window itself is shown. In a strip 400 wide it runs from 8 to 364 without
// arrows and from 28 to 344 with them.
QRect SheetTabStrip::viewport() const {
    const bool overflow = !m_left->isHidden();
    const int left = kMargin + (overflow ? kArrowWidth : 0);
    const int right = width() - kMargin - kAddSize - (overflow ? kArrowWidth : 0);
    return QRect(left, 0, std::max(0, right - left), stripHeight);
}

void SheetTabStrip::refresh() {
    // Where each tab is drawn now, so a change of order slides from there.
    QHash<QUuid, qreal> drawnAt;
    QList<QUuid> oldOrder;
    const qreal progress = m_slide->state() == QAbstractAnimation::Running ? m_slide->currentValue().toReal() : 1.0;
    for (const Tab& tab : std::as_const(m_tabs)) {
        // Positions are recorded with the scroll offset added back, so scrolling during a slide
        // shifts both ends alike. A tab halfway from 68 to 8 is recorded at 38, so a second
        // reorder starts where the tab is seen and does not jump.
        const qreal target = tab.rect.left() + m_scroll;
        const qreal from = m_slideFrom.value(tab.id, target);
        drawnAt.insert(tab.id, from + (target - from) * progress);
        oldOrder.append(tab.id);
    }
    // Must come after the loop above, because it replaces the rectangles being recorded.
    relayout();
    QList<QUuid> newOrder;
    for (const Tab& tab : std::as_const(m_tabs))
        newOrder.append(tab.id);
    // Only a pure change of order starts a slide: the same ids in another sequence. An added,
    // removed or hidden sheet makes the sets differ.
    if (oldOrder != newOrder && !oldOrder.isEmpty() && QSet<QUuid>(oldOrder.begin(), oldOrder.end()) ==
                                                           QSet<QUuid>(newOrder.begin(), newOrder.end())) {
        m_slideFrom = drawnAt;
        m_slide->stop();
        m_slide->start();
    }
    placeRenameField();
    update();
}

// Rebuilds m_tabs, then settles overflow, scroll offset and buttons. Tabs are first placed from x
// = 0 and shifted into the viewport at the end, because the shift depends on their total width.
void SheetTabStrip::relayout() {
    m_tabs.clear();
    if (!m_editor)
        return;
    const LumeraDocument& doc = m_editor->document();
    const QUuid active = activeId();
    qreal x = 0;
    for (const Sheet& sheet : doc.sheets) {
        if (sheet.isHidden)
            continue;
        const QFont font = tabFont(sheet.id == active);
        const QFontMetrics metrics(font);
        // A file's name may be megabytes long: only what a tab can show is measured.
        const QString start = CellTextMeasure::lineStart(sheet.name, font, maxNameWidth);
        Tab tab{sheet.id, sheet.name, metrics.elidedText(start, Qt::ElideRight, maxNameWidth), {}};
        const int textWidth = std::min(metrics.horizontalAdvance(tab.shownName), maxNameWidth);
        tab.rect = QRectF(x, 1, textWidth + 2 * kTabPadding, stripHeight - 1);
        x += tab.rect.width();
        m_tabs.append(tab);
    }
    m_contentWidth = int(std::ceil(x));
    // Clickable while the workbook is protected too: a click says why no
    // sheet is added.
    const bool locked = m_editor->sheetTabs().structureLocked();
    m_add->setToolTip(locked ? tr("Add Sheet: the workbook's structure is protected") : tr("Add Sheet"));

    // Arrows only while the tabs do not fit beside the add button.
    const int room = width() - 2 * kMargin - kAddSize;
    const bool overflow = m_contentWidth > room;
    // The arrows must be shown or hidden before viewport() is asked, as it derives its edges from
    // them.
    m_left->setVisible(overflow);
    m_right->setVisible(overflow);
    const QRect view = viewport();
    // With overflow the content is wider than the view, so the upper bound is not negative. With
    // 500 pixels of tabs in a strip 400 wide, the view is 316 and the offset ends at 184.
    m_scroll = overflow ? std::clamp(m_scroll, 0, m_contentWidth - view.width()) : 0;
    for (Tab& tab : m_tabs)
        tab.rect.translate(view.left() - m_scroll, 0);
    m_left->move(kMargin, 1);
    m_right->move(view.right() + 1, 1);
    // The add button follows the last tab while the tabs fit, and otherwise stands after the right
    // arrow.
    const int addX = overflow ? view.right() + 1 + kArrowWidth : int(view.left() + m_contentWidth);
    m_add->move(addX, 0);
    m_left->setEnabled(m_scroll > 0);
    m_right->setEnabled(m_scroll < m_contentWidth - view.width());
}

std::optional<QRectF> SheetTabStrip::tabRect(const QUuid& id) const {
    for (const Tab& tab : m_tabs)
        if (tab.id == id)
            return tab.rect;
    return std::nullopt;
}

// Tabs scrolled out of the viewport are not hit, even where their rectangles lie under the arrows.
// The x where two tabs meet belongs to the right one.
std::optional<QUuid> SheetTabStrip::tabAt(const QPointF& pos) const {
    if (!viewport().contains(pos.toPoint()))
        return std::nullopt;
    for (const Tab& tab : m_tabs)
        if (pos.x() >= tab.rect.left() && pos.x() < tab.rect.right())
            return tab.id;
    return std::nullopt;
}

// The offset may run past either end here; relayout() clamps it. Comparing afterwards saves a
// repaint when the strip was already at that end.
void SheetTabStrip::scrollBy(int delta) {
    const int before = m_scroll;
    m_scroll += delta;
    relayout();
    if (m_scroll != before) {
        placeRenameField();
        update();
    }
}

void SheetTabStrip::ensureActiveVisible() {
    const std::optional<QRectF> rect = tabRect(activeId());
    if (!rect)
        return;
    const QRect view = viewport();
    // Scrolls by just the part that is cut off, rounded outwards so that no fraction of a pixel
    // stays hidden. The 1 added below makes up for QRect::right(), which is one less than left
    // plus width.
    if (rect->left() < view.left())
        scrollBy(int(std::floor(rect->left() - view.left())));
    else if (rect->right() > view.right() + 1)
        scrollBy(int(std::ceil(rect->right() - view.right() - 1)));
}

// Matches the field to the renaming state: over the tab being renamed, or hidden when there is
// none or its sheet has no tab.
void SheetTabStrip::placeRenameField() {
    const std::optional<QUuid> id = m_editor ? m_editor->sheetTabs().renamingSheet() : std::nullopt;
    const std::optional<QRectF> rect = id ? tabRect(*id) : std::nullopt;
    if (!rect) {
        // Hiding takes the focus away, so it is read first. renameEnded() is emitted only if the
        // keyboard was in the field, not when it had already gone elsewhere.
        const bool hadFocus = m_rename->hasFocus();
        m_rename->hide();
        if (hadFocus)
            emit renameEnded();
        return;
    }
    const int w = std::max(kRenameWidth, int(rect->width()) - 8);
    m_rename->setGeometry(int(rect->left()) + 4, 3, w, stripHeight - 6);
    // Text and selection are set only when the field appears; later refreshes move it and leave
    // what is being typed.
    if (m_rename->isHidden()) {
        m_rename->setText(m_editor->state().tabs.renameText());
        m_rename->show();
        m_rename->selectAll();
        m_rename->setFocus(Qt::OtherFocusReason);
    }
}

QString SheetTabStrip::tabToolTip(const QUuid& id) const {
    for (const Tab& tab : m_tabs) {
        if (tab.id != id)
            continue;
        const QString hint = isActive(id) ? tr("Current sheet") : tr("Double-click to rename, right-click for options");
        const QString name = CellTextMeasure::lineStart(tab.name, font(), kLongestTip);
        // The name is added only where the tab shows it shortened.
        return tab.shownName != tab.name ? name + u'\n' + hint : hint;
    }
    return {};
}

bool SheetTabStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const std::optional<QUuid> id = tabAt(help->pos());
        if (id)
            QToolTip::showText(help->globalPos(), tabToolTip(*id), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void SheetTabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The new width can change the overflow and the scroll limit, so the layout comes first; the
    // field is placed last, once scrolling is settled.
    relayout();
    ensureActiveVisible();
    placeRenameField();
}

void SheetTabStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), SuiteTheme::windowBg().resolve(this));
    const QRect view = viewport();
    p.save();
    p.setClipRect(view);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal progress = m_slide->state() == QAbstractAnimation::Running ? m_slide->currentValue().toReal() : 1.0;
    const std::optional<QUuid> dragged = m_dragging && m_editor ? m_editor->sheetTabs().draggedSheet() : std::nullopt;
    const QUuid active = activeId();
    const LumeraDocument* doc = m_editor ? &m_editor->document() : nullptr;
    const auto drawTab = [&](const Tab& tab, QRectF r) {
        const bool isActiveTab = tab.id == active;
        if (isActiveTab) {
            QPainterPath path;
            const qreal radius = 4;
            path.moveTo(r.left(), r.bottom());
            path.lineTo(r.left(), r.top() + radius);
            path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
            path.lineTo(r.right() - radius, r.top());
            path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
            path.lineTo(r.right(), r.bottom());
            path.closeSubpath();
            p.fillPath(path, palette().color(QPalette::Base));
        }
        p.setFont(tabFont(isActiveTab));
        p.setPen(isActiveTab ? palette().color(QPalette::WindowText) : SuiteTheme::textSecondary().resolve(this));
        p.drawText(r.adjusted(kTabPadding, 0, -kTabPadding, 0), Qt::AlignVCenter | Qt::AlignLeft, tab.shownName);
        if (doc) {
            for (const Sheet& sheet : doc->sheets) {
                if (sheet.id != tab.id || !sheet.tabColorHex)
                    continue;
                if (const std::optional<QColor> color = colorFromHexString(*sheet.tabColorHex))
                    p.fillRect(QRectF(r.left(), r.bottom() - kColorBar, r.width(), kColorBar), *color);
            }
        }
    };
    // The dragged tab is left out here and drawn after this loop, so that it lies over its
    // neighbours.
    for (const Tab& tab : m_tabs) {
        if (dragged && tab.id == *dragged)
            continue;
        QRectF r = tab.rect;
        if (progress < 1.0 && m_slideFrom.contains(tab.id)) {
            // Takes the scroll offset off again, to match tab.rect.
            const qreal from = m_slideFrom.value(tab.id) - m_scroll;
            r.moveLeft(from + (r.left() - from) * progress);
        }
        drawTab(tab, r);
    }
    if (dragged) {
        for (const Tab& tab : m_tabs) {
            if (tab.id != *dragged)
                continue;
            QRectF r = tab.rect;
            // Keeps the grabbed point under the pointer: pressed 30 pixels into the tab, it is
            // drawn from 170 when the pointer is at 200.
            r.moveLeft(m_dragX - m_grabOffset);
            p.setOpacity(0.9);
            drawTab(tab, r);
        }
    }
    // Drops the clip and the opacity, so the divider runs across the full width.
    p.restore();
    p.fillRect(QRect(0, 0, width(), 1), SuiteTheme::dividerColor().resolve(this));
}

void SheetTabStrip::mousePressEvent(QMouseEvent* event) {
    m_pressed.reset();
    if (event->button() != Qt::LeftButton || !m_editor)
        return QWidget::mousePressEvent(event);
    const std::optional<QUuid> id = tabAt(event->position());
    if (!id)
        return;
    const std::optional<qsizetype> caret = m_caretHook ? m_caretHook() : std::nullopt;
    m_editor->sheetTabs().selectSheet(*id, caret ? std::optional<int>(int(*caret)) : std::nullopt);
    // Set only by a left press on a tab; without it mouseMoveEvent() does nothing. The drag itself
    // starts later, once the pointer has moved far enough.
    m_pressed = id;
    m_pressPos = event->position();
    m_lastX = m_pressPos.x();
}

void SheetTabStrip::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed || !m_editor)
        return;
    const QPointF pos = event->position();
    SheetTabsController& tabs = m_editor->sheetTabs();
    if (!m_dragging) {
        // Below the platform's drag distance a press stays a click. Both axes are added, so 6
        // across and 5 down count as 11.
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        const std::optional<QRectF> rect = tabRect(*m_pressed);
        // If the controller refuses the drag, the press is forgotten, so the rest of the movement
        // does not ask again.
        if (!rect || !tabs.beginDrag(*m_pressed)) {
            m_pressed.reset();
            return;
        }
        m_dragging = true;
        m_grabOffset = m_pressPos.x() - rect->left();
    }
    m_dragX = pos.x();
    // Entering a tab in the direction of travel moves the sheet to its place;
    // moving back over the tab just passed does not bounce it.
    const std::optional<QUuid> under = tabAt(pos);
    // Read afresh on each move, as a reorder changes it. Say A (0 to 60) is dragged right onto B
    // (60 to 200) and they swap at x = 61: B now covers 0 to 140, still under the pointer. At 65 B
    // lies left of A while the pointer travels right, so dragEnter() is not called.
    const std::optional<QRectF> own = tabRect(*m_pressed);
    if (under && *under != *m_pressed && own) {
        const std::optional<QRectF> target = tabRect(*under);
        const bool forward = target->left() > own->left();
        if (forward == (pos.x() > m_lastX) || pos.x() == m_lastX)
            tabs.dragEnter(*under);
    }
    m_lastX = pos.x();
    update();
}

void SheetTabStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragging && m_editor) {
        // Cleared before endDrag(), so a repaint from then on draws the tab in its place and not
        // at the pointer. A release outside the tabs passes no target.
        m_dragging = false;
        m_editor->sheetTabs().endDrag(tabAt(event->position()));
    }
    m_dragging = false;
    m_pressed.reset();
    update();
}

// Qt delivers the second press as a double click, not as a press, so it starts no drag; the first
// press has already selected the sheet.
void SheetTabStrip::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_editor)
        return;
    if (const std::optional<QUuid> id = tabAt(event->position()))
        m_editor->sheetTabs().beginRenaming(*id);
}

void SheetTabStrip::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // The axis turned further decides. A usual wheel notch of 120 upwards gives scrollBy(-60),
    // towards the first tab.
    const int steps = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    scrollBy(-steps / 2);
    event->accept();
}

// An empty `tab` means the free part of the strip, where only Unhide can appear. The menu is
// returned unshown and deletes itself when it closes.
QMenu* SheetTabStrip::buildMenu(const std::optional<QUuid>& tab) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!m_editor)
        return menu;
    SheetTabsController& tabs = m_editor->sheetTabs();
    const bool locked = tabs.structureLocked();
    const LumeraDocument& doc = m_editor->document();
    // The actions run after this method has returned, so they hold a guarded pointer and copied
    // ids, not references to its locals.
    QPointer<EditorController> editor = m_editor;
    const auto item = [&](QMenu* into, const QString& text, auto run) {
        QAction* action = into->addAction(literalMenuText(text));
        connect(action, &QAction::triggered, this, [editor, run] {
            if (editor)
                run(editor->sheetTabs());
        });
        return action;
    };
    if (tab) {
        const QUuid id = *tab;
        item(menu, tr("Rename"), [id](SheetTabsController& t) { t.beginRenaming(id); })->setEnabled(!locked);
        // Not tied to the structure lock, unlike the other entries for a tab.
        QMenu* colors = menu->addMenu(tr("Tab Color"));
        for (const SheetTabsController::TabColor& color : SheetTabsController::tabColors()) {
            QAction* action =
                item(colors, color.title, [id, hex = color.hex](SheetTabsController& t) { t.setTabColor(id, hex); });
            if (const std::optional<QColor> c = colorFromHexString(color.hex))
                action->setIcon(swatch(*c));
        }
        colors->addSeparator();
        item(colors, tr("No Color"), [id](SheetTabsController& t) { t.setTabColor(id, std::nullopt); });
        item(menu, tr("Duplicate"), [id](SheetTabsController& t) { t.duplicateSheet(id); })->setEnabled(!locked);
        item(menu, tr("Hide"), [id](SheetTabsController& t) { t.hideSheet(id); })->setEnabled(!locked);
    }
    const bool anyHidden = std::any_of(doc.sheets.begin(), doc.sheets.end(), [](const Sheet& s) { return s.isHidden; });
    if (anyHidden) {
        QMenu* unhide = menu->addMenu(tr("Unhide"));
        unhide->setEnabled(!locked);
        for (const Sheet& sheet : doc.sheets)
            if (sheet.isHidden)
                item(unhide,
                     QFontMetrics(unhide->font())
                         .elidedText(CellTextMeasure::lineStart(sheet.name, unhide->font(), kLongestTip),
                                     Qt::ElideRight, kLongestTip),
                     [id = sheet.id](SheetTabsController& t) { t.unhideSheet(id); });
    }
    if (tab) {
        menu->addSeparator();
        const QUuid id = *tab;
        QAction* remove = menu->addAction(tr("Delete"));
        // Goes through the strip's own deleteSheet(), which may ask first, and not straight to the
        // controller.
        connect(remove, &QAction::triggered, this, [this, id] { deleteSheet(id); });
        remove->setEnabled(!locked);
        remove->setObjectName(QStringLiteral("deleteSheetAction"));
    }
    return menu;
}

// Deletes at once when nothing reads the sheet; otherwise it composes a question naming the
// readers and deletes only on that answer.
void SheetTabStrip::deleteSheet(const QUuid& id) {
    if (!m_editor)
        return;
    const SheetTabsController::Readers readers = m_editor->sheetTabs().whatReads(id);
    if (readers.isEmpty()) {
        m_editor->sheetTabs().deleteSheet(id);
        return;
    }
    QString name;
    for (const Sheet& sheet : m_editor->document().sheets)
        if (sheet.id == id)
            name = sheet.name;
    const auto quoted = [this](const QString& text) {
        return QStringLiteral("“%1”").arg(
            QFontMetrics(font()).elidedText(CellTextMeasure::lineStart(text, font(), kLongestTip), Qt::ElideRight,
                                            kLongestTip));
    };
    // "“A”", "“A” and “B”", "“A”, “B” and “C”", whatever the locale's lists.
    const auto listed = [](QStringList items) {
        // One item stands alone, and an empty list gives an empty string.
        if (items.size() < 2)
            return items.value(0);
        const QString last = items.takeLast();
        return tr("%1 and %2").arg(items.join(QStringLiteral(", ")), last);
    };
    // What reads it, kind by kind, each kind once with its sheets:
    // "Formulas on “Quarter” and “Clients”, and lists on “Form”".
    constexpr int kNamed = 5;
    // `reads` picks the flag of a Reader to test. Up to five sheets are named and the rest
    // counted, so seven give five names and "2 other sheets". A kind no sheet uses gives an empty
    // string and is dropped below.
    const auto kindOn = [&](const QString& kind, bool SheetTabsController::Reader::* reads) -> QString {
        QStringList sheets;
        int others = 0;
        for (const SheetTabsController::Reader& reader : readers.sheets) {
            if (!(reader.*reads))
                continue;
            if (sheets.size() < kNamed)
                sheets.append(quoted(reader.sheet));
            else
                ++others;
        }
        if (sheets.isEmpty())
            return {};
        if (others > 0)
            sheets.append(tr("%n other sheets", nullptr, others));
        return tr("%1 on %2").arg(kind, listed(sheets));
    };
    QStringList named;
    for (const QString& group :
         {kindOn(tr("formulas"), &SheetTabsController::Reader::formulas),
          kindOn(tr("lists"), &SheetTabsController::Reader::lists),
          kindOn(tr("validation rules"), &SheetTabsController::Reader::validations),
          kindOn(tr("conditional formats"), &SheetTabsController::Reader::conditionalFormats)})
        if (!group.isEmpty())
            named.append(group);
    // Kinds apart by commas, so that the "and" between sheets joins no kinds.
    QString readersText;
    // Two kinds become "a, and b"; three grow from "a" to "a, b" to "a, b, and c".
    for (qsizetype i = 0; i < named.size(); ++i) {
        if (i == 0)
            readersText = named[0];
        else if (i + 1 == named.size())
            readersText = tr("%1, and %2").arg(readersText, named[i]);
        else
            readersText += QStringLiteral(", ") + named[i];
    }
    readersText.replace(0, 1, readersText.left(1).toUpper());
    QStringList through;
    for (const QString& n : readers.names)
        through.append(quoted(n));
    // The texts go into one arg() call, which fills all places in a single pass, so a sheet named
    // "%2" is not itself taken for a place.
    const QString question =
        through.isEmpty()
            ? tr("%1 read %2. Delete %2 all the same?").arg(readersText, quoted(name))
        : through.size() == 1
            ? tr("%1 read %2 through the name %3. Delete %2 all the same?").arg(readersText, quoted(name), through[0])
            : tr("%1 read %2 through the names %3. Delete %2 all the same?")
                  .arg(readersText, quoted(name), listed(through));
    auto* box = new QMessageBox(QMessageBox::Question, tr("Delete Sheet"), question, QMessageBox::NoButton, window());
    box->setObjectName(QStringLiteral("deleteSheetQuestion"));
    box->setInformativeText(tr("Their references to it will show #REF!. Undo brings the sheet back."));
    QPushButton* remove = box->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("deleteSheetAnyway"));
    // Return therefore cancels, and the sheet stays.
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    // The answer arrives by signal, so the id is copied and the editor is checked again.
    connect(box, &QMessageBox::buttonClicked, this, [this, id, remove](QAbstractButton* clicked) {
        if (clicked == remove && m_editor)
            m_editor->sheetTabs().deleteSheet(id);
    });
    WindowQuestion::open(box);
}

void SheetTabStrip::contextMenuEvent(QContextMenuEvent* event) {
    // The menu's commands act on the sheets as they stand: a cell being
    // typed in is committed first (a formula reading a sheet counts when
    // deleting it asks first).
    if (m_editor && !m_editor->values().endEntry())
        return;
    // Looked up after the entry is committed, since a change to the document lays the tabs out
    // again.
    const std::optional<QUuid> id = tabAt(event->pos());
    QMenu* menu = buildMenu(id);
    if (menu->isEmpty()) {
        // Deletion on close does not reach a menu that was never shown, so it is deleted here.
        menu->deleteLater();
        return;
    }
    menu->popup(event->globalPos());
}

// Handles Escape and loss of focus for the rename field. Escape is consumed, so the field does not
// see it. The isHidden() test keeps a focus-out caused by hiding the field, as placeRenameField()
// does, from committing again.
bool SheetTabStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_rename && m_editor) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_editor->sheetTabs().cancelRenaming();
            return true;
        }
        // Leaving the field commits, as Return does.
        if (event->type() == QEvent::FocusOut && !m_rename->isHidden())
            m_editor->sheetTabs().commitRenaming();
    }
    return QWidget::eventFilter(watched, event);
}
