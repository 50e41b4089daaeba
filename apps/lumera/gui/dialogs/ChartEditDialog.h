#pragma once

#include "dialogs/DialogFrame.h"
#include "model/SheetRecords.h"

#include <QUuid>

class EditorController;
class LumeraChartView;
class QWidget;

// Changes the settings of one chart of the active sheet while it shows:
// kind, title, header row and category column, legend and grid lines, the
// trendline (offered for line and scatter charts, whose trendlines are drawn)
// and the secondary axis (combo charts). Each control writes the chart at
// once, so the grid and the preview follow every keystroke; the whole
// session is one undo step, made when the dialog closes. Settings hidden by
// the kind keep their values. A chart deleted meanwhile shows a default
// record and every write is dropped. Range, anchor, size and palette never
// change here.
class ChartEditDialog : public DialogFrame {
    Q_OBJECT
public:
    ChartEditDialog(EditorController& editor, const QUuid& chartId, QWidget* parent = nullptr);
    ~ChartEditDialog() override;

    LumeraChartView* preview() const { return m_preview; }

protected:
    // Closing ends the session: its one undo step is made then.
    void hideEvent(QHideEvent* event) override;

private:
    void finishSession();
    // The chart as it stands now (or the default record when it is gone).
    EmbeddedChart current() const;
    void write(const std::function<void(EmbeddedChart&)>& change);
    void refresh();

    EditorController& m_editor;
    QUuid m_id;
    EmbeddedChart m_before;
    EmbeddedChart m_fallback;
    bool m_finished = false;
    QWidget* m_trendlineSection = nullptr;
    QWidget* m_trendlineType = nullptr;
    QWidget* m_secondarySection = nullptr;
    LumeraChartView* m_preview = nullptr;
};
