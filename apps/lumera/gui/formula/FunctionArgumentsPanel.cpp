/*
 * Edits the arguments of one function call while treating the argument values as state shared with
 * a presenter. Values, active index and function come in through the setters, and refresh writes
 * them into the rows, the preview and the Insert button. What the user types or presses goes the
 * other way: it is stored here first, refresh runs, and then a signal reports it. The setters
 * themselves emit nothing, and they ignore unchanged values and indexes, so a presenter can hand a
 * reported change straight back without a loop.
 */
#include "formula/FunctionArgumentsPanel.h"

#include "uicomponents/KitPrimitives.h"
#include "themes/PaletteBinding.h"
#include "themes/SuiteTheme.h"
#include "formula/FormulaAssistStyle.h"
#include "formula/FunctionArguments.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using FormulaAssistStyle::label;
using FormulaAssistStyle::monoFont;
using FormulaAssistStyle::systemFont;

// One argument: its name right-aligned in a column of 100, and its field with
// an accent outline while the row is the active one.
class ArgumentRow : public QWidget {
public:
    ArgumentRow(const QString& name, bool optional, QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 3, 3, 3);
        layout->setSpacing(8);
        m_label = new QLabel(name, this);
        m_label->setFixedWidth(100);
        m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(m_label);
        m_field = new QLineEdit(this);
        m_field->setFont(monoFont(12));
        m_field->setPlaceholderText(optional ? FunctionArgumentsPanel::tr("optional")
                                             : FunctionArgumentsPanel::tr("required"));
        layout->addWidget(m_field, 1);
        setActive(false);
    }

    QLineEdit* field() const { return m_field; }
    QLabel* nameLabel() const { return m_label; }
    bool isActive() const { return m_active; }
    // Switches the label's weight and colour binding, then repaints for the outline. The
    // constructor calls it once so that a new row starts with the inactive font and colour.
    void setActive(bool active) {
        m_active = active;
        m_label->setFont(systemFont(12, active ? QFont::DemiBold : QFont::Normal));
        PaletteBinding::bind(m_label, QPalette::WindowText,
                             active ? SuiteTheme::textPrimary() : SuiteTheme::textSecondary());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_active)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(SuiteTheme::accentBlue().resolve(this), 2));
        p.setBrush(Qt::NoBrush);
        // The 2 wide pen is centred 1.5 outside the field, so it covers the band from 0.5 to 2.5
        // around it. The row's margin of 3 leaves room for that band; a smaller margin would let
        // the widget's edge cut the outline.
        p.drawRoundedRect(QRectF(m_field->geometry()).adjusted(-1.5, -1.5, 1.5, 1.5), 5, 5);
    }

private:
    QLabel* m_label;
    QLineEdit* m_field;
    bool m_active = false;
};

// The preview formula in a monospaced font, wrapped anywhere (formulas have
// few blanks) and cut to at most two lines.
class PreviewText : public QWidget {
public:
    explicit PreviewText(QWidget* parent) : QWidget(parent) {
        setFont(monoFont(12));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QString text() const { return m_text; }
    void setText(const QString& text) {
        m_text = text;
        // A longer formula may need a second line, so the layout has to ask for the height again;
        // a repaint alone would keep the old height.
        updateGeometry();
        update();
    }

    bool hasHeightForWidth() const override { return true; }
    // Measures the wrapped text in a practically unlimited height and turns the result into whole
    // lines. With a line spacing of 15, a text 45 high counts as 3 lines, is clamped to 2 and
    // gives 30. The lower bound keeps one line's height for an empty text, and the max calls avoid
    // a zero width and a division by zero.
    int heightForWidth(int width) const override {
        const QFontMetrics metrics(font());
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, std::max(width, 1), 10000), Qt::TextWrapAnywhere, m_text);
        const int lines = std::clamp(needed.height() / std::max(metrics.lineSpacing(), 1), 1, 2);
        return lines * metrics.lineSpacing();
    }
    // The fallback of 388 is the panel's width of 420 less the preview's side margins of 16 each.
    QSize sizeHint() const override { return QSize(200, heightForWidth(width() > 0 ? width() : 388)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(SuiteTheme::textPrimary().resolve(this));
        p.drawText(rect(), Qt::TextWrapAnywhere | Qt::AlignLeft | Qt::AlignTop, m_text);
    }

private:
    QString m_text;
};

FunctionArgumentsPanel::FunctionArgumentsPanel(QWidget* parent) : QFrame(parent) {
    setFixedWidth(420);
    setAttribute(Qt::WA_StyledBackground, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(16, 14, 16, 10);
    header->setSpacing(4);
    m_name = label(QString(), monoFont(16, QFont::Bold), SuiteTheme::textPrimary(), this);
    m_description = label(QString(), systemFont(12), SuiteTheme::textSecondary(), this);
    m_description->setWordWrap(true);
    header->addWidget(m_name);
    header->addWidget(m_description);
    layout->addLayout(header);
    layout->addWidget(new DividerLine(this));

    m_rowsHost = new QWidget(this);
    auto* rows = new QVBoxLayout(m_rowsHost);
    // The 13 on the top, right and bottom adds up with the 3 inside each row to 16, which lines
    // the fields up with the right margin of the other sections.
    rows->setContentsMargins(16, 13, 13, 13);
    rows->setSpacing(2);
    layout->addWidget(m_rowsHost);
    layout->addWidget(new DividerLine(this));

    auto* preview = new QVBoxLayout;
    preview->setContentsMargins(16, 8, 16, 8);
    preview->setSpacing(4);
    preview->addWidget(
        label(tr("Formula:"), systemFont(11, QFont::Medium), SuiteTheme::textSecondary(), this));
    m_preview = new PreviewText(this);
    preview->addWidget(m_preview);
    layout->addLayout(preview);
    layout->addWidget(new DividerLine(this));

    QLabel* hint = label(tr("Click cells in the spreadsheet to fill the selected argument."), systemFont(11),
                         SuiteTheme::textSecondary(), this);
    hint->setWordWrap(true);
    hint->setContentsMargins(16, 6, 16, 6);
    layout->addWidget(hint);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 4, 16, 14);
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_insert = new QPushButton(tr("Insert"), this);
    m_insert->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_insert);
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &FunctionArgumentsPanel::cancelRequested);
    // The condition is checked again at the click, so the signal never goes out while
    // hasRequiredArgs is false, whatever state the button is in.
    connect(m_insert, &QPushButton::clicked, this, [this] {
        if (hasRequiredArgs())
            emit insertRequested();
    });

    FormulaAssistStyle::addShadow(this, 0.2, 12, 4);

    refresh();
}

// Replaces the rows but leaves the values and the active index as they were. The new rows are
// therefore filled at once from the current values, until setValues brings others.
void FunctionArgumentsPanel::setFunction(const FunctionDef& function) {
    m_function = function;
    m_name->setText(function.name);
    m_description->setText(function.description);
    rebuildRows();
    refresh();
}

// The early return matters after an edit: the same values coming back from a listener cause no
// second refresh.
void FunctionArgumentsPanel::setValues(const QStringList& values) {
    if (values == m_values)
        return;
    m_values = values;
    refresh();
}

void FunctionArgumentsPanel::setActiveIndex(int index) {
    if (index == m_activeIndex)
        return;
    // The index is not checked against the rows. One outside their range leaves no row outlined,
    // and focusActiveField then does nothing.
    m_activeIndex = index;
    refresh();
}

void FunctionArgumentsPanel::focusActiveField() {
    if (m_activeIndex >= 0 && m_activeIndex < m_rows.size()) {
        QLineEdit* field = m_rows[m_activeIndex]->field();
        field->setFocus(Qt::OtherFocusReason);
        // Puts the caret after the existing text without selecting it, so typing continues the
        // argument instead of replacing it.
        field->end(false);
    }
}

QString FunctionArgumentsPanel::formulaPreview() const {
    return FunctionArguments::preview(m_function.name, m_values);
}

bool FunctionArgumentsPanel::hasRequiredArgs() const {
    return FunctionArguments::hasRequiredArgs(m_function, m_values);
}

// Throws all rows away and builds one for each argument name, in order. The row's position is also
// its index into the values, and the lambda captures it by value. That stays right because rows
// are replaced as a whole, never inserted or removed singly.
void FunctionArgumentsPanel::rebuildRows() {
    qDeleteAll(m_rows);
    m_rows.clear();
    const QStringList names = m_function.argumentNames();
    for (int i = 0; i < names.size(); ++i) {
        auto* row = new ArgumentRow(names[i], FunctionArguments::isOptional(m_function, i), m_rowsHost);
        m_rowsHost->layout()->addWidget(row);
        // The field receives the mouse press itself, so the panel can learn of it only by
        // filtering the field's events.
        row->field()->installEventFilter(this);
        connect(row->field(), &QLineEdit::textEdited, this,
                [this, i](const QString& text) { edit(i, text); });
        m_rows.append(row);
    }
    m_rowsHost->setVisible(!m_rows.isEmpty());
}

// Handles typing in one field. It is connected to textEdited, which setText does not emit, so the
// texts written here and in refresh do not come back as edits.
void FunctionArgumentsPanel::edit(int index, const QString& text) {
    if (index >= m_values.size()) {
        // With two values and three rows, typing in row 2 has nowhere to go; the field is emptied
        // to match what refresh would show.
        m_rows[index]->field()->setText(QString());
        return;
    }
    m_values[index] = text;
    refresh();
    // Emitted last, when the preview and the Insert button already reflect the new text.
    emit valuesEdited(m_values);
}

void FunctionArgumentsPanel::refresh() {
    for (int i = 0; i < m_rows.size(); ++i) {
        ArgumentRow* row = m_rows[i];
        const QString value = i < m_values.size() ? m_values[i] : QString();
        // setText moves the caret to the end and drops the undo history, so an unchanged field
        // must be left alone. Otherwise a character typed in the middle of an argument would send
        // the caret to its end.
        if (row->field()->text() != value)
            row->field()->setText(value);
        if (row->isActive() != (i == m_activeIndex))
            row->setActive(i == m_activeIndex);
    }
    m_preview->setText(formulaPreview());
    m_insert->setEnabled(hasRequiredArgs());
}

// Makes the pressed field's row active and reports it, unless it is active already. The event is
// passed on, so the field still takes the focus and places its caret.
bool FunctionArgumentsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (watched == m_rows[i]->field() && i != m_activeIndex) {
                m_activeIndex = i;
                refresh();
                emit activeIndexChanged(i);
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void FunctionArgumentsPanel::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter carries KeypadModifier, so that one is let through. Any other modifier,
    // as in Shift+Return, leaves the key to the base class.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QFrame::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        emit cancelRequested();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (hasRequiredArgs())
            emit insertRequested();
        // Return is consumed even when required arguments are missing, so it does not travel on to
        // a parent widget.
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}

void FunctionArgumentsPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(SuiteTheme::dividerColor().resolve(this), 1));
    p.setBrush(SuiteTheme::windowBg().resolve(this));
    // The half-pixel inset centres the 1 wide border on whole pixels and keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}
