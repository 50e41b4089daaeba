#pragma once

#include "formula/FunctionCatalogue.h"

#include <QAbstractListModel>

// A list of catalogue entries for a view: the display role is the signature,
// `DescriptionRole` the description. Rows are drawn by FunctionRowDelegate.
class FunctionListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { DescriptionRole = Qt::UserRole + 1 };

    explicit FunctionListModel(QObject* parent = nullptr);

    // Replaces the rows; nothing is signalled when they are the same entries.
    void setEntries(const QList<FunctionDef>& entries);
    const QList<FunctionDef>& entries() const { return m_entries; }
    const FunctionDef& entryAt(int row) const { return m_entries.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<FunctionDef> m_entries;
};
