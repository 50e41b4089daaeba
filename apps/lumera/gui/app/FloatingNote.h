#pragma once

#include <QLabel>

class QTimer;

// A small note in the tooltip's colours that floats over a window's content,
// next to what it is about: why the name box did not jump, a validation
// rule's input message. It takes no keyboard and no clicks.
class FloatingNote : public QLabel {
    Q_OBJECT
public:
    explicit FloatingNote(QWidget* parent);

    // Shows `text` with its top-left corner at `at` (in the parent's
    // coordinates), kept inside the parent; hides itself after
    // `milliseconds` unless that is 0.
    void showAt(const QString& text, QPoint at, int milliseconds = 0);

private:
    static constexpr int kMaximumWidth = 320;
    QTimer* m_hide;
};
