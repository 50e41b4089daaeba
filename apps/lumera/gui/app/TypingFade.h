#pragma once

#include <QHash>
#include <QObject>

class EditorState;
class QVariantAnimation;
class QWidget;

// The bars that step back while the user types: each change of the formula
// text turns the editor's typing state on and restarts its one-shot timer
// (1.5 s), whose end turns it off. While it is on and the preference to fade
// is set, the attached bars are drawn at half opacity, easing in and out over
// 0.3 s; the pointer entering one of them ends the typing state at once.
//
// A bar fades under a veil of its own background colour laid over it, so
// each control that changes meanwhile is drawn afresh under the veil (an
// opacity effect would blend the new drawing with the old one).
class TypingFade : public QObject {
    Q_OBJECT
public:
    static constexpr double fadedOpacity = 0.5;

    TypingFade(EditorState& state, QObject* parent = nullptr);

    // Fades `bar` with the others and ends typing when the pointer enters it.
    void attach(QWidget* bar);
    // The opacity the bars are at, or moving to.
    double targetOpacity() const;
    // The opacity `bar` is drawn at now (1 for a bar not attached).
    double opacity(const QWidget* bar) const;
    // Length of the fade, 300 ms unless a test shortens it.
    void setFadeDuration(int milliseconds) { m_duration = milliseconds; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Veil;
    void follow();

    EditorState& m_state;
    QHash<QWidget*, Veil*> m_veils; // one per bar, over it
    QVariantAnimation* m_animation;
    int m_duration = 300;
};
