/*
 * Shows printed lines as text blocks, with their numbers painted in a gutter beside them.
 * showOutput compares the range of lines on screen with the range in the output, then either edits
 * the document or fills it afresh, and records the new range in m_dropped and m_count. The
 * gutter's width and the painted numbers are worked out from those two fields, so they have to
 * match the document before the gutter is sized or painted.
 */
#include "tools/MacroOutputView.h"

#include "dialogs/DialogFrame.h"
#include "themes/SuiteTheme.h"
#include "tools/OutputLines.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

namespace {

constexpr int kNumberColumn = 24;
constexpr int kNumberGap = 8;

// A printed line as one block: its own line breaks become breaks inside it.
QString blockText(const QString& line) {
    QString text = line;
    // The pair goes first: taken one by one, "a\r\nb" would get two breaks instead of one. A line
    // separator stays inside its block, where a newline would start another block and shift the
    // numbers after it.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', QChar::LineSeparator);
    return text;
}

QString joinedBlocks(const QStringList& lines, qsizetype from) {
    QString text;
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (i > from)
            text += u'\n';
        text += blockText(lines[i]);
    }
    return text;
}

} // namespace

class MacroOutputView::Gutter : public QWidget {
public:
    explicit Gutter(MacroOutputView* view) : QWidget(view), m_view(view) {}
    QSize sizeHint() const override { return {m_view->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_view->paintGutter(event); }

private:
    MacroOutputView* m_view;
};

MacroOutputView::MacroOutputView(QWidget* parent) : QPlainTextEdit(parent), m_gutter(new Gutter(this)) {
    setObjectName(QStringLiteral("macroOutput"));
    setReadOnly(true);
    setFont(dialogMonospacedFont(11));
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setPlaceholderText(tr("Run a macro to see output here."));
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    document()->setDocumentMargin(2);
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            m_gutter->scroll(0, dy);
        else
            m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
    });
    updateGutterWidth();
}

int MacroOutputView::gutterWidth() const {
    // Wide enough for the last number shown, at least the usual column.
    const qint64 last = m_dropped + std::max<qsizetype>(m_count, 1);
    const QFontMetrics metrics(dialogMonospacedFont(10));
    const int digits = metrics.horizontalAdvance(QString::number(last));
    return 6 + std::max(kNumberColumn, digits) + kNumberGap;
}

void MacroOutputView::updateGutterWidth() {
    // The margin moves the text aside, and the gutter, a child of the view and not of its
    // viewport, fills the space.
    setViewportMargins(gutterWidth(), 0, 0, 0);
    const QRect area = contentsRect();
    m_gutter->setGeometry(QRect(area.left(), area.top(), gutterWidth(), area.height()));
}

void MacroOutputView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    updateGutterWidth();
}

void MacroOutputView::showOutput(const OutputLines& output) {
    const QStringList& lines = output.lines();
    // Both ends count the dropped lines too. With 5 lines shown and none dropped, shownEnd is 5;
    // an output of 6 lines after 2 dropped has newEnd 8, so lines[3] to lines[5] are appended and
    // the first 2 blocks removed.
    const qint64 shownEnd = m_dropped + m_count;
    const qint64 newEnd = output.dropped() + lines.size();
    QScrollBar* bar = verticalScrollBar();
    const int scrolled = bar->value();

    if (lines.isEmpty()) {
        clear();
        m_dropped = output.dropped();
        // A zero count sends the next lines to the fresh branch: an empty document still holds one
        // block, and appending after it would leave a blank first line.
        m_count = 0;
    } else if (m_count > 0 && output.dropped() >= m_dropped && newEnd >= shownEnd &&
               shownEnd >= output.dropped()) {
        // A continuation: append the new lines, then drop what went.
        QTextCursor cursor(document());
        cursor.beginEditBlock();
        if (newEnd > shownEnd) {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(u'\n' + joinedBlocks(lines, shownEnd - output.dropped()));
        }
        const qint64 gone = output.dropped() - m_dropped;
        if (gone > 0) {
            cursor.movePosition(QTextCursor::Start);
            // When all the old lines are gone this is the first appended block, so the append has
            // to come before the removal.
            const QTextBlock keep = document()->findBlockByNumber(int(gone));
            cursor.setPosition(keep.position(), QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        cursor.endEditBlock();
        m_dropped = output.dropped();
        m_count = lines.size();
    } else {
        setPlainText(joinedBlocks(lines, 0));
        m_dropped = output.dropped();
        m_count = lines.size();
    }
    updateGutterWidth();
    // New lines are followed to the end; otherwise the view stays where it was.
    bar->setValue(newEnd > shownEnd && m_count > 0 ? bar->maximum() : std::min(scrolled, bar->maximum()));
    m_gutter->update();
}

void MacroOutputView::paintGutter(QPaintEvent* event) {
    QPainter painter(m_gutter);
    // The empty document's single block must not get a number next to the placeholder.
    if (m_count == 0)
        return;
    QColor colour = SuiteTheme::textSecondary().resolve(this);
    colour.setAlphaF(colour.alphaF() * 0.5);
    painter.setPen(colour);
    painter.setFont(dialogMonospacedFont(10));
    const int right = m_gutter->width() - kNumberGap;
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    // One text line high, so a wrapped block has its number beside its first line.
    const int lineHeight = fontMetrics().height();
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top()) {
            const QString number = QString::number(m_dropped + block.blockNumber() + 1);
            painter.drawText(QRect(0, top, right, lineHeight), Qt::AlignRight | Qt::AlignVCenter, number);
        }
        top += height;
        block = block.next();
    }
}
