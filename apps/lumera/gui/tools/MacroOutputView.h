#pragma once

#include <QPlainTextEdit>

class OutputLines;

// The macro editor's output panel: one text block per printed line, each with
// its one-based number in a gutter at the left, the line wrapping beside it.
// A line break inside a printed line stays inside its block. The text document
// lays out only what is shown, so a panel of 100,000 lines appends and
// scrolls as fast as a short one; it shows the placeholder while empty and
// scrolls to the end when new lines come.
class MacroOutputView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MacroOutputView(QWidget* parent = nullptr);

    // Shows `output`: appends what is new and drops what it dropped, or shows
    // it afresh when it is no continuation of what is shown.
    void showOutput(const OutputLines& output);
    // The number of the first line shown (lines dropped before it, plus one).
    qint64 firstNumber() const { return m_dropped + 1; }
    int gutterWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class Gutter;
    void paintGutter(QPaintEvent* event);
    void updateGutterWidth();

    Gutter* m_gutter;
    qint64 m_dropped = 0; // lines dropped before the first block
    qsizetype m_count = 0; // lines shown
};
