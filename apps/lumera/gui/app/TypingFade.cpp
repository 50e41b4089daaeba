/*
 * Fades a set of bars together with one shared animation, whose value goes to a veil laid over
 * each bar. A change of formula text, or the pointer entering a bar, only alters the typing state.
 * The subscriptions to that state and to the preference then call follow(), which picks the target
 * and starts the fade.
 */
#include "app/TypingFade.h"

#include "editor/EditorState.h"

#include <QEvent>
#include <algorithm>
#include <QPainter>
#include <QVariantAnimation>
#include <QWidget>

// Covers its bar and paints the bar's background colour at 1 - opacity; the
// pointer passes through it.
class TypingFade::Veil : public QWidget {
public:
    explicit Veil(QWidget* bar) : QWidget(bar) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(bar->rect());
        hide();
    }
    // The opacity the bar seems to have, not the veil's own: at 1.0 the veil is hidden.
    double opacity = 1.0;
    void setOpacity(double value) {
        if (value == opacity)
            return;
        opacity = value;
        setVisible(opacity < 1.0);
        // Still false after setVisible(true) while the bar itself is hidden, when there is nothing
        // to repaint.
        if (isVisible()) {
            raise();
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QColor veil = parentWidget()->palette().color(parentWidget()->backgroundRole());
        // An opacity of 0.5 gives an alpha of 0.5, and 0.8 gives 0.2; the clamp keeps the alpha in
        // the range a colour accepts.
        veil.setAlphaF(float(std::clamp(1.0 - opacity, 0.0, 1.0)));
        QPainter(this).fillRect(rect(), veil);
    }
};

TypingFade::TypingFade(EditorState& state, QObject* parent)
    : QObject(parent), m_state(state), m_animation(new QVariantAnimation(this)) {
    m_animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_animation->setStartValue(1.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        for (Veil* veil : std::as_const(m_veils))
            veil->setOpacity(value.toDouble());
    });
    state.editing.formulaBarText.onChange(this, [this] {
        m_state.editing.isTyping = true;
        m_state.typingTimer.start(); // a pending end is dropped
    });
    state.editing.isTyping.onChange(this, [this] { follow(); });
    state.view.toolbarFadeEnabled.onChange(this, [this] { follow(); });
}

void TypingFade::attach(QWidget* bar) {
    auto* veil = new Veil(bar);
    // A bar attached in mid-fade joins at the current value, otherwise it takes the target at
    // once. All veils thus share one opacity, which follow() relies on.
    veil->setOpacity(m_animation->state() == QAbstractAnimation::Running ? m_animation->currentValue().toDouble()
                                                                          : targetOpacity());
    bar->installEventFilter(this);
    m_veils.insert(bar, veil);
    // The veil is a child of the bar and is deleted with it, so only the entry has to go, before a
    // later loop meets a dangling pointer.
    connect(bar, &QObject::destroyed, this, [this, bar] { m_veils.remove(bar); });
}

double TypingFade::targetOpacity() const {
    return m_state.view.toolbarFadeEnabled() && m_state.editing.isTyping() ? fadedOpacity : 1.0;
}

double TypingFade::opacity(const QWidget* bar) const {
    const Veil* veil = m_veils.value(const_cast<QWidget*>(bar));
    return veil ? veil->opacity : 1.0;
}

void TypingFade::follow() {
    // Any one veil can speak for all of them. If typing ends when a fade has reached 0.7, the next
    // one runs from 0.7 to 1.0 over the full duration.
    const double target = targetOpacity();
    // A fade under way turns from where it is.
    const double from = m_veils.isEmpty() ? 1.0 : (*m_veils.cbegin())->opacity;
    m_animation->stop();
    // With no way to go or no time to take, the value is set directly.
    if (m_duration <= 0 || from == target) {
        for (Veil* veil : std::as_const(m_veils))
            veil->setOpacity(target);
        return;
    }
    m_animation->setDuration(m_duration);
    m_animation->setStartValue(from);
    m_animation->setEndValue(target);
    m_animation->start();
}

bool TypingFade::eventFilter(QObject* watched, QEvent* event) {
    auto* bar = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Resize && bar) {
        // The veil keeps covering the whole bar, whatever its size now.
        if (Veil* veil = m_veils.value(bar))
            veil->setGeometry(bar->rect());
    } else if (event->type() == QEvent::ChildAdded && bar) {
        // A child added later is stacked above the veil and would show unfaded. A hidden veil can
        // wait, since setOpacity() raises it when it appears.
        if (Veil* veil = m_veils.value(bar); veil && veil->isVisible())
            veil->raise();
    } else if (event->type() == QEvent::Enter && m_state.editing.isTyping()) {
        // Typing ends here, so the timer's pending end is no longer wanted.
        m_state.typingTimer.stop();
        auto action = m_state.action();
        m_state.editing.isTyping = false;
    }
    // The filter only watches: the base returns false, so the bar still gets each event.
    return QObject::eventFilter(watched, event);
}
