#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

// A note across the top of a window's content: what an opened file holds
// that the workbook shows differently or cannot keep. It asks nothing and
// takes no keyboard, so the window's first clicks and keys reach the name
// box and the cells; its close button ("noteClose") hides it.
class NoteBar : public QFrame {
    Q_OBJECT
public:
    explicit NoteBar(QWidget* parent);

    // Shows `text` and, under it in smaller type, `detail` (may be empty).
    void showNote(const QString& text, const QString& detail = {});
    QString text() const;
    QString detail() const;
    QToolButton* closeButton() const { return m_close; }

private:
    QLabel* m_text;
    QLabel* m_detail;
    QToolButton* m_close;
};
