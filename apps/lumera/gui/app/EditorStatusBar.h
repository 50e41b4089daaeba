#pragma once

#include <QWidget>

class EditorController;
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

    // Reads the state and the selection's figures again.
    void refresh();

private:
    EditorController* m_editor;
    QLabel* m_mode;
    QLabel* m_selection;
    QSlider* m_slider;
    QLabel* m_zoom;
};
