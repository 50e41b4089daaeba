#include "app/TypingFade.h"

#include "editor/EditorState.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

TypingFade::TypingFade(EditorState& state, QObject* parent) : QObject(parent), m_state(state) {
    state.editing.formulaBarText.onChange(this, [this] {
        m_state.editing.isTyping = true;
        m_state.typingTimer.start(); // a pending end is dropped
    });
    state.editing.isTyping.onChange(this, [this] { follow(); });
    state.view.toolbarFadeEnabled.onChange(this, [this] { follow(); });
}

void TypingFade::attach(QWidget* bar) {
    auto* effect = new QGraphicsOpacityEffect(bar);
    effect->setOpacity(targetOpacity());
    bar->setGraphicsEffect(effect);
    bar->installEventFilter(this);
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    m_fades.insert(bar, animation);
    connect(bar, &QObject::destroyed, this, [this, bar] { m_fades.remove(bar); });
}

double TypingFade::targetOpacity() const {
    return m_state.view.toolbarFadeEnabled() && m_state.editing.isTyping() ? fadedOpacity : 1.0;
}

void TypingFade::follow() {
    const double target = targetOpacity();
    for (QPropertyAnimation* animation : std::as_const(m_fades)) {
        // A fade under way turns from where it is.
        animation->stop();
        animation->setDuration(m_duration);
        animation->setStartValue(animation->targetObject()->property("opacity"));
        animation->setEndValue(target);
        animation->start();
    }
}

bool TypingFade::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter && m_state.editing.isTyping()) {
        m_state.typingTimer.stop();
        auto action = m_state.action();
        m_state.editing.isTyping = false;
    }
    return QObject::eventFilter(watched, event);
}
