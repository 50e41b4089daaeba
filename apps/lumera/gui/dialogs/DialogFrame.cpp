/*
 * Lays out a dialog's frame as a column: a header row, the sections, which take the spare height,
 * and a row of buttons. It also provides the fonts, the message line and the window growth that
 * dialogs share. The frame is a plain widget inside a window; Cancel rejects the QDialog around
 * it, while the work of the confirm button is left to those who connect to it.
 */
#include "dialogs/DialogFrame.h"

#include "themes/SuiteTheme.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kInset = 20;
} // namespace

QFont dialogFont(double points, QFont::Weight weight) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    return font;
}

// The family name need not exist on a system; the style hint then asks for a fixed-width
// substitute.
QFont dialogMonospacedFont(double points) {
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(points);
    return font;
}

// An empty text hides the line. The colour is set each time, so a plain message after a warning is
// not left red.
void showDialogMessage(QLabel* line, const QString& text, bool warning) {
    line->setText(text);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText,
                     warning ? QColor(0xD7, 0x26, 0x1E) : SuiteTheme::textSecondary().resolve(line));
    line->setPalette(palette);
    line->setVisible(!text.isEmpty());
}

// Never shrinks the window or widens it: 300 high with 340 wanted becomes 340, or the maximum
// height if that is less.
void growWindowToContent(QWidget* inside) {
    QWidget* window = inside->window();
    if (!window->layout())
        return;
    // A window's minimum follows its layout's hint without a width, which
    // gives a wrapped label one line: ask for the height at this width.
    window->layout()->activate();
    const int wanted =
        std::max(window->sizeHint().height(), window->layout()->totalHeightForWidth(window->width()));
    if (window->height() < wanted)
        window->resize(window->width(), std::min(wanted, window->maximumHeight()));
}

DialogFrame::DialogFrame(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_sections(new QVBoxLayout),
      m_buttons(new QHBoxLayout), m_headerRow(new QHBoxLayout), m_title(new QLabel(title, this)), m_subtitle(new QLabel(subtitle, this)),
      m_cancel(new QPushButton(tr("Cancel"), this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    QFont titleFont = font();
    titleFont.setPointSizeF(13);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    QFont subtitleFont = font();
    subtitleFont.setPointSizeF(11);
    m_subtitle->setFont(subtitleFont);
    m_subtitle->setObjectName(QStringLiteral("dialogSubtitle"));
    m_subtitle->setWordWrap(true);
    QPalette secondary = m_subtitle->palette();
    secondary.setColor(QPalette::WindowText, SuiteTheme::textSecondary().resolve(this));
    m_subtitle->setPalette(secondary);
    m_subtitle->setVisible(!subtitle.isEmpty());

    auto* header = new QVBoxLayout;
    header->setSpacing(2);
    header->addWidget(m_title);
    header->addWidget(m_subtitle);
    m_headerRow->setContentsMargins(kInset, kInset, kInset, 0);
    m_headerRow->setSpacing(8);
    m_headerRow->addLayout(header, 1);
    m_column->addLayout(m_headerRow);

    m_sections->setContentsMargins(kInset, 0, kInset, 0);
    m_sections->setSpacing(0);
    m_column->addLayout(m_sections, 1);

    m_buttons->setContentsMargins(kInset, 0, kInset, kInset);
    // Divides the row: leading buttons go before this stretch, Cancel and the confirm button after
    // it.
    m_buttons->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("dialogCancel"));
    m_cancel->setAutoDefault(false);
    // The window is looked up at the click, as the frame may be put into its dialog after it is
    // built. Outside a QDialog the click does nothing.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (auto* dialog = qobject_cast<QDialog*>(window()))
            dialog->reject();
    });
    m_buttons->addWidget(m_cancel);
    m_column->addLayout(m_buttons);
}

void DialogFrame::addHeaderAccessory(QWidget* accessory) {
    accessory->setParent(this);
    m_headerRow->addWidget(accessory, 0, Qt::AlignVCenter);
}

// Only the button's place changes; its parent and its handler stay.
void DialogFrame::placeCancelInHeader() {
    m_buttons->removeWidget(m_cancel);
    m_headerRow->addWidget(m_cancel, 0, Qt::AlignVCenter);
}

void DialogFrame::addSection(QWidget* section) {
    m_sections->addWidget(section);
}

void DialogFrame::addSection(QLayout* section) {
    m_sections->addLayout(section);
}

// To be called at most once for a frame, which the assertion checks in debug builds.
QPushButton* DialogFrame::addConfirmButton(const QString& text) {
    Q_ASSERT(!m_confirm);
    m_confirm = new QPushButton(text, this);
    m_confirm->setObjectName(QStringLiteral("dialogConfirm"));
    m_confirm->setDefault(true);
    m_confirm->setAutoDefault(true);
    // Connected before the caller gets the button, so `confirmed` is sent ahead of the caller's
    // own clicked handler, even when that handler then refuses.
    connect(m_confirm, &QPushButton::clicked, this, &DialogFrame::confirmed);
    m_buttons->addWidget(m_confirm);
    return m_confirm;
}

QPushButton* DialogFrame::addLeadingButton(const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    // Each new button goes to the far left, before the earlier ones.
    m_buttons->insertWidget(0, button);
    return button;
}
