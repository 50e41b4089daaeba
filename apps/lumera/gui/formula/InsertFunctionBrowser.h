#pragma once

#include "formula/FunctionCatalogue.h"

#include <QFrame>
#include <QList>

class FunctionListModel;
class QLabel;
class QLineEdit;
class QListView;
class CategoryChip;

// The Insert Function browser: a popup under the formula bar's fx button that
// lists the catalogue filtered by a category chip and a search text. A click
// on a row is the pick; from the search field, Up and Down move the chosen row
// (the first after every new filter) and Return picks it.
//
// The search text and the category belong to the presenter, which sets them
// before showing the browser and keeps what the user changes (the change
// signals), so they survive closing. The browser never closes itself after a
// pick: the presenter does.
class InsertFunctionBrowser : public QFrame {
    Q_OBJECT
public:
    explicit InsertFunctionBrowser(QWidget* parent = nullptr);

    QString searchText() const;
    void setSearchText(const QString& text);
    FunctionCategory category() const { return m_category; }
    void setCategory(FunctionCategory category);

    // The entries listed, in catalogue order.
    const QList<FunctionDef>& filteredFunctions() const;
    // "1 result", otherwise "N results".
    static QString resultCountText(int count);
    // The row the keys have chosen, -1 when the list is empty.
    int currentRow() const;

    // Shows the browser below `anchor`, horizontally centred on it and kept on
    // the anchor's screen, with the keyboard focus in the search field.
    void popup(QWidget* anchor);

signals:
    void searchTextChanged(const QString& text);
    void categoryChanged(FunctionCategory category);
    void functionPicked(const FunctionDef& function);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refilter();
    void setCurrentRow(int row);

    FunctionCategory m_category = FunctionCategory::All;
    QLineEdit* m_search;
    QLabel* m_count;
    QList<CategoryChip*> m_chips;
    FunctionListModel* m_model;
    QListView* m_list;
};
