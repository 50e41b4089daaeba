#pragma once

#include <QFont>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The application font at `points`, as the dialogs and bars of the editor use it.
QFont dialogFont(double points, QFont::Weight weight = QFont::Normal);
// The monospaced font at `points`, for code and output in dialogs.
QFont dialogMonospacedFont(double points);

// Shows `text` on a dialog's message line, red when `warning`, else in the
// secondary colour; the line is hidden while the text is empty.
void showDialogMessage(QLabel* line, const QString& text, bool warning = true);
// Grows the window that holds `inside` to the height its content now needs
// (wrapped lines included), within its maximum; it never shrinks.
void growWindowToContent(QWidget* inside);

// The frame every dialog of the editor shares: a header with a title and a
// second line, content sections and a button row with "Cancel" (Escape) and,
// where the dialog has one, a confirming default button (Return). Sections
// are stacked without spacing, inset 20 left and right; the header is inset
// 20 at the top and the button row 20 at the bottom.
//
// Cancel rejects the dialog the frame is shown in, as Escape does there; the
// dialog host turns every close into an empty presented dialog.
class DialogFrame : public QWidget {
    Q_OBJECT
public:
    DialogFrame(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    // Adds a control at the right end of the header, after the previous one.
    void addHeaderAccessory(QWidget* accessory);
    // Puts "Cancel" at the right end of the header row, beside the title,
    // instead of in the button row.
    void placeCancelInHeader();
    // Adds a content section below the previous one.
    void addSection(QWidget* section);
    void addSection(QLayout* section);
    // The confirming button, default for Return; `confirmed` follows its click.
    QPushButton* addConfirmButton(const QString& text);
    // A button at the leading end of the button row (a destructive one).
    QPushButton* addLeadingButton(const QString& text);

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }

signals:
    void confirmed();

private:
    QVBoxLayout* m_column;
    QVBoxLayout* m_sections;
    QHBoxLayout* m_buttons;
    QHBoxLayout* m_headerRow;
    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_cancel;
    QPushButton* m_confirm = nullptr;
};
