/*
 * Lists the workbook's named ranges as rows, with a form below them for adding or changing one.
 * The constructor builds the form once and ties it to the editor's DataToolState, while the rows
 * are thrown away and built again whenever DocumentBinding reports a change. The row buttons only
 * call the editor's data tools and leave the rows alone. Whether the form adds or updates depends
 * on nmEditingId, which also decides its caption and button texts.
 */
#include "tools/NameManagerDialog.h"

#include "editor/EditorController.h"
#include "grid/CellTextMeasure.h"
#include "themes/SuiteTheme.h"
#include "tools/NamedRangeInput.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextDocument>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The widest a row shows a name or a comment from the file.
constexpr int kShownWidth = 480;

// One line of a name's row (its name, its formula): as much as the row has
// room for, cut with "…", the line whole in its tooltip. It asks for no width
// of its own, so a long formula never pushes the row's buttons out of sight.
class ElidedLine : public QLabel {
public:
    // Text from the file may look like markup, so the label is set to plain text, and the tooltip,
    // which Qt would otherwise test for rich text, gets an escaped copy. The Ignored policy makes
    // the layout disregard the text's width.
    ElidedLine(const QString& text, const QFont& font, QWidget* parent) : QLabel(parent) {
        setFont(font);
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_line = CellTextMeasure::lineStart(text, font, kShownWidth);
        setToolTip(Qt::convertFromPlainText(m_line));
        setText(m_line);
    }
    // QLabel's own minimum would keep the row as wide as its text, so only the height is kept.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Cuts from m_line and not from the text on show, so a row made wider gets back what an
        // earlier cut removed.
        setText(fontMetrics().elidedText(m_line, Qt::ElideRight, width()));
    }

private:
    QString m_line;
};

} // namespace

// m_rows is built on m_list, so m_list has to stay declared before it in the class. The lambdas
// below keep references into the editor's state, which therefore has to outlive the dialog.
NameManagerDialog::NameManagerDialog(EditorController& editor, QWidget* parent)
    : ToolDialogFrame(tr("Name Manager"),
                      tr("Create, edit, and manage named ranges to use in formulas instead of cell references."), 12,
                      12, parent),
      m_editor(editor), m_list(new QWidget(form())), m_rows(new QVBoxLayout(m_list)) {
    EditorState& state = editor.state();
    DataToolState& tools = state.dataTools;

    auto* listSection = new QVBoxLayout;
    listSection->setSpacing(8);
    listSection->addWidget(caption(tr("Defined names"), form()));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    m_list->setObjectName(QStringLiteral("nameList"));
    listSection->addWidget(m_list);
    formLayout()->addLayout(listSection);

    auto* formSection = new QVBoxLayout;
    formSection->setSpacing(8);
    QLabel* formCaption = caption(tr("Define new name"), form());
    formCaption->setObjectName(QStringLiteral("nmFormCaption"));
    formSection->addWidget(formCaption);
    formSection->addWidget(boundField("nmName", tr("Name"), tools.nmName, state, form()));
    auto* refers = new QVBoxLayout;
    refers->setSpacing(4);
    refers->addWidget(caption(tr("Refers to"), form()));
    refers->addWidget(boundField("nmRefersTo", tr("A1:C10"), tools.nmRefersTo, state, form()));
    refers->addWidget(hint(tr("A cell like $P$5, cells like A1:C10, or whole columns or rows like D:D or 3:5."), form()));
    formSection->addLayout(refers);

    auto* scopeRow = new QHBoxLayout;
    scopeRow->setSpacing(12);
    scopeRow->addWidget(caption(tr("Scope"), form()));
    auto* scope = new QComboBox(form());
    scope->setObjectName(QStringLiteral("nmScope"));
    scope->setFont(dialogFont(11));
    // A long sheet name is cut in the box rather than widening the form.
    scope->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    scope->setMinimumContentsLength(14);
    // Each item carries the scope itself as data, since the label of a long sheet name is
    // shortened and can't be used to find the sheet.
    scope->addItem(tr("Workbook"), QString());
    for (const Sheet& sheet : editor.document().sheets)
        scope->addItem(CellTextMeasure::lineStart(sheet.name, scope->font(), kShownWidth), sheet.name);
    // findData gives -1 for a scope that is not in the box, and max turns that into 0, the
    // Workbook item. With sheets Data and Sales, a stored scope of Sales gives 2.
    scope->setCurrentIndex(std::max(0, scope->findData(tools.nmScope())));
    // activated fires only on a choice by the user, so the setCurrentIndex calls here don't write
    // the scope back.
    connect(scope, &QComboBox::activated, this, [&state, &tools, scope](int index) {
        auto action = state.action();
        tools.nmScope = scope->itemData(index).toString();
    });
    tools.nmScope.onChange(scope, [scope, &tools] { scope->setCurrentIndex(std::max(0, scope->findData(tools.nmScope()))); });
    scopeRow->addWidget(scope);
    scopeRow->addStretch(1);
    formSection->addLayout(scopeRow);
    formLayout()->addLayout(formSection);
    formLayout()->addStretch(1);

    // While a name is edited the form says so, and a button leaves the edit
    // for a new name.
    auto* newName = new QPushButton(tr("New Name"), form());
    newName->setObjectName(QStringLiteral("nmNewName"));
    // Without this, Qt could make the button the dialog's default while it has focus, and Return
    // would leave the edit.
    newName->setAutoDefault(false);
    connect(newName, &QPushButton::clicked, this, [&editor] { editor.dataTools().stopEditingNamedRange(); });
    scopeRow->addWidget(newName);

    QPushButton* add = addConfirmButton(tr("Add"));
    // Runs once at the start and again when one of the four values it reads changes. The scope is
    // left out because nothing here depends on it. The confirm button stays disabled until both
    // name and reference hold text.
    const auto refresh = [this, add, formCaption, newName, &tools] {
        const bool editing = tools.nmEditingId().has_value();
        formCaption->setText(editing ? tr("Edit name") : tr("Define new name"));
        add->setText(editing ? tr("Update") : tr("Add"));
        newName->setVisible(editing);
        add->setEnabled(!tools.nmName().isEmpty() && !tools.nmRefersTo().isEmpty());
        setMessage(tools.nmMessage());
    };
    connect(add, &QPushButton::clicked, this, [&editor] { editor.dataTools().saveNamedRange(); });
    tools.nmEditingId.onChange(this, refresh);
    tools.nmName.onChange(this, refresh);
    tools.nmRefersTo.onChange(this, refresh);
    tools.nmMessage.onChange(this, refresh);
    refresh();

    connect(&editor.binding(), &DocumentBinding::changed, this, [this] { rebuildList(); });
    rebuildList();
}

// Empties the layout and fills it from the document, with a placeholder row when there are no
// names. takeAt hands over the layout item but not its widget, so the two are released separately.
void NameManagerDialog::rebuildList() {
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // A row may be deleting itself from its own button: let it finish first.
        if (QWidget* w = item->widget()) {
            // Hidden at once, because deleteLater leaves the old row a child of m_list until
            // control returns to the event loop.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<NamedRange>& names = m_editor.document().namedRanges;
    const QColor secondary = SuiteTheme::textSecondary().resolve(this);
    if (names.isEmpty()) {
        auto* empty = new QWidget(m_list);
        empty->setObjectName(QStringLiteral("nameListEmpty"));
        auto* column = new QVBoxLayout(empty);
        column->setSpacing(8);
        auto* icon = new QLabel(empty);
        icon->setPixmap(QIcon::fromTheme(QStringLiteral("tag"), style()->standardIcon(QStyle::SP_FileDialogInfoView))
                            .pixmap(32, 32));
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* line = new QLabel(tr("No named ranges defined"), empty);
        line->setFont(dialogFont(12, QFont::Medium));
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
        QLabel* help = hint(tr("Create a named range to reference cells by name in formulas"), empty);
        help->setAlignment(Qt::AlignCenter);
        column->addWidget(help);
        line->setStyleSheet(QStringLiteral("color: %1").arg(secondary.name()));
        empty->setMaximumHeight(120);
        m_rows->addWidget(empty);
        return;
    }
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(10);
    for (const NamedRange& name : names) {
        auto* row = new QFrame(m_list);
        row->setObjectName(QStringLiteral("nameRow"));
        // A QLabel is a QFrame too, so without the object name in the selector the background
        // would also be drawn behind each label in the row.
        row->setStyleSheet(QStringLiteral("QFrame#nameRow { background: rgba(128,128,128,28); border-radius: 6px; }"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 8, 10, 8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        auto* title = new ElidedLine(name.name, dialogFont(12, QFont::Bold), row);
        title->setObjectName(QStringLiteral("nameTitle"));
        texts->addWidget(title);
        auto* ref = new ElidedLine(NamedRangeInput::referenceText(name), mono, row);
        ref->setObjectName(QStringLiteral("nameReference"));
        ref->setStyleSheet(QStringLiteral("color: %1").arg(secondary.name()));
        texts->addWidget(ref);
        line->addLayout(texts, 1);
        if (const std::optional<QString> scope = name.scope()) {
            auto* badge = new QLabel(row);
            badge->setTextFormat(Qt::PlainText);
            badge->setFont(dialogFont(9, QFont::Medium));
            // Cut twice: first to the start of the scope's text, then to 160 pixels, a third of
            // kShownWidth, so a long sheet name leaves room for the texts.
            badge->setText(badge->fontMetrics().elidedText(CellTextMeasure::lineStart(*scope, badge->font(), kShownWidth),
                                                           Qt::ElideRight, kShownWidth / 3));
            badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 3px; padding: 2px 6px;")
                                     .arg(secondary.name()));
            line->addWidget(badge);
        }
        auto* edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("nameEdit"));
        edit->setAutoRaise(true);
        edit->setText(tr("Edit"));
        edit->setToolTip(tr("Change the name, its cells or its scope"));
        edit->setAccessibleName(tr("Edit %1").arg(name.name));
        // The id is copied, because the NamedRange reference belongs to this loop and the click
        // comes later, when the list may have changed.
        connect(edit, &QToolButton::clicked, this, [this, id = name.id] { m_editor.dataTools().editNamedRange(id); });
        line->addWidget(edit);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("nameDelete"));
        remove->setAutoRaise(true);
        remove->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete"), style()->standardIcon(QStyle::SP_TrashIcon)));
        remove->setToolTip(tr("Delete"));
        // The button has only an icon, so this tells a screen reader what it does and to which
        // name.
        remove->setAccessibleName(tr("Delete %1").arg(name.name));
        const QUuid id = name.id;
        connect(remove, &QToolButton::clicked, this, [this, id] { m_editor.dataTools().deleteNamedRange(id); });
        line->addWidget(remove);
        m_rows->addWidget(row);
    }
}
