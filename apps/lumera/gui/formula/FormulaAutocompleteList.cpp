/*
 * Shows a batch of suggested functions as a plain list sized to fit its rows. The suggestions are
 * copied into the model, which decides whether anything really changed, and the view's selection
 * serves as the highlight, so no separate row number has to be kept in step. Moving the highlight
 * and choosing an entry both read that selection, while a mouse click takes its own path out
 * through the signal. The row height is measured once from the delegate, before the first
 * suggestions arrive, because the list's height is computed from it.
 */
#include "formula/FormulaAutocompleteList.h"

#include "themes/SuiteTheme.h"
#include "formula/FormulaAssistStyle.h"
#include "formula/FunctionListModel.h"
#include "formula/FunctionRowDelegate.h"

#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

using FormulaAssistStyle::monoFont;
using FormulaAssistStyle::systemFont;

FormulaAutocompleteList::FormulaAutocompleteList(QWidget* parent) : QFrame(parent) {
    setFixedWidth(360);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_model = new FunctionListModel(this);
    m_list = new QListView(this);
    m_list->setModel(m_model);
    auto* delegate = new FunctionRowDelegate(
        {monoFont(12, QFont::DemiBold), systemFont(10), 10, 6, 2, 8, 8, false}, m_list);
    m_rowHeight = delegate->rowHeight();
    m_list->setItemDelegate(delegate);
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    QPalette clear = m_list->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_list->setPalette(clear);
    layout->addWidget(m_list);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit suggestionClicked(m_model->entryAt(index.row()));
    });

    FormulaAssistStyle::addShadow(this, 0.15, 8, 2);
    hide();
}

void FormulaAutocompleteList::setSuggestions(const QList<const FunctionDef*>& suggestions) {
    QList<FunctionDef> entries;
    // The definitions are copied, so the caller's pointers need not outlive this call; each must
    // be non-null.
    for (const FunctionDef* def : suggestions)
        entries.append(*def);
    // When the ids and their order are unchanged the model does not reset, so the highlight
    // survives. A real change resets it and clears the highlight.
    m_model->setEntries(entries);
    if (entries.isEmpty()) {
        hide();
        return;
    }
    // Both scroll bars are off, so the frame is made tall enough for all rows at once.
    setFixedHeight(int(entries.size()) * m_rowHeight);
    show();
    raise();
}

const QList<FunctionDef>& FormulaAutocompleteList::suggestions() const {
    return m_model->entries();
}

int FormulaAutocompleteList::highlightedRow() const {
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void FormulaAutocompleteList::moveHighlight(int delta) {
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    // With five rows and no highlight, Down starts at row 0 and Up at row 4. From row 4, Down
    // gives 5, which is clamped back to 4, so the highlight does not wrap. The empty case has to
    // return earlier because the upper bound would be -1, below the lower one.
    const int row = std::clamp(highlightedRow() < 0 ? (delta > 0 ? 0 : count - 1) : highlightedRow() + delta, 0,
                               count - 1);
    m_list->selectionModel()->select(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect);
}

const FunctionDef* FormulaAutocompleteList::chosen() const {
    const QList<FunctionDef>& entries = m_model->entries();
    if (entries.isEmpty())
        return nullptr;
    const int row = highlightedRow();
    // The pointer refers to the model's own entry and holds until a different list replaces the
    // entries.
    return &entries[row < 0 ? 0 : row];
}

void FormulaAutocompleteList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(SuiteTheme::windowBg().resolve(this));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
}
