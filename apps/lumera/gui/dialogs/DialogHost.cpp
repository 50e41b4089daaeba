#include "dialogs/DialogHost.h"

#include "dialogs/WindowQuestion.h"
#include "editor/EditorState.h"

#include <QDialog>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr QSize kEmptySize(160, 60);
} // namespace

DialogHost::DialogHost(EditorState& state, QWidget* window) : QObject(window), m_state(state), m_window(window) {
    state.dialogs.presentedSheet.onChange(this, [this] { follow(); });
}

DialogHost::~DialogHost() {
    // The window goes: its dialog goes with it without writing the state.
    m_shown.reset();
    delete m_dialog;
}

DialogHost::Size DialogHost::sizeOf(PresentedSheet sheet) {
    const auto width = [](int w) { return Size{Size::Width, QSize(w, 0)}; };
    switch (sheet) {
    case PresentedSheet::ColumnWidth:
    case PresentedSheet::RowHeight:
    case PresentedSheet::CommentEditor:
        return width(300);
    case PresentedSheet::PasteSpecial:
        return width(320);
    case PresentedSheet::Sort:
        return width(340);
    case PresentedSheet::GoalSeek:
        return width(360);
    case PresentedSheet::RemoveDuplicates:
    case PresentedSheet::Sparkline:
    case PresentedSheet::WorkbookProtect:
        return width(400);
    case PresentedSheet::ConditionalFormat:
    case PresentedSheet::ProtectSheet:
    case PresentedSheet::Subtotals:
        return width(420);
    case PresentedSheet::DataConsolidation:
    case PresentedSheet::NameManager:
    case PresentedSheet::DataValidation:
        return width(440);
    case PresentedSheet::PivotTable:
        return width(460);
    case PresentedSheet::TextToColumns:
    case PresentedSheet::ScenarioManager:
        return width(480);
    case PresentedSheet::CustomNumberFormat:
        return width(520);
    case PresentedSheet::Solver:
        // Resizable, and grown as constraint rows are added.
        return Size{Size::Minimum, QSize(480, 500)};
    case PresentedSheet::MacroEditor:
        return Size{Size::Minimum, QSize(560, 500)};
    case PresentedSheet::ChartInsert:
        // Taller where the platform's fonts need it, so the preview stays clear of the buttons.
        return Size{Size::Minimum, QSize(480, 560)};
    case PresentedSheet::ChartEdit:
        return Size{Size::Fixed, QSize(480, 580)};
    case PresentedSheet::ExportPDF:
        return width(380);
    }
    return Size{};
}

void DialogHost::registerContent(PresentedSheet sheet, Content content) {
    m_contents.insert(sheet, std::move(content));
    emit contentRegistered(sheet);
}

void DialogHost::follow() {
    const std::optional<PresentedSheet> wanted = m_state.dialogs.presentedSheet();
    if (wanted == m_shown)
        return;
    dismissShown();
    if (wanted)
        open(*wanted);
}

void DialogHost::dismissShown() {
    if (!m_dialog)
        return;
    // Closing to make way is no close by the user: the state already holds
    // what comes next.
    QDialog* old = m_dialog;
    m_dialog = nullptr;
    m_shown.reset();
    old->disconnect(this);
    old->hide();
    old->deleteLater();
    giveBackKeyboard();
}

void DialogHost::giveBackKeyboard() {
    // The window takes the keyboard back, so its menus and shortcuts answer at
    // once (without a window manager nothing else hands it back).
    if (m_window)
        m_window->activateWindow();
}

void DialogHost::open(PresentedSheet sheet) {
    const auto found = m_contents.constFind(sheet);
    if ((m_beforeOpen && !m_beforeOpen()) || (found != m_contents.constEnd() && found->mayOpen && !found->mayOpen())) {
        auto action = m_state.action();
        m_state.dialogs.presentedSheet = std::nullopt;
        return;
    }
    if (found != m_contents.constEnd() && found->onAppear) {
        auto action = m_state.action();
        found->onAppear();
    }

    auto* dialog = new QDialog(m_window);
    // Closed, it gives the keys back to where they were.
    WindowQuestion::returnKeyboardOnClose(dialog);
    dialog->setObjectName(QStringLiteral("dialog_") + presentedSheetId(sheet));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (found != m_contents.constEnd() && found->build)
        column->addWidget(found->build(dialog));
    else
        dialog->setMinimumSize(kEmptySize); // visible, so that it can be closed

    const Size size = sizeOf(sheet);
    switch (size.kind) {
    case Size::Width:
        dialog->setFixedWidth(size.size.width());
        break;
    case Size::Fixed:
        dialog->setFixedSize(size.size);
        break;
    case Size::Minimum:
        // Never below what the content needs on this platform's fonts; it
        // opens at its minimum width, as tall as its content asks there.
        dialog->setMinimumSize(size.size.expandedTo(dialog->minimumSizeHint()));
        dialog->resize(dialog->minimumWidth(),
                       std::max(dialog->minimumHeight(), dialog->hasHeightForWidth()
                                                             ? dialog->heightForWidth(dialog->minimumWidth())
                                                             : dialog->sizeHint().height()));
        break;
    case Size::Content:
        break;
    }

    m_dialog = dialog;
    m_shown = sheet;
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_dialog != dialog)
            return;
        m_dialog = nullptr;
        m_shown.reset();
        giveBackKeyboard();
        auto action = m_state.action();
        m_state.dialogs.presentedSheet = std::nullopt;
    });
    dialog->open();
}
