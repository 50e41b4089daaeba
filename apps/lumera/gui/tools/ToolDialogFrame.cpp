#include "tools/ToolDialogFrame.h"

#include "editor/EditorState.h"
#include "editor/LineEditBinding.h"
#include "themes/SuiteTheme.h"

#include <QLabel>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kGap = 18;
constexpr int kHeaderGap = 14;

constexpr int kMaxFormHeight = 560;

// A form area as tall as its form, up to a cap, scrolling beyond it. Lines
// that wrap (a result, a message) count at the width the form has, so the
// area asks for the height they take there.
class FormScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        QWidget* form = widget();
        if (!form)
            return {};
        QSize hint = form->sizeHint();
        const int width = std::max(form->width(), viewport()->width());
        if (form->hasHeightForWidth() && width > 0)
            hint.setHeight(std::max(hint.height(), form->heightForWidth(width)));
        return {hint.width(), std::min(hint.height(), kMaxFormHeight)};
    }
    QSize minimumSizeHint() const override { return {0, std::min(sizeHint().height(), 120)}; }
};

// The window of `area` (the form's scroll area) measures its layouts again
// and grows to what it now asks for, so nothing new hides below the fold.
void growWindowToFit(QWidget* area) {
    QWidget* window = area->window();
    if (window == area || !window->layout())
        return;
    // The scroll area's hint follows its form. Each widget's layout from the
    // area up to the window measures again now, innermost first: a layout's
    // activation reaches its nested layouts, not those of the widgets it
    // holds, and posted requests would come after this measure on a real
    // display.
    area->updateGeometry();
    for (QWidget* w = area->parentWidget(); w; w = w->parentWidget()) {
        if (w->layout()) {
            w->layout()->invalidate();
            w->layout()->activate();
        }
        if (w == window)
            break;
    }
    if (window->isVisible())
        growWindowToContent(area);
}

// When the form grows (a result line appears, rows are added), the window
// grows with it.
class GrowWithForm : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest && !m_pending) {
            m_pending = true;
            auto* form = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [this, form] {
                m_pending = false;
                if (QWidget* area = form->parentWidget() ? form->parentWidget()->parentWidget() : nullptr)
                    growWindowToFit(area);
            });
        }
        return false;
    }

private:
    bool m_pending = false;
};

void makeSecondary(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SuiteTheme::textSecondary().resolve(label));
    label->setPalette(palette);
}
} // namespace

ToolDialogFrame::ToolDialogFrame(const QString& title, const QString& subtitle, int spacing, int inset,
                                 QWidget* parent)
    : DialogFrame(title, subtitle, parent), m_scroll(new FormScrollArea(this)), m_form(new QWidget),
      m_formLayout(new QVBoxLayout(m_form)), m_message(new QLabel(this)), m_body(new QVBoxLayout) {
    m_formLayout->setContentsMargins(0, inset, 0, inset);
    m_formLayout->setSpacing(spacing);
    m_scroll->setObjectName(QStringLiteral("toolForm"));
    m_scroll->setWidget(m_form);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_form->setAutoFillBackground(false);
    m_form->installEventFilter(new GrowWithForm(this));

    auto* body = m_body;
    body->setContentsMargins(0, kHeaderGap, 0, kGap);
    body->setSpacing(6);
    body->addWidget(m_scroll, 1);
    m_message->setObjectName(QStringLiteral("toolMessage"));
    m_message->setFont(dialogFont(11));
    m_message->setWordWrap(true);
    m_message->hide();
    body->addWidget(m_message);
    addSection(body);
}

void ToolDialogFrame::setGaps(int belowHeader, int aboveButtons) {
    m_body->setContentsMargins(0, belowHeader, 0, aboveButtons);
}

void ToolDialogFrame::setBand(QWidget* band) {
    // The band stands above the form's own items.
    band->setParent(m_form);
    m_formLayout->insertWidget(0, band);
}

void ToolDialogFrame::setMessage(const QString& text, bool warning) {
    showDialogMessage(m_message, text, warning);
    // The reason takes room of its own, not the form's.
    if (!text.isEmpty() && isVisible())
        growWindowToContent(this);
}

QLabel* ToolDialogFrame::caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(dialogFont(11, QFont::Medium));
    makeSecondary(label);
    return label;
}

QLabel* ToolDialogFrame::hint(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(dialogFont(10));
    label->setWordWrap(true);
    makeSecondary(label);
    return label;
}

QLineEdit* ToolDialogFrame::boundField(const char* name, const QString& placeholder, Observable<QString>& target,
                                       EditorState& state, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(placeholder);
    edit->setFont(dialogFont(12));
    bindLineEdit(edit, target, state);
    return edit;
}

void ToolDialogFrame::closeWhenConfirmed(EditorState& state, std::function<bool()> run) {
    connect(confirmButton(), &QPushButton::clicked, this, [&state, run = std::move(run)] {
        if (!run())
            return;
        auto action = state.action();
        state.dialogs.presentedSheet = std::nullopt;
    });
}
