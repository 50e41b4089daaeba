/*
 * Ties the widgets that describe one conditional-format rule to the editor's state, in both
 * directions. Input handlers write to the state inside an action; changes of the state, the
 * selection or the document then call refresh, which sets the widgets from the state again. The
 * colours of scales and data bars live in the same two value properties as the bounds, so the rule
 * type decides what those texts mean. Sections are built once and shown or hidden by kind, and the
 * list of stored rules is rebuilt only when it differs from the one last shown.
 */
#include "dialogs/ConditionalFormatDialog.h"

#include "dialogs/ColorSwatchButton.h"
#include "editor/DialogText.h"
#include "editor/EditorController.h"
#include "themes/HexStringColor.h"
#include "uicomponents/KitPrimitives.h"
#include "themes/SuiteTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The label is only marked for translation here and goes through tr when the picker is filled. The
// key is what the state keeps as its rule type and what the tests below compare.
struct Kind {
    const char* label;
    const char* key;
};

// The kinds offered, in the picker's order.
constexpr Kind kKinds[] = {
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Greater than"), "greaterThan"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Greater than or equal to"), "greaterOrEqual"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Less than"), "lessThan"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Less than or equal to"), "lessOrEqual"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Equal to"), "equalTo"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Not equal to"), "notEqualTo"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Between"), "between"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Not between"), "notBetween"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Text contains"), "textContains"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Text does not contain"), "textNotContains"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Text starts with"), "textStartsWith"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Text ends with"), "textEndsWith"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Is blank"), "isBlank"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Is not blank"), "isNotBlank"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Duplicate values"), "duplicateValues"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Unique values"), "uniqueValues"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Above average"), "aboveAverage"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Below average"), "belowAverage"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Top N"), "topN"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Bottom N"), "bottomN"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "2-Color Scale"), "colorScale2"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "3-Color Scale"), "colorScale3"},
    {QT_TRANSLATE_NOOP("ConditionalFormatDialog", "Data Bar"), "dataBar"},
};

// The match is exact, case included. A key that is in no group gets no value field, but refresh
// still shows it the format section, as it is no colour kind.
bool isOneOf(const QString& key, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

// These six keep their bound in cfValue1, and their field's placeholder offers a number, a cell or
// a formula.
bool comparesOneBound(const QString& key) {
    return isOneOf(key, {"greaterThan", "greaterOrEqual", "lessThan", "lessOrEqual", "equalTo", "notEqualTo"});
}

// Low is cfValue1 and High cfValue2; these two kinds use the row of two fields instead of the
// single one.
bool hasTwoBounds(const QString& key) {
    return isOneOf(key, {"between", "notBetween"});
}

bool isTextKind(const QString& key) {
    return isOneOf(key, {"textContains", "textNotContains", "textStartsWith", "textEndsWith"});
}

// Twelve of the 23 kinds: six comparisons, four text tests, topN and bottomN. The blank,
// duplicate, unique and average kinds show no value widget at all.
bool hasOneValue(const QString& key) {
    return comparesOneBound(key) || isTextKind(key) || isOneOf(key, {"topN", "bottomN"});
}

// These kinds take their colours from swatches that write to cfValue1 and cfValue2, so the format
// and preview sections are hidden for them.
bool isColorKind(const QString& key) {
    return isOneOf(key, {"colorScale2", "colorScale3", "dataBar"});
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(dialogFont(11, QFont::Medium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, SuiteTheme::textSecondary().resolve(parent));
    label->setPalette(palette);
    return label;
}

QLabel* smallLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(dialogFont(11));
    return label;
}

// A section widget with its own column, inset `top` above.
QWidget* section(const char* name, QWidget* parent, int top, int spacing, QBoxLayout** layout,
                 QBoxLayout::Direction direction = QBoxLayout::TopToBottom) {
    // The caller gets the widget, to show or hide as a whole, and through `layout` the box to
    // fill. The box belongs to the widget.
    auto* widget = new QWidget(parent);
    widget->setObjectName(QString::fromLatin1(name));
    auto* box = new QBoxLayout(direction, widget);
    box->setContentsMargins(0, top, 0, 0);
    box->setSpacing(spacing);
    *layout = box;
    return widget;
}

// Writes the alpha first, as #AARRGGBB: white at half opacity becomes #80ffffff. The plain name()
// would drop the alpha, and the rule rows rely on it.
QString cssColor(const QColor& color) {
    return color.name(QColor::HexArgb);
}

// A 16-point rounded square of a rule's fill colour.
class FillSquare : public QWidget {
public:
    FillSquare(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawRoundedRect(QRectF(rect()), 3, 3);
    }

private:
    QColor m_color;
};

} // namespace

// Sections are added in the order they appear. The listeners and the first refresh come last,
// because refresh touches the widgets of every section and the Apply button, so they must all
// exist by then.
ConditionalFormatDialog::ConditionalFormatDialog(EditorController& editor, QWidget* parent)
    : DialogFrame(tr("Conditional Formatting"), QString(), parent), m_editor(editor) {
    EditorState& state = editor.state();
    ConditionalFormatState& cf = state.conditionalFormat;
    // The frame hid this line because the subtitle passed to it is empty. refresh sets its text
    // but not its visibility.
    subtitleLabel()->setVisible(true);

    // The rule: its kind, then its value fields, then why Apply is off.
    QBoxLayout* rule = nullptr;
    addSection(section("cfRuleSection", this, 14, 8, &rule));
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("cfRuleType"));
    m_kind->setAccessibleName(tr("Rule type"));
    for (const Kind& kind : kKinds)
        m_kind->addItem(tr(kind.label), QString::fromLatin1(kind.key));
    rule->addWidget(m_kind);
    // activated is sent for the user's choice only, so setCurrentIndex in refresh does not write
    // the kind back.
    connect(m_kind, &QComboBox::activated, this, [this, &state](int index) {
        auto action = state.action();
        state.conditionalFormat.cfRuleType = m_kind->itemData(index).toString();
    });
    // textEdited is not sent by setText, so refresh can fill a field without a write back. The
    // handler holds the target by reference: the property must outlive the field, as those of the
    // editor's state passed here do.
    const auto field = [this, &state](const char* name, const QString& placeholder, Observable<QString>& target) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(placeholder);
        edit->setAccessibleName(placeholder);
        connect(edit, &QLineEdit::textEdited, this, [&state, &target](const QString& text) {
            auto action = state.action();
            target = text;
        });
        return edit;
    };
    // Shares cfValue1 with m_low below. No kind shows both fields, and refresh gives both the same
    // text.
    m_value = field("cfValue", tr("Value"), cf.cfValue1);
    rule->addWidget(m_value);
    m_betweenRow = new QWidget(this);
    auto* between = new QHBoxLayout(m_betweenRow);
    between->setContentsMargins(0, 0, 0, 0);
    between->setSpacing(8);
    m_low = field("cfLow", tr("Low"), cf.cfValue1);
    m_high = field("cfHigh", tr("High"), cf.cfValue2);
    auto* to = smallLabel(tr("to"), m_betweenRow);
    QPalette secondary = to->palette();
    secondary.setColor(QPalette::WindowText, SuiteTheme::textSecondary().resolve(this));
    to->setPalette(secondary);
    between->addWidget(m_low, 1);
    between->addWidget(to);
    between->addWidget(m_high, 1);
    rule->addWidget(m_betweenRow);
    m_blocker = smallLabel(QString(), this);
    m_blocker->setObjectName(QStringLiteral("cfBlocker"));
    m_blocker->setPalette(secondary);
    m_blocker->setWordWrap(true);
    // The line keeps its place when it empties or changes (its longest reasons
    // take three lines), so the buttons below stay put while a bound is typed.
    m_blocker->setMinimumHeight(3 * m_blocker->fontMetrics().lineSpacing());
    // A short reason stays right under the fields instead of floating in the middle of the three
    // lines.
    m_blocker->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rule->addWidget(m_blocker);

    m_format = buildFormatSection();
    addSection(m_format);
    m_preview = buildPreviewSection();
    addSection(m_preview);
    m_scale2 = buildScaleSection(false);
    addSection(m_scale2);
    m_scale3 = buildScaleSection(true);
    addSection(m_scale3);
    m_dataBar = buildDataBarSection();
    addSection(m_dataBar);
    m_rules = buildRulesSection();
    addSection(m_rules);
    auto* gap = new QWidget(this);
    gap->setFixedHeight(16);
    addSection(gap);

    QPushButton* apply = addConfirmButton(tr("Apply"));
    connect(apply, &QPushButton::clicked, this, [this, &state] {
        if (!m_editor.conditionalFormats().applyConditionalFormatRule())
            return; // refused (a protected sheet): the dialog stays
        // Covers only the closing; the rule has been stored before this action starts.
        auto action = state.action();
        state.dialogs.presentedSheet = std::nullopt;
    });

    // The rule's properties feed the fields, the sample and the Apply check; the selection feeds
    // the range in the subtitle, and the sheet index the list of rules. A property that refresh
    // comes to read must be added here, or the dialog shows its old value.
    for (ChangeBatch::Entry* entry : std::initializer_list<ChangeBatch::Entry*>{
             &cf.cfRuleType, &cf.cfValue1, &cf.cfValue2, &cf.cfFillColor, &cf.cfFontColor, &cf.cfBold,
             &cf.cfItalic, &state.selection.selectedCell, &state.selection.selectionEnd,
             &state.selection.innerCurrent, &state.selection.activeSheetIndex})
        entry->onChange(this, [this] { refresh(); });
    // The listed rules come from the active sheet and not from the properties above, so changes of
    // the document need a listener of their own.
    connect(&editor.binding(), &DocumentBinding::changed, this, [this] { refresh(); });
    refresh();
}

// isVisibleTo asks what refresh has chosen to show inside the dialog, whether or not the windows
// around it are on screen yet. For "between" the focus goes to Low, for "isBlank" or "dataBar" to
// the picker.
void ConditionalFormatDialog::showEvent(QShowEvent* event) {
    DialogFrame::showEvent(event);
    // The dialog's first control in the focus chain is its Cancel button:
    // the keyboard goes to the bound to type, else to the rule's kind.
    QWidget* first = m_value->isVisibleTo(this) ? static_cast<QWidget*>(m_value)
                     : m_betweenRow->isVisibleTo(this) ? static_cast<QWidget*>(m_low)
                                                       : static_cast<QWidget*>(m_kind);
    first->setFocus(Qt::OtherFocusReason);
}

// The swatches read and write their property themselves, so no member keeps them. The check boxes
// are set by refresh and so are kept in m_bold and m_italic.
QWidget* ConditionalFormatDialog::buildFormatSection() {
    EditorState& state = m_editor.state();
    ConditionalFormatState& cf = state.conditionalFormat;
    QBoxLayout* column = nullptr;
    QWidget* format = section("cfFormatSection", this, 12, 8, &column);
    column->addWidget(caption(tr("Format"), format));
    struct Swatch {
        const char* hex;
        const char* name;
    };
    const auto swatchRow = [&](const char* key, const QString& label, Observable<QString>& target,
                               std::initializer_list<Swatch> swatches) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        QLabel* title = smallLabel(label, format);
        // One width for both titles, so that the fill and font swatches line up in columns.
        title->setFixedWidth(40);
        row->addWidget(title);
        for (const Swatch& s : swatches) {
            auto* swatch = new ColorSwatchButton(QString::fromLatin1(s.hex), tr(s.name), target, state, format);
            // Built from the untranslated name, so the first one is "fill:Red" in every language.
            swatch->setObjectName(QStringLiteral("%1:%2").arg(QLatin1String(key), QLatin1String(s.name)));
            row->addWidget(swatch);
        }
        row->addStretch(1);
        column->addLayout(row);
    };
    swatchRow("fill", tr("Fill:"), cf.cfFillColor,
              {{"FFCCCC", QT_TR_NOOP("Red")},
               {"CCFFCC", QT_TR_NOOP("Green")},
               {"FFFFCC", QT_TR_NOOP("Yellow")},
               {"CCE5FF", QT_TR_NOOP("Blue")},
               {"FFE0CC", QT_TR_NOOP("Orange")},
               {"", QT_TR_NOOP("None")}});
    swatchRow("font", tr("Font:"), cf.cfFontColor,
              {{"000000", QT_TR_NOOP("Black")},
               {"FFFFFF", QT_TR_NOOP("White")},
               {"C65911", QT_TR_NOOP("Brown")},
               {"0563C1", QT_TR_NOOP("Dark Blue")},
               {"70AD47", QT_TR_NOOP("Green")},
               {"", QT_TR_NOOP("None")}});
    auto* styles = new QHBoxLayout;
    styles->setSpacing(16);
    const auto check = [&](const char* name, const QString& text, Observable<bool>& target) {
        auto* box = new QCheckBox(text, format);
        box->setObjectName(QString::fromLatin1(name));
        box->setFont(dialogFont(12));
        // toggled is also sent when refresh calls setChecked with a different value, but what is
        // then written is the value the state already holds. The captured names are references, so
        // the handler reaches the state's own objects after this method has returned.
        connect(box, &QCheckBox::toggled, this, [&state, &target](bool on) {
            auto action = state.action();
            target = on;
        });
        styles->addWidget(box);
        return box;
    };
    m_bold = check("cfBold", tr("Bold"), cf.cfBold);
    m_italic = check("cfItalic", tr("Italic"), cf.cfItalic);
    styles->addStretch(1);
    column->addLayout(styles);
    return format;
}

// Only makes the label; refresh gives it the rule's font and colours. The stretch after it keeps
// its background as narrow as the word and its padding.
QWidget* ConditionalFormatDialog::buildPreviewSection() {
    QBoxLayout* column = nullptr;
    QWidget* preview = section("cfPreviewSection", this, 10, 4, &column);
    column->addWidget(caption(tr("Preview"), preview));
    m_sample = new QLabel(tr("Sample"), preview);
    m_sample->setObjectName(QStringLiteral("cfSample"));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(m_sample);
    row->addStretch(1);
    column->addLayout(row);
    return preview;
}

// Called once for each scale, so both sections exist side by side and refresh shows at most one.
// Low writes cfValue1 and High cfValue2. The scale of three offers one colour for each end, the
// scale of two a choice of two.
QWidget* ConditionalFormatDialog::buildScaleSection(bool threeColors) {
    EditorState& state = m_editor.state();
    ConditionalFormatState& cf = state.conditionalFormat;
    QBoxLayout* row = nullptr;
    QWidget* scale =
        section(threeColors ? "cfScale3Section" : "cfScale2Section", this, 12, 12, &row, QBoxLayout::LeftToRight);
    const char* suffix = threeColors ? "3" : "2";
    const auto group = [&](const char* key, const QString& label, Observable<QString>& target,
                           std::initializer_list<std::pair<const char*, const char*>> swatches) {
        auto* box = new QHBoxLayout;
        box->setSpacing(4);
        box->addWidget(smallLabel(label, scale));
        for (const auto& [hex, name] : swatches) {
            auto* swatch = new ColorSwatchButton(QString::fromLatin1(hex), tr(name), target, state, scale);
            // The suffix keeps the two sections' names apart: Low's red is "low2:Red" in one and
            // "low3:Red" in the other.
            swatch->setObjectName(QStringLiteral("%1%2:%3").arg(QLatin1String(key), QLatin1String(suffix),
                                                                QLatin1String(name)));
            box->addWidget(swatch);
        }
        row->addLayout(box);
    };
    if (threeColors) {
        group("low", tr("Low:"), cf.cfValue1, {{"F8696B", QT_TR_NOOP("Red")}});
        group("high", tr("High:"), cf.cfValue2, {{"63BE7B", QT_TR_NOOP("Green")}});
    } else {
        group("low", tr("Low:"), cf.cfValue1, {{"F8696B", QT_TR_NOOP("Red")}, {"FFEB84", QT_TR_NOOP("Yellow")}});
        group("high", tr("High:"), cf.cfValue2, {{"63BE7B", QT_TR_NOOP("Green")}, {"FFEB84", QT_TR_NOOP("Yellow")}});
    }
    row->addStretch(1);
    return scale;
}

// A bar has one colour, kept in cfValue1 like a scale's low colour. Swatches compare the exact
// text, so "F8696B" there marks the red one here and Low's red in both scales.
QWidget* ConditionalFormatDialog::buildDataBarSection() {
    EditorState& state = m_editor.state();
    QBoxLayout* row = nullptr;
    QWidget* bar = section("cfDataBarSection", this, 12, 6, &row, QBoxLayout::LeftToRight);
    row->addWidget(smallLabel(tr("Bar color:"), bar));
    const std::pair<const char*, const char*> swatches[] = {{"638EC6", QT_TR_NOOP("Blue")},
                                                            {"63BE7B", QT_TR_NOOP("Green")},
                                                            {"F8696B", QT_TR_NOOP("Red")},
                                                            {"FFB628", QT_TR_NOOP("Orange")}};
    for (const auto& [hex, name] : swatches) {
        auto* swatch =
            new ColorSwatchButton(QString::fromLatin1(hex), tr(name), state.conditionalFormat.cfValue1, state, bar);
        swatch->setObjectName(QStringLiteral("bar:") + QLatin1String(name));
        row->addWidget(swatch);
    }
    row->addStretch(1);
    return bar;
}

// Builds the empty frame of the list; refreshRules fills m_ruleRows. Clear All goes to the
// controller at once, without waiting for Apply, and Cancel does not bring the rules back.
QWidget* ConditionalFormatDialog::buildRulesSection() {
    QBoxLayout* column = nullptr;
    QWidget* rules = section("cfRulesSection", this, 14, 6, &column);
    auto* header = new QHBoxLayout;
    header->addWidget(caption(tr("Active Rules"), rules));
    header->addStretch(1);
    auto* clearAll = new QPushButton(tr("Clear All"), rules);
    clearAll->setObjectName(QStringLiteral("cfClearAll"));
    clearAll->setFlat(true);
    // A button in a QDialog is auto-default unless told otherwise, and Enter would press this one
    // while it has the focus. Switched off, Enter goes to Apply.
    clearAll->setAutoDefault(false);
    clearAll->setFont(dialogFont(10));
    clearAll->setStyleSheet(QStringLiteral("QPushButton { color: #E0393E; border: none; padding: 0 2px; }"));
    connect(clearAll, &QPushButton::clicked, this, [this] { m_editor.conditionalFormats().clearRules(); });
    header->addWidget(clearAll);
    column->addLayout(header);

    m_ruleScroll = new QScrollArea(rules);
    m_ruleScroll->setObjectName(QStringLiteral("cfRuleList"));
    m_ruleScroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the view, so rows stretch to it; long texts are elided rather
    // than scrolled sideways.
    m_ruleScroll->setWidgetResizable(true);
    m_ruleScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(m_ruleScroll);
    m_ruleRows = new QVBoxLayout(list);
    m_ruleRows->setContentsMargins(0, 0, 0, 0);
    m_ruleRows->setSpacing(2);
    m_ruleScroll->setWidget(list);
    column->addWidget(m_ruleScroll);
    return rules;
}

// Runs with each refresh, so also at each key typed in a field; the comparison with m_shownRules
// spares rebuilding the rows then. Without an active sheet the list counts as empty.
void ConditionalFormatDialog::refreshRules() {
    const CellAccess& access = m_editor.access();
    const QList<ConditionalFormatRule> rules =
        access.hasActiveSheet() ? access.activeSheet().conditionalFormats : QList<ConditionalFormatRule>();
    // Must come before the early return: on the first call for a sheet without rules both lists
    // are empty and equal, and the section still has to be hidden.
    m_rules->setVisible(!rules.isEmpty());
    if (rules == m_shownRules)
        return;
    m_shownRules = rules;
    // The old rows go after this event: a row's own remove button may be
    // what changed the rules.
    while (QLayoutItem* item = m_ruleRows->takeAt(0)) {
        // A layout item does not own its widget, so the two are deleted separately. The stretch at
        // the end is an item without a widget.
        if (QWidget* row = item->widget()) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        delete item;
    }
    QWidget* list = m_ruleScroll->widget();
    const QColor rowBackground = palette().color(QPalette::Base);
    for (const ConditionalFormatRule& rule : rules) {
        auto* row = new QWidget(list);
        row->setObjectName(QStringLiteral("cfRuleRow"));
        row->setAttribute(Qt::WA_StyledBackground);
        QColor background = rowBackground;
        background.setAlphaF(0.5f);
        // The selector names the row itself, so the label and button in it do not take the
        // background.
        row->setStyleSheet(
            QStringLiteral("QWidget#cfRuleRow { background: %1; border-radius: 4px; }").arg(cssColor(background)));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(8);
        // A rule without a fill shows CCCCCC; a fill text that is no colour shows Qt::gray.
        const QColor fill =
            colorFromHexString(rule.format.fillColor.value_or(QStringLiteral("CCCCCC"))).value_or(QColor(Qt::gray));
        line->addWidget(new FillSquare(fill, row));
        auto* text = smallLabel(QString(), row);
        text->setObjectName(QStringLiteral("cfRuleText"));
        const QString full = DialogText::describeRule(rule);
        text->setToolTip(full);
        // Cut at a fixed 290 pixels in the label's own font; the tool tip keeps the full text.
        text->setText(text->fontMetrics().elidedText(full, Qt::ElideRight, 290));
        line->addWidget(text, 1);
        auto* remove = new SymbolButton(QStringLiteral("trash"), 12, SuiteTheme::textSecondary(), row);
        remove->setObjectName(QStringLiteral("cfRemoveRule"));
        remove->setToolTip(tr("Remove rule"));
        remove->setAccessibleName(tr("Remove rule"));
        // Keeps the rule's id and not its position or the reference, since the list looped over is
        // local to this call.
        connect(remove, &QAbstractButton::clicked, this,
                [this, id = rule.id] { m_editor.conditionalFormats().removeRule(id); });
        line->addWidget(remove);
        m_ruleRows->addWidget(row);
        // Shown now, so that the list's height below counts it.
        row->show();
    }
    // Takes up any spare height, so a few rows stay together at the top. It goes with the rows at
    // the next rebuild.
    m_ruleRows->addStretch(1);
    // At most 90 points of rows; more scroll.
    list->adjustSize();
    // If a row is 28 high, three rows with gaps of 2 need 88 and fit; four need 118 and are held
    // to 90.
    m_ruleScroll->setFixedHeight(qMin(90, m_ruleRows->sizeHint().height()));
}

// Sets everything anew, whichever entry changed. The order matters at the end: refreshRules must
// have updated m_shownRules before its size is compared to decide how the height is fitted.
void ConditionalFormatDialog::refresh() {
    const EditorState& state = m_editor.state();
    const ConditionalFormatState& cf = state.conditionalFormat;
    const QString key = cf.cfRuleType();

    subtitleLabel()->setText(tr("Highlight cells that match a rule. Apply to: ") +
                             DialogText::rangeLabel(state.selection.anchor(), state.selection.selectionEnd()));
    // A key that is not in the picker gives -1, which leaves the picker without a choice.
    m_kind->setCurrentIndex(m_kind->findData(key));
    m_value->setVisible(hasOneValue(key));
    m_betweenRow->setVisible(hasTwoBounds(key));
    // What the field takes: a bound may be a number, a cell or a formula.
    const QString placeholder = comparesOneBound(key) ? tr("Number, cell ($P$5) or =formula")
                                : isTextKind(key)     ? tr("Text")
                                                      : tr("Count");
    // Kinds without a value field end up with "Count" too, unseen because the field is hidden.
    if (m_value->placeholderText() != placeholder)
        m_value->setPlaceholderText(placeholder);
    // A field is set only when its text differs. Typing leads back here through the state, and
    // setting the same text again would send the cursor to the end while the user edits in the
    // middle.
    for (auto [edit, text] : {std::pair{m_value, cf.cfValue1()}, std::pair{m_low, cf.cfValue1()},
                              std::pair{m_high, cf.cfValue2()}})
        if (edit->text() != text)
            edit->setText(text);

    // For a colour kind one of the three sections below takes the place of format and preview; for
    // other kinds all three are hidden.
    m_format->setVisible(!isColorKind(key));
    m_preview->setVisible(!isColorKind(key));
    m_scale2->setVisible(key == QLatin1String("colorScale2"));
    m_scale3->setVisible(key == QLatin1String("colorScale3"));
    m_dataBar->setVisible(key == QLatin1String("dataBar"));
    m_bold->setChecked(cf.cfBold());
    m_italic->setChecked(cf.cfItalic());

    QFont sampleFont = dialogFont(12, cf.cfBold() ? QFont::DemiBold : QFont::Normal);
    sampleFont.setItalic(cf.cfItalic());
    m_sample->setFont(sampleFont);
    const QColor primary = SuiteTheme::textPrimary().resolve(this);
    // An empty text means no colour chosen, so the theme's text colour is used, as it is for a
    // text that is no colour. The fill below differs: empty gives the base colour, an unreadable
    // one grey.
    const QColor ink = cf.cfFontColor().isEmpty() ? primary : colorFromHexString(cf.cfFontColor()).value_or(primary);
    const QColor fill = cf.cfFillColor().isEmpty() ? palette().color(QPalette::Base)
                                                   : colorFromHexString(cf.cfFillColor()).value_or(QColor(Qt::gray));
    m_sample->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; padding: 6px 12px; border-radius: 4px; }")
                                .arg(cssColor(ink), cssColor(fill)));

    // One answer drives both the line and the button, so Apply is off exactly while there is a
    // blocker.
    const std::optional<QString> blocker = m_editor.conditionalFormats().applyBlocker();
    m_blocker->setText(blocker.value_or(QString()));
    confirmButton()->setEnabled(!blocker);

    refreshRules();
    // The height follows the sections shown, which change with the kind and
    // the rules; typing a bound only grows it, for a reason longer than its
    // line, so the buttons do not jump under the pointer.
    const bool resize = key != m_sizedFor || m_shownRules.size() != m_sizedRules;
    // m_sizedRules starts at -1, which no list's size equals, so the first refresh asks for a full
    // fit. Later, going from two rules to three does so again, while a new bound for the same kind
    // does not.
    m_sizedFor = key;
    m_sizedRules = m_shownRules.size();
    // Left to the event loop, because the constructor calls refresh before the dialog need be in
    // its window. With `this` as context the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this, resize] {
        // A frame that is in no other window is its own window, and then there is nothing around
        // it to fit.
        QWidget* dialog = window();
        if (!dialog || dialog == this)
            return;
        if (resize)
            dialog->adjustSize();
        else
            growWindowToContent(this);
    });
}
