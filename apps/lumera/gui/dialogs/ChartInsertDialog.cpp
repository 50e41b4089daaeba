/*
 * Collects the settings for a new chart in members, which the controls update one by one, and
 * turns them into a record on demand. The range is taken once at construction and decides the
 * dialog's shape: without it there is no preview and the confirm button is disabled. With it, each
 * change rebuilds a temporary record for the preview, and Insert builds another from the same
 * members, hands it to the editor and then clears the presented sheet. Nothing reaches the
 * document before that click.
 */
#include "dialogs/ChartInsertDialog.h"

#include "charts/ChartExtraction.h"
#include "charts/LumeraChartView.h"
#include "dialogs/ChartDialogSections.h"
#include "dialogs/ChartTypePicker.h"
#include "editor/EditorController.h"
#include "themes/SuiteTheme.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString rangeText(const ChartRange& r) {
    return LumeraDocument::cellLabel(r.startCol, r.startRow) + u':' + LumeraDocument::cellLabel(r.endCol, r.endRow);
}

} // namespace

EmbeddedChart ChartInsertDialog::newChart(const ChartRange& range, ChartType type, const QString& title,
                                          bool hasHeaderRow, bool hasCategoryColumn, bool showLegend) {
    EmbeddedChart chart; // a new id, the default palette, no trendline
    chart.chartType = type;
    chart.title = title;
    chart.dataStartCol = range.startCol;
    chart.dataStartRow = range.startRow;
    chart.dataEndCol = range.endCol;
    chart.dataEndRow = range.endRow;
    chart.hasHeaderRow = hasHeaderRow;
    chart.hasCategoryColumn = hasCategoryColumn;
    // Adding 2 leaves one free column: a range ending at column 3 puts the chart at column 5, with
    // column 4 empty. Near the sheet's right edge the anchor is held to the last valid column, so
    // a range that ends in that column gets a chart starting over it.
    chart.anchorCol = std::min(range.endCol + 2, kMaxColumns - 1);
    chart.anchorRow = range.startRow;
    chart.widthCols = 8;
    chart.heightRows = 15;
    chart.showLegend = showLegend;
    chart.showGridLines = true;
    chart.colorPalette = defaultChartPalette();
    chart.showTrendline = false;
    chart.trendlineType = TrendlineType::Linear;
    chart.useSecondaryYAxis = false;
    return chart;
}

// The range is read in the initializer list because the body branches on it. It is not read again,
// so a later change of selection does not alter what this dialog inserts.
ChartInsertDialog::ChartInsertDialog(EditorController& editor, QWidget* parent)
    : DialogFrame(tr("Insert Chart"), QString(), parent), m_editor(editor),
      m_range(editor.access().chartSelectionRange()) {
    setObjectName(QStringLiteral("chartInsertDialog"));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(0, 12, 0, 12);
    body->setSpacing(8);

    body->addWidget(ChartDialogSections::header(tr("Chart Type"), this));
    placeCancelInHeader();
    auto* picker = new ChartTypePicker(m_type, this, ChartTypePicker::Look::TextAndSymbol);
    connect(picker, &ChartTypePicker::chosen, this, [this](ChartType type) {
        m_type = type;
        refreshPreview();
    });
    body->addWidget(picker);

    body->addWidget(ChartDialogSections::header(tr("Data Range"), this));
    auto* range = new QLabel(this);
    range->setObjectName(QStringLiteral("chartRangeText"));
    // The label draws its text in the WindowText role, so both branches change that one colour in
    // a copy of the palette, which is set back after them.
    QPalette palette = range->palette();
    if (m_range) {
        range->setText(rangeText(*m_range));
        range->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        palette.setColor(QPalette::WindowText, SuiteTheme::textSecondary().resolve(this));
    } else {
        range->setText(tr("Select a range of cells first"));
        range->setFont(dialogFont(12));
        palette.setColor(QPalette::WindowText, QColor(0xFF3B30));
    }
    range->setPalette(palette);
    body->addWidget(range);
    QCheckBox* header = ChartDialogSections::toggle("chartHasHeaderRow", tr("First row contains headers"),
                                                    m_hasHeaderRow, this);
    connect(header, &QCheckBox::toggled, this, [this](bool on) {
        m_hasHeaderRow = on;
        refreshPreview();
    });
    body->addWidget(header);
    QCheckBox* category = ChartDialogSections::toggle(
        "chartHasCategoryColumn", tr("First column contains category labels"), m_hasCategoryColumn, this);
    connect(category, &QCheckBox::toggled, this, [this](bool on) {
        m_hasCategoryColumn = on;
        refreshPreview();
    });
    body->addWidget(category);

    body->addWidget(ChartDialogSections::header(tr("Options"), this));
    auto* title = new QLineEdit(m_title, this);
    title->setObjectName(QStringLiteral("chartTitle"));
    title->setPlaceholderText(tr("Title"));
    title->setAccessibleName(tr("Title"));
    connect(title, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_title = text;
        refreshPreview();
    });
    auto* titleRow = new QFormLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    auto* titleLabel = new QLabel(tr("Title"), this);
    titleLabel->setObjectName(QStringLiteral("chartTitleLabel"));
    titleLabel->setFont(dialogFont(12));
    titleLabel->setBuddy(title);
    titleRow->addRow(titleLabel, title);
    body->addLayout(titleRow);
    QCheckBox* legend = ChartDialogSections::toggle("chartShowLegend", tr("Show legend"), m_showLegend, this);
    connect(legend, &QCheckBox::toggled, this, [this](bool on) {
        m_showLegend = on;
        refreshPreview();
    });
    body->addWidget(legend);

    // The preview pointer stays null without a range, and refreshPreview tests for that, so the
    // handlers connected above can run in either case.
    if (m_range) {
        m_preview = ChartDialogSections::addPreview(body, this);
    }
    body->addStretch(1);
    addSection(body);

    QPushButton* insert = addConfirmButton(tr("Insert"));
    insert->setEnabled(m_range.has_value());
    connect(insert, &QPushButton::clicked, this, [this] {
        // Repeats the condition of the disabled button, since current dereferences the range
        // without a test of its own.
        if (!m_range)
            return;
        // The chart is inserted before the presented sheet is cleared, while the dialog's members
        // that make up the record are certainly still there.
        m_editor.charts().insertChart(current());
        EditorState& state = m_editor.state();
        auto action = state.action();
        state.dialogs.presentedSheet = std::nullopt;
    });
    // Fills the preview for the starting settings; the handlers run only after something changes.
    refreshPreview();
}

// The range must be set. Each call builds a separate record from the members, so a caller may
// alter the result without touching the dialog's settings.
EmbeddedChart ChartInsertDialog::current() const {
    return newChart(*m_range, m_type, m_title, m_hasHeaderRow, m_hasCategoryColumn, m_showLegend);
}

void ChartInsertDialog::refreshPreview() {
    if (!m_preview || !m_range)
        return;
    EmbeddedChart chart = current();
    // Moves only this local copy to the sheet's origin. Insert calls current afresh and so keeps
    // the anchor beside the range: for data ending at column 3 the preview has anchor column 0,
    // the inserted chart 5.
    chart.anchorCol = chart.anchorRow = 0;
    m_preview->setChart(chart);
    m_preview->setSeriesData(std::make_shared<const ChartData>(extractChartData(m_editor.access().activeSheet(), chart)));
}
