#pragma once

#include "charts/ChartLayout.h"
#include "charts/ChartSeriesData.h"
#include "model/SheetRecords.h"

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QToolButton;

// One embedded chart drawn as a card: its title (with edit and delete
// buttons while selected), a divider, the chart of its kind, a legend row
// where the record shows one (not for pies), and the hover tooltip of bar and
// line charts. The caller gives the record and its extracted series and
// places the widget; the widget keeps its layout between repaints and only
// re-applies the hover as the pointer moves, so hovering never reads cells;
// the painted card is kept as an image until something it shows changes, so a
// repaint of an unchanged chart (the grid scrolling under it, a neighbour
// moving) is one copy. The widget may show a part of a card larger than
// itself (a chart many rows tall): that part is drawn straight onto the
// widget where it is exposed, since scrolling draws it again anyway, and a
// part where no corner of the card shows is opaque.
class LumeraChartView : public QWidget {
    Q_OBJECT
public:
    explicit LumeraChartView(QWidget* parent = nullptr);

    void setChart(const EmbeddedChart& chart);
    const EmbeddedChart& chart() const { return m_chart; }
    void setSeriesData(std::shared_ptr<const ChartData> data);
    const ChartData& seriesData() const { return *m_data; }
    std::shared_ptr<const ChartData> seriesDataPointer() const { return m_data; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Run by the buttons; an absent action makes its button do nothing.
    void setOnEdit(std::function<void()> action) { m_onEdit = std::move(action); }
    void setOnDelete(std::function<void()> action) { m_onDelete = std::move(action); }

    // Where the card stands in the widget's coordinates; none (the default):
    // the card fills the widget.
    void setCardRect(const std::optional<QRectF>& card);
    // The widget's geometry in its parent and where the card stands in it,
    // at once: the card is laid out only for a size it takes.
    void setPlacement(const QRect& geometry, const std::optional<QRectF>& card);
    QRectF cardRect() const { return m_cardRect.value_or(QRectF(rect())); }
    // The whole card in the parent's coordinates.
    QRectF cardFrame() const { return cardRect().translated(pos()); }

    // The grid's resize handle at the card's bottom-right corner (12 x 12, 2 inside).
    void setResizeHandle(bool shown);
    QRectF resizeHandleRect() const {
        const QRectF card = cardRect();
        return QRectF(card.right() - 14, card.bottom() - 14, 12, 12);
    }

    // The category under the pointer and the pointer in the chart area's coordinates.
    const ChartHover& hover() const { return m_hover; }
    // The layout as painted now, in the card's own coordinates (its
    // top-left corner is 0, 0).
    const ChartCardLayout& cardLayout();
    QToolButton* editButton() const { return m_editButton; }
    QToolButton* deleteButton() const { return m_deleteButton; }

    QSize sizeHint() const override { return {480, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void invalidate();
    // After the card or the widget moved or changed size.
    void cardPlaced();
    // Whether the card covers the widget plainly (no corner shows in it).
    bool coversWidget();
    void setHover(const ChartHover& hover);
    void placeButtons();
    void refreshIcons();

    EmbeddedChart m_chart;
    std::shared_ptr<const ChartData> m_data;
    bool m_selected = false;
    bool m_resizeHandle = false;
    std::optional<QRectF> m_cardRect;
    ChartHover m_hover;
    std::optional<ChartCardLayout> m_layout;
    QImage m_painted; // null: paint again
    std::function<void()> m_onEdit;
    std::function<void()> m_onDelete;
    QToolButton* m_editButton;
    QToolButton* m_deleteButton;
};
