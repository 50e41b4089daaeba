#include "grid/CellPopupMenus.h"

#include "editor/EditorController.h"
#include "grid/CellTextMeasure.h"
#include "uicomponents/KitPrimitives.h"
#include "model/TextUnits.h"

#include <QAbstractListModel>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <vector>

namespace CellPopupMenus {

namespace {

// A click outside a menu closes it and goes no further. One on a text field
// of the menu's window (the name box, the formula bar) is handed on to that
// field once the menu has closed, so that what is typed next goes there, as
// the click meant, and not into the cell.
class ClickThrough : public QObject {
public:
    explicit ClickThrough(QMenu* menu) : QObject(menu) { menu->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (event->type() != QEvent::MouseButtonPress || !menu || !menu->parentWidget())
            return false;
        const auto* press = static_cast<const QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton || menu->rect().contains(press->position().toPoint()))
            return false;
        QWidget* window = menu->parentWidget()->window();
        QWidget* under = window->childAt(window->mapFromGlobal(press->globalPosition().toPoint()));
        if (!qobject_cast<QLineEdit*>(under) || !under->isEnabled())
            return false;
        const QPointF at = under->mapFromGlobal(press->globalPosition());
        QTimer::singleShot(0, under, [field = QPointer<QWidget>(under), at] {
            if (!field || !field->isVisible())
                return;
            const QPointF global = field->mapToGlobal(at);
            field->setFocus(Qt::MouseFocusReason); // a sent click moves no focus by itself
            QMouseEvent down(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &down);
            QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &up);
        });
        return false;
    }
};

QMenu* newMenu(const QString& title, const char* name, QWidget* parent) {
    auto* menu = new QMenu(title, parent);
    new ClickThrough(menu);
    menu->setObjectName(QString::fromLatin1(name));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    return menu;
}

QAction* addValue(QMenu* menu, const QString& value, bool checked) {
    // A value from the file shows as far as a menu entry can show it.
    constexpr int kWidestEntry = 600;
    const QString shown = CellTextMeasure::lineStart(value, menu->font(), kWidestEntry);
    QAction* action = menu->addAction(
        literalMenuText(shown.size() == value.size() ? value
                                                      : QFontMetrics(menu->font()).elidedText(shown, Qt::ElideRight,
                                                                                                kWidestEntry)));
    action->setData(value);
    action->setCheckable(true);
    action->setChecked(checked);
    return action;
}

// A column's values with their check marks, for a list view: each is shown as
// its cell shows it, with tabs and line breaks as gaps, and filtered on what
// it shows.
class FilterValuesModel : public QAbstractListModel {
public:
    FilterValuesModel(QList<FilterCommands::Value> values, std::vector<bool> checked, QObject* parent)
        : QAbstractListModel(parent), m_values(std::move(values)), m_checked(std::move(checked)) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_values.size()); }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_values.size())
            return {};
        switch (role) {
        case Qt::DisplayRole: {
            // No more of a long text than the list's widest row can show.
            QString shown = CellTextMeasure::lineStart(m_values[index.row()].shown, QGuiApplication::font(), 2000);
            shown.replace(u'\t', QStringLiteral("    ")).replace(u'\n', u' ');
            return shown;
        }
        case Qt::CheckStateRole:
            return m_checked[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
        case Qt::UserRole:
            return m_values[index.row()].value;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
    }

    // Checking or clearing a value is a choice: the model changes, and the
    // menu's one handler hears of it through dataChanged.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !index.isValid())
            return false;
        m_checked[size_t(index.row())] = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

private:
    QList<FilterCommands::Value> m_values;
    std::vector<bool> m_checked;
};

// A click anywhere on a value's row toggles it, not only on its box.
class WholeRowCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (event->type() == QEvent::MouseButtonRelease) {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton ||
                !option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                return false;
            const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
            return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
};

} // namespace

QMenu* filterMenu(EditorController& editor, int col, QWidget* parent) {
    QMenu* menu = newMenu(QMenu::tr("Filter"), "filterMenu", parent);
    const QPointer<EditorController> target(&editor);
    QAction* showAll = menu->addAction(QMenu::tr("Show All"));
    QObject::connect(showAll, &QAction::triggered, menu, [target, col] {
        if (target)
            target->filters().showAll(col);
    });
    menu->addSeparator();

    // The values in one list under a search field: a column may hold many
    // thousand values, which a list shows at once where menu entries would
    // each be built and laid out.
    FilterCommands& filters = editor.filters();
    QList<FilterCommands::Value> values = filters.valuesInColumn(col);
    std::vector<bool> checked(size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i)
        checked[size_t(i)] = filters.isValueChecked(col, values[i].value);
    auto* model = new FilterValuesModel(std::move(values), std::move(checked), menu);
    auto* shown = new QSortFilterProxyModel(menu);
    shown->setSourceModel(model);
    shown->setFilterCaseSensitivity(Qt::CaseInsensitive);

    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(6, 2, 6, 4);
    layout->setSpacing(4);
    auto* search = new QLineEdit(panel);
    search->setObjectName(QStringLiteral("filterSearch"));
    search->setPlaceholderText(QMenu::tr("Search"));
    search->setClearButtonEnabled(true);
    auto* list = new QListView(panel);
    list->setObjectName(QStringLiteral("filterValues"));
    list->setModel(shown);
    list->setItemDelegate(new WholeRowCheckDelegate(list));
    list->setUniformItemSizes(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumSize(220, model->rowCount() == 0 ? 0 : 60);
    list->setMaximumHeight(320);
    layout->addWidget(search);
    layout->addWidget(list);
    panel->setFocusProxy(search);
    QObject::connect(search, &QLineEdit::textChanged, shown, &QSortFilterProxyModel::setFilterFixedString);
    auto* valuesAction = new QWidgetAction(menu);
    valuesAction->setDefaultWidget(panel);
    menu->addAction(valuesAction);
    // Typing goes to the search field as soon as the pop-up shows.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, valuesAction, search] {
        menu->setActiveAction(valuesAction);
        QTimer::singleShot(0, search, [search] { search->setFocus(Qt::PopupFocusReason); });
    });

    // One handler for every value: a choice changes the column's filter.
    QObject::connect(model, &QAbstractItemModel::dataChanged, menu,
                     [target, col, model](const QModelIndex& first, const QModelIndex&, const QList<int>& roles) {
                         if (target && roles.contains(Qt::CheckStateRole))
                             target->filters().toggleFilterValue(col, model->data(first, Qt::UserRole).toString());
                     });
    return menu;
}

QMenu* validationMenu(EditorController& editor, CellAddress cell, const ValidationChoices::Choices& choices,
                      QWidget* parent) {
    QMenu* menu = newMenu(QMenu::tr("Validation"), "validationMenu", parent);
    const CellAccess& access = editor.access();
    const Sheet* sheet = access.hasActiveSheet() ? &access.activeSheet() : nullptr;
    const bool stored = sheet && cell.row < sheet->rowCount() && cell.col < sheet->columnCount();
    const std::optional<QString> shown =
        stored ? std::optional(sheet->cellAt(cell.row, cell.col).displayValue()) : std::nullopt;
    const QPointer<EditorController> target(&editor);
    if (!choices.problem.isEmpty()) {
        QAction* problem = menu->addAction(literalMenuText(choices.problem));
        problem->setObjectName(QStringLiteral("validationProblem"));
        problem->setEnabled(false);
    }
    for (const QString& value : choices.values)
        QObject::connect(addValue(menu, value, shown && TextUnits::canonicalEquals(value, *shown)),
                         &QAction::triggered, menu, [target, cell, value] {
                             if (target)
                                 target->values().setCellChoice(cell, value);
                         });
    return menu;
}

void popUp(QMenu* menu) {
    menu->popup(QCursor::pos());
}

} // namespace CellPopupMenus
