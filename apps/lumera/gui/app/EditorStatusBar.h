#pragma once

#include "editor/CellAddress.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>
#include <tuple>

class EditorController;
class QAbstractButton;
class QLabel;
class QSlider;

// The row at the bottom of the window: the entry mode, the figures of the
// numbers in the selection (or the selected cell's reference) and the zoom.
class EditorStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit EditorStatusBar(EditorController* editor, QWidget* parent = nullptr);

    QString modeText() const;
    QString selectionText() const;
    QString zoomText() const;
    QSlider* zoomSlider() const { return m_slider; }

    // Reads the state again; the figures only after the selection or the
    // document changed.
    void refresh();
    // What a long recalculation says in place of the entry mode while it
    // works ("Recalculating… 1,024 formulas"), beside the Stop button; the
    // empty text ends it.
    void showWorking(const QString& text);
    QAbstractButton* stopButton() const { return m_stop; }
    // How many formulas a stopped recalculation left not calculated, and
    // why it stopped when the user did not stop it; none hides it. Kept up
    // to date as later commands calculate them.
    void showNotCalculated(qsizetype count, const QString& reason = {});
    QString notCalculatedText() const;

signals:
    void stopClicked();

private:
    // The selection, its sheet, the document's revision and the filter's
    // choices (the figures pass over the rows it hides).
    using StatsKey =
        std::tuple<std::optional<CellAddress>, std::optional<CellAddress>, std::optional<CellAddress>, int, quint64, bool,
                   QMap<int, QSet<QString>>>;
    QString figuresText() const;
    void showMode();

    EditorController* m_editor;
    QLabel* m_mode;
    QLabel* m_selection;
    QSlider* m_slider;
    QLabel* m_zoom;
    QAbstractButton* m_stop;
    QLabel* m_notCalculated;
    qsizetype m_notCalculatedCount = 0;
    quint64 m_documentRevision = 0;
    QString m_working;
    mutable std::optional<StatsKey> m_statsKey;
    mutable QString m_statsText;
};
