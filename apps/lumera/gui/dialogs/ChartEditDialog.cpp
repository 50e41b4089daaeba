/*
 * Edits one chart in place, with the editor's chart record as the shared state between the
 * controls and the preview. The constructor fills the controls from a copy of the record; after
 * that each change goes through write, which reads the record again, alters it, stores it and
 * calls refresh to set which sections show and to feed the preview. The record as it stood at
 * opening is kept aside and handed over once, when the dialog is hidden or destroyed, whichever
 * comes first.
 */
#include "dialogs/ChartEditDialog.h"

#include "charts/ChartExtraction.h"
#include "charts/LumeraChartView.h"
#include "dialogs/ChartDialogSections.h"
#include "dialogs/ChartTypePicker.h"
#include "editor/EditorController.h"
#include "themes/SuiteTheme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool drawsTrendline(ChartType type) {
    return type == ChartType::Line || type == ChartType::Scatter;
}

} // namespace

ChartEditDialog::ChartEditDialog(EditorController& editor, const QUuid& chartId, QWidget* parent)
    : DialogFrame(tr("Edit Chart"), QString(), parent), m_editor(editor), m_id(chartId) {
    setObjectName(QStringLiteral("chartEditDialog"));
    // The fallback must be filled before the next lookup, which copies it when the editor has no
    // chart with this id.
    m_fallback.title = QStringLiteral("Chart");
    m_fallback.widthCols = 8;
    // Taken before any control can write, because finishSession hands this record over as the
    // state from before the whole session.
    m_before = editor.charts().chart(chartId).value_or(m_fallback);
    const EmbeddedChart chart = m_before;

    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 12, 0, 12);
    body->setSpacing(6);
    // Two switches to a row, so the preview keeps its 200 in the dialog's 580.
    const auto pairRow = [&] {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        body->addLayout(row);
        return row;
    };
    // The setter is a plain function pointer, so the lambdas passed in must capture nothing. The
    // slot copies that pointer, since it runs long after this constructor and its locals are gone.
    // The box is checked before the signal is connected, so setting the initial state writes
    // nothing.
    const auto check = [&](QBoxLayout* into, const char* name, const QString& text, bool on,
                           void (*set)(EmbeddedChart&, bool)) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setFont(dialogFont(12));
        box->setChecked(on);
        connect(box, &QCheckBox::toggled, this, [this, set](bool value) {
            write([&](EmbeddedChart& c) { set(c, value); });
        });
        into->addWidget(box);
        return box;
    };

    body->addWidget(ChartDialogSections::header(tr("Chart Type"), this));
    auto* picker = new ChartTypePicker(chart.chartType, this);
    connect(picker, &ChartTypePicker::chosen, this, [this](ChartType type) {
        write([&](EmbeddedChart& c) { c.chartType = type; });
    });
    body->addWidget(picker);

    body->addWidget(ChartDialogSections::header(tr("Title"), this));
    auto* title = new QLineEdit(chart.title, this);
    title->setObjectName(QStringLiteral("chartTitle"));
    title->setPlaceholderText(tr("Chart title"));
    title->setAccessibleName(tr("Chart title"));
    // The signal is raised by the user's typing and not by setText, so filling the field from code
    // would not write the chart.
    connect(title, &QLineEdit::textEdited, this, [this](const QString& text) {
        write([&](EmbeddedChart& c) { c.title = text; });
    });
    body->addWidget(title);

    body->addWidget(ChartDialogSections::header(tr("Data"), this));
    QHBoxLayout* data = pairRow();
    check(data, "chartHasHeaderRow", tr("First row is headers"), chart.hasHeaderRow,
          [](EmbeddedChart& c, bool on) { c.hasHeaderRow = on; });
    check(data, "chartHasCategoryColumn", tr("First column is categories"), chart.hasCategoryColumn,
          [](EmbeddedChart& c, bool on) { c.hasCategoryColumn = on; });

    body->addWidget(ChartDialogSections::header(tr("Display"), this));
    QHBoxLayout* display = pairRow();
    check(display, "chartShowLegend", tr("Show legend"), chart.showLegend,
          [](EmbeddedChart& c, bool on) { c.showLegend = on; });
    check(display, "chartShowGridLines", tr("Show grid lines"), chart.showGridLines,
          [](EmbeddedChart& c, bool on) { c.showGridLines = on; });

    m_trendlineSection = new QWidget(this);
    m_trendlineSection->setObjectName(QStringLiteral("chartTrendlineSection"));
    auto* trend = new QVBoxLayout(m_trendlineSection);
    trend->setContentsMargins(0, 0, 0, 0);
    trend->setSpacing(6);
    trend->addWidget(ChartDialogSections::header(tr("Trendline"), m_trendlineSection));
    auto* trendRow = new QHBoxLayout;
    trendRow->setSpacing(12);
    trend->addLayout(trendRow);
    check(trendRow, "chartShowTrendline", tr("Show trendline"), chart.showTrendline,
          [](EmbeddedChart& c, bool on) { c.showTrendline = on; });
    auto* type = new QComboBox(m_trendlineSection);
    type->setObjectName(QStringLiteral("chartTrendlineType"));
    type->setAccessibleName(tr("Trendline type"));
    for (const auto& [value, raw] : trendlineTypeRaw.entries)
        type->addItem(QString::fromUtf16(raw), int(value));
    // The entry is found by its stored enum value, not by its position, so the order of the table
    // doesn't matter. A value without an entry gives index -1, which leaves the box with nothing
    // selected.
    type->setCurrentIndex(type->findData(int(chart.trendlineType)));
    connect(type, &QComboBox::activated, this, [this, type](int index) {
        const auto value = TrendlineType(type->itemData(index).toInt());
        write([&](EmbeddedChart& c) { c.trendlineType = value; });
    });
    trendRow->addWidget(type, 1);
    m_trendlineType = type;
    body->addWidget(m_trendlineSection);

    m_secondarySection = new QWidget(this);
    m_secondarySection->setObjectName(QStringLiteral("chartSecondarySection"));
    auto* secondary = new QVBoxLayout(m_secondarySection);
    secondary->setContentsMargins(0, 0, 0, 0);
    secondary->setSpacing(6);
    secondary->addWidget(ChartDialogSections::header(tr("Secondary Y-Axis"), m_secondarySection));
    check(secondary, "chartUseSecondaryYAxis", tr("Use secondary Y-axis for second series"), chart.useSecondaryYAxis,
          [](EmbeddedChart& c, bool on) { c.useSecondaryYAxis = on; });
    body->addWidget(m_secondarySection);

    m_preview = ChartDialogSections::addPreview(body, this);
    body->addStretch(1);
    addSection(body);

    cancelButton()->hide(); // every change is kept: the one way out is Done
    QPushButton* done = addConfirmButton(tr("Done"));
    // Done does not close the window itself: it clears the presented sheet in the editor's state.
    // The named action object lives to the end of the lambda, so the assignment happens while it
    // is held.
    connect(done, &QPushButton::clicked, this, [this] {
        EditorState& state = m_editor.state();
        auto action = state.action();
        state.dialogs.presentedSheet = std::nullopt;
    });
    // Must come last, since it uses the sections, the trendline box and the preview made above.
    refresh();
}

// Covers a dialog destroyed without having been hidden first. Once the base destructor runs, the
// hideEvent override here can no longer be reached, so the session has to end at this point.
ChartEditDialog::~ChartEditDialog() {
    finishSession();
}

void ChartEditDialog::hideEvent(QHideEvent* event) {
    DialogFrame::hideEvent(event);
    finishSession();
}

void ChartEditDialog::finishSession() {
    // The flag is set in the same step as it is tested, so a hide followed by destruction, or a
    // nested call, hands the session over once.
    if (std::exchange(m_finished, true))
        return;
    m_editor.charts().finishChartEdit(m_before);
}

EmbeddedChart ChartEditDialog::current() const {
    return m_editor.charts().chart(m_id).value_or(m_fallback);
}

// Starts from the current record rather than from the copy made at opening, so a control changes
// its own field and keeps what the other controls have written. The callback runs before this
// returns, which is why callers may capture their locals by reference.
void ChartEditDialog::write(const std::function<void(EmbeddedChart&)>& change) {
    EmbeddedChart chart = current();
    change(chart);
    if (chart.id == m_id)
        m_editor.charts().writeChartLive(chart);
    else
        m_fallback = chart; // the chart is gone: the dialog shows its changes, the document keeps none
    refresh();
}

void ChartEditDialog::refresh() {
    const EmbeddedChart chart = current();
    // Hiding a section leaves its values alone. With a line chart whose trendline is on, switching
    // to Bar hides the section while showTrendline stays true; switching back to Line shows the
    // section with the type box still visible.
    m_trendlineSection->setVisible(drawsTrendline(chart.chartType));
    m_trendlineType->setVisible(chart.showTrendline);
    m_secondarySection->setVisible(chart.chartType == ChartType::Combo);
    m_preview->setChart(chart);
    // Extracted again after each write, because the record passed in carries settings such as the
    // kind and the header and category switches.
    m_preview->setSeriesData(std::make_shared<const ChartData>(extractChartData(m_editor.access().activeSheet(), chart)));
}
