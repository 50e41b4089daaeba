#pragma once

#include <QHash>
#include <QObject>

class EditorState;
class QPropertyAnimation;
class QWidget;

// The bars that step back while the user types: each change of the formula
// text turns the editor's typing state on and restarts its one-shot timer
// (1.5 s), whose end turns it off. While it is on and the preference to fade
// is set, the attached bars are drawn at half opacity, easing in and out over
// 0.3 s; the pointer entering one of them ends the typing state at once.
class TypingFade : public QObject {
    Q_OBJECT
public:
    static constexpr double fadedOpacity = 0.5;

    TypingFade(EditorState& state, QObject* parent = nullptr);

    // Fades `bar` with the others and ends typing when the pointer enters it.
    void attach(QWidget* bar);
    // The opacity the bars are at, or moving to.
    double targetOpacity() const;
    // Length of the fade, 300 ms unless a test shortens it.
    void setFadeDuration(int milliseconds) { m_duration = milliseconds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    EditorState& m_state;
    QHash<QWidget*, QPropertyAnimation*> m_fades; // one per bar, on its opacity effect
    int m_duration = 300;
};
