/*
 * Holds a flat list of function definitions and answers the view's queries from it, replacing the
 * whole list in one model reset when the entries differ.
 */
#include "formula/FunctionListModel.h"

FunctionListModel::FunctionListModel(QObject* parent) : QAbstractListModel(parent) {}

void FunctionListModel::setEntries(const QList<FunctionDef>& entries) {
    // Compares ids in order, not the texts. Skipping the reset for an equal list keeps the view's
    // selection and scroll position.
    const auto sameEntries = [&] {
        if (entries.size() != m_entries.size())
            return false;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].id != m_entries[i].id)
                return false;
        }
        return true;
    };
    if (sameEntries())
        return;
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

int FunctionListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FunctionListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const FunctionDef& def = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return def.signature;
    case DescriptionRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        return def.description;
    default:
        return {};
    }
}
