#pragma once

#include "formula/FunctionCatalogue.h"

#include <QFrame>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class ArgumentRow;
class PreviewText;

// The function-arguments panel: one labelled field per argument of one
// catalogue function, the active argument outlined, a preview of the call,
// Cancel and Insert. It floats over the grid; the grid's clicks fill the
// active argument through the presenter.
//
// The panel owns nothing: the presenter sets the function, the values and the
// active index and keeps what the user changes (the signals). The values are
// never resized here: a field past the end of the values reads as empty and
// what is typed into it is dropped. Only a mouse press in a field makes its
// row active; moving between fields with Tab does not.
//
// With the keyboard focus in the panel, Escape asks to cancel and Return to
// insert, the latter only while Insert is enabled.
class FunctionArgumentsPanel : public QFrame {
    Q_OBJECT
public:
    explicit FunctionArgumentsPanel(QWidget* parent = nullptr);

    const FunctionDef& function() const { return m_function; }
    void setFunction(const FunctionDef& function);
    const QStringList& values() const { return m_values; }
    void setValues(const QStringList& values);
    int activeIndex() const { return m_activeIndex; }
    void setActiveIndex(int index);

    // Gives the keyboard to the active argument's field.
    void focusActiveField();

    QString formulaPreview() const;
    bool hasRequiredArgs() const;

signals:
    void valuesEdited(const QStringList& values);
    void activeIndexChanged(int index);
    void insertRequested();
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildRows();
    void refresh();
    void edit(int index, const QString& text);

    FunctionDef m_function;
    QStringList m_values;
    int m_activeIndex = 0;

    QLabel* m_name;
    QLabel* m_description;
    QWidget* m_rowsHost;
    QList<ArgumentRow*> m_rows;
    PreviewText* m_preview;
    QPushButton* m_cancel;
    QPushButton* m_insert;
};
