/*
 * Lets the user narrow the function catalogue by text and category and pick an entry by mouse or
 * keyboard. Both inputs end in refilter, which fills the model, selects the first result and
 * updates the count, the chips and the height. The keyboard stays in the search field: its event
 * filter turns arrows and Return into moves and picks in the list. Changes are signalled after the
 * list has been updated, so a listener that reads the filtered functions sees the new result. A
 * pick is only reported; hiding the popup is left to the listener.
 */
#include "formula/InsertFunctionBrowser.h"

#include "uicomponents/KitPrimitives.h"
#include "themes/SuiteTheme.h"
#include "formula/FormulaAssistStyle.h"
#include "formula/FunctionListModel.h"
#include "formula/FunctionRowDelegate.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

using FormulaAssistStyle::label;
using FormulaAssistStyle::monoFont;
using FormulaAssistStyle::systemFont;

// One category button: the category's name, semibold in the accent colour on
// a light accent ground when it is the chosen one, plain secondary text
// otherwise.
class CategoryChip : public QAbstractButton {
public:
    CategoryChip(FunctionCategory category, QWidget* parent) : QAbstractButton(parent), m_category(category) {
        setText(FunctionCatalogue::categoryName(category));
        setCursor(Qt::PointingHandCursor);
        // Clicking a chip leaves the keyboard in the search field, where the arrows and Return are
        // handled.
        setFocusPolicy(Qt::NoFocus);
        setSelected(false);
    }

    FunctionCategory category() const { return m_category; }
    bool isSelected() const { return m_selected; }
    // The semibold font is wider than the normal one, so the layout must ask for the chip's size
    // again as well as repaint it.
    void setSelected(bool selected) {
        m_selected = selected;
        setFont(systemFont(11, selected ? QFont::DemiBold : QFont::Normal));
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // Leaves 8 on either side of the text and 4 above and below it.
        return QSize(metrics.horizontalAdvance(text()) + 16, metrics.height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = SuiteTheme::accentBlue().resolve(this);
        if (m_selected) {
            QColor ground = accent;
            ground.setAlphaF(0.15);
            p.setPen(Qt::NoPen);
            p.setBrush(ground);
            p.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        p.setPen(m_selected ? accent : SuiteTheme::textSecondary().resolve(this));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    FunctionCategory m_category;
    bool m_selected = false;
};

namespace {

// The rounded field behind the magnifying glass and the search text.
class SearchBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Base));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

constexpr int kWidth = 500;
// The list's height follows its rows between these two limits; beyond the upper one it scrolls.
constexpr int kListMinHeight = 280;
constexpr int kListMaxHeight = 400;

} // namespace

// As a Qt::Popup it is a window of its own, even with a parent, and a press outside closes it.
InsertFunctionBrowser::InsertFunctionBrowser(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setFixedWidth(kWidth);
    // Closing only hides the popup, so the same object, with its search text and category, can be
    // shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(16, 14, 16, 8);
    header->setSpacing(4);
    header->addWidget(
        label(tr("Insert Function"), systemFont(14, QFont::DemiBold), SuiteTheme::textPrimary(), this));
    header->addWidget(label(tr("Browse or search for a function to insert into your formula."),
                            systemFont(11), SuiteTheme::textSecondary(), this));
    layout->addLayout(header);

    auto* searchBlock = new QVBoxLayout;
    searchBlock->setContentsMargins(12, 0, 12, 8);
    searchBlock->setSpacing(6);
    auto* box = new SearchBox(this);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    boxLayout->setSpacing(6);
    boxLayout->addWidget(
        new SymbolView(QStringLiteral("magnifyingglass"), 12, SuiteTheme::textSecondary(), box));
    m_search = new QLineEdit(box);
    m_search->setFrame(false);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setFont(systemFont(13));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette clear = m_search->palette();
    // The line edit paints no ground of its own, so the rounded box behind it shows through.
    clear.setColor(QPalette::Base, Qt::transparent);
    m_search->setPalette(clear);
    // Up, Down and Return have to be caught before the line edit handles them.
    m_search->installEventFilter(this);
    boxLayout->addWidget(m_search, 1);
    searchBlock->addWidget(box);
    m_count = label(QString(), systemFont(10), SuiteTheme::textSecondary(), this);
    m_count->setContentsMargins(8, 0, 8, 0);
    searchBlock->addWidget(m_count);
    layout->addLayout(searchBlock);

    auto* chips = new QHBoxLayout;
    chips->setContentsMargins(12, 0, 12, 6);
    chips->setSpacing(4);
    for (FunctionCategory category : FunctionCatalogue::categories()) {
        auto* chip = new CategoryChip(category, this);
        // The category is captured by value, as the loop variable is gone by the time the chip is
        // clicked.
        connect(chip, &QAbstractButton::clicked, this, [this, category] { setCategory(category); });
        m_chips.append(chip);
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    layout->addLayout(chips);
    layout->addWidget(new DividerLine(this));

    m_model = new FunctionListModel(this);
    m_list = new QListView(this);
    m_list->setModel(m_model);
    auto* delegate =
        new FunctionRowDelegate({monoFont(13, QFont::Medium), systemFont(11), 16, 8, 2, 16, 0, true}, m_list);
    m_list->setItemDelegate(delegate);
    // The delegate gives all rows one height, so the view can measure a single row instead of the
    // whole catalogue.
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setFixedHeight(kListMinHeight);
    layout->addWidget(m_list);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit functionPicked(m_model->entryAt(index.row()));
    });

    // This fires for setSearchText as well as for typing, so both routes filter the list and
    // report the text.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        refilter();
        emit searchTextChanged(text);
    });
    // Nothing has triggered the filter yet, so the first list is filled here. It must come after
    // the model, list, chips and count label exist, since refilter touches all of them.
    refilter();
}

QString InsertFunctionBrowser::searchText() const {
    return m_search->text();
}

void InsertFunctionBrowser::setSearchText(const QString& text) {
    // Text coming back unchanged from a listener is left alone; setting it again would move the
    // caret to the end.
    if (text != m_search->text())
        m_search->setText(text);
}

void InsertFunctionBrowser::setCategory(FunctionCategory category) {
    // Ends the round trip when a listener answers categoryChanged by setting the same category,
    // and spares a needless filter run that would move the selection back to the first row.
    if (category == m_category)
        return;
    m_category = category;
    refilter();
    emit categoryChanged(category);
}

const QList<FunctionDef>& InsertFunctionBrowser::filteredFunctions() const {
    return m_model->entries();
}

QString InsertFunctionBrowser::resultCountText(int count) {
    return count == 1 ? tr("1 result") : tr("%1 results").arg(count);
}

// Steers the list from the search field. The handled keys return true even when there is nothing
// to move to or pick, so they reach neither the line edit nor a parent; other keys go on to the
// field as typing.
bool InsertFunctionBrowser::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int rows = m_model->rowCount();
        const int current = m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            // With five rows, Down from row 4 gives 5 and is clamped to 4, and Up from row 0 stays
            // at 0. Without a current row the start is -1, so Down reaches row 0. The check for
            // rows keeps the upper bound from becoming -1.
            if (rows > 0)
                setCurrentRow(std::clamp(current + (key->key() == Qt::Key_Down ? 1 : -1), 0, rows - 1));
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // An empty result has no current row, so Return picks nothing.
            if (current >= 0)
                emit functionPicked(m_model->entryAt(current));
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

int InsertFunctionBrowser::currentRow() const {
    return m_list->currentIndex().isValid() ? m_list->currentIndex().row() : -1;
}

// Moves the current index, which Return reads, together with the selection, which the delegate
// paints, and scrolls the row into view. The two must stay on the same row, or Return would pick
// another entry than the one shown as chosen.
void InsertFunctionBrowser::setCurrentRow(int row) {
    const QModelIndex index = m_model->index(row, 0);
    m_list->setCurrentIndex(index);
    m_list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

// Rebuilds everything that depends on the search text and category. The selection goes back to the
// first row even when the filter yields the same entries and the model therefore does not reset.
void InsertFunctionBrowser::refilter() {
    m_model->setEntries(FunctionCatalogue::filtered(m_search->text(), m_category));
    const int rows = m_model->rowCount();
    // The first result is the one Return chooses until the arrows pick another.
    if (rows > 0)
        setCurrentRow(0);
    m_count->setText(resultCountText(rows));
    for (CategoryChip* chip : m_chips)
        chip->setSelected(chip->category() == m_category);
    // The cast relies on the constructor having installed a FunctionRowDelegate; another delegate
    // type would break it.
    const int rowHeight = static_cast<FunctionRowDelegate*>(m_list->itemDelegate())->rowHeight();
    // With rows 47 high, 3 results need 141 and get 280, 7 get their 329, and 20 would need 940
    // and get 400.
    m_list->setFixedHeight(std::clamp(rows * rowHeight, kListMinHeight, kListMaxHeight));
    // The popup is not held by an outer layout, so it has to take up the list's new height itself.
    adjustSize();
}

// Places the popup centred under the anchor, then shifts it to fit the available part of the
// anchor's screen. The size is settled first because both steps use it.
void InsertFunctionBrowser::popup(QWidget* anchor) {
    adjustSize();
    // For an anchor 30 wide the left edge is 15 - 250 = -235 from the anchor's own, and the top is
    // 4 below it.
    QPoint at = anchor->mapToGlobal(QPoint(anchor->width() / 2 - width() / 2, anchor->height() + 4));
    if (const QScreen* screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        // A popup wider than the screen would put the upper limit below the lower one, which
        // std::clamp does not allow. The inner max prevents that and pins the popup to the left
        // edge; the vertical case works the same way with the top.
        at.setX(
            std::clamp(at.x(), available.left(), std::max(available.left(), available.right() - width())));
        at.setY(
            std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() - height())));
    }
    move(at);
    show();
    // Typing and the arrow keys work at once, without a click into the field.
    m_search->setFocus(Qt::PopupFocusReason);
}

void InsertFunctionBrowser::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), SuiteTheme::windowBg().resolve(this));
    p.setPen(SuiteTheme::dividerColor().resolve(this));
    // A 1 wide outline reaches one pixel beyond the rectangle's width and height, so both are
    // reduced by 1 to keep the right and bottom lines visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
