#include "uicomponents/FontSizePicker.h"

#include "formatkit/NumberText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <cmath>

namespace {

// The whole text, less spaces and tabs around it, as a C-locale decimal
// number without a minus sign.
std::optional<double> readSize(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    const QStringView trimmed = QStringView(text).mid(begin, end - begin);
    if (trimmed.startsWith(u'-'))
        return std::nullopt;
    return NumberText::parse(trimmed);
}

} // namespace

const QList<int>& FontSizePicker::standardSizes() {
    static const QList<int> sizes{9, 10, 11, 12, 13, 14, 18, 24, 36, 48, 64, 72, 96};
    return sizes;
}

FontSizePicker::FontSizePicker(double fontSize, int width, QWidget* parent)
    : QComboBox(parent), m_size(fontSize) {
    setObjectName(QStringLiteral("fontSizePicker"));
    QFont font = this->font();
    font.setPixelSize(11);
    setFont(font);
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(13);
    setFrame(false);
    setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Button, Qt::transparent);
    setPalette(palette);
    lineEdit()->setFrame(false);
    for (int size : standardSizes())
        addItem(QString::number(size));
    setCurrentIndex(-1);
    setEditText(wholeText(m_size));
    setFixedSize(width, 21);

    // Return and leaving the box read the text; choosing from the list commits
    // that size. A second reading of the same size changes nothing. Return is
    // taken before the combo box sees it, so that it does not match the text
    // against the list on its own.
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &FontSizePicker::applyText);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < standardSizes().size())
            commitSize(standardSizes().at(index));
    });
}

bool FontSizePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            applyText();
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

// Sizes show their whole part, truncated toward zero.
QString FontSizePicker::wholeText(double size) {
    return QString::number(qint64(std::trunc(size)));
}

void FontSizePicker::setFontSize(double size) {
    m_size = size;
    if (lineEdit()->hasFocus())
        return; // never overwrite what is being typed
    if (currentText() != wholeText(size))
        setEditText(wholeText(size));
}

void FontSizePicker::applyText() {
    // Only what the user typed is read: the text the picker put back itself
    // (a size's whole part) must not become the size.
    if (!lineEdit()->isModified())
        return;
    const std::optional<double> typed = readSize(currentText());
    if (typed && *typed >= 1 && *typed <= 999) {
        commitSize(std::round(*typed * 2) / 2);
        return;
    }
    setEditText(wholeText(m_size));
}

void FontSizePicker::commitSize(double size) {
    if (m_updating || std::abs(size - m_size) <= 0.1)
        return;
    m_updating = true;
    m_size = size;
    emit sizeChanged(size);
    setEditText(size == std::trunc(size) ? wholeText(size) : QString::number(size, 'f', 1));
    m_updating = false;
}
