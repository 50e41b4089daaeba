#pragma once

#include "model/ConditionalStyle.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtCore/qnamespace.h>
#include <optional>
#include <vector>

class Cell;
class CellTextFormatter;

// How a cell is drawn, on screen and on paper alike: worked out once from the
// cell, its format and the conditional style that applies to it, so the grid
// and the printed page draw the same text, in the same alignment, font and
// colours, with the same fills and borders. Colours are 0xAARRGGBB, read by
// the one colour reader; a colour text that does not read is no colour.
struct CellLook {
    // What kind of text the cell shows, which decides how a text too wide for
    // its cell is cut (see CellTextFit).
    enum class Content {
        Text,            // cut at its tail with an ellipsis
        GeneralNumber,   // a number without a format: shortened to fit
        FormattedNumber, // a number under a format: "###" when too wide
    };

    QString text; // the display text under the number format, before fitting
    Content content = Content::Text;
    double number = 0; // the number shown, for the numeric contents
    Qt::Alignment alignment = Qt::AlignLeft; // horizontal only

    std::optional<QString> fontName;
    std::optional<double> fontSize; // the cell's own; else the workbook's default
    bool bold = false;              // the cell's or a conditional format's
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool wrap = false; // words wrap onto more lines (texts only)
    // A text of several lines that does not wrap: each line break starts a
    // line, and no word moves to the next.
    bool lineBreaks = false;
    // Drawn as lines, wrapped or broken at its line breaks, rather than as one.
    bool inLines() const { return wrap || lineBreaks; }
    std::optional<quint32> textColor; // the conditional format's, else the cell's; else the default text colour

    std::optional<quint32> fill;            // the cell's own
    std::optional<quint32> conditionalFill; // drawn over it
    std::optional<DataBarFill> dataBar;

    bool borderTop = false;
    bool borderBottom = false;
    bool borderThickBottom = false;
    bool borderLeft = false;
    bool borderRight = false;
    bool hasBorder() const { return borderTop || borderBottom || borderThickBottom || borderLeft || borderRight; }

    // One border stroke, centred on the cell's edge, in the text colour.
    struct BorderLine {
        QPointF from;
        QPointF to;
        double width;
    };
    // The borders of a cell filling `rect`, in drawing order (top, bottom,
    // thick bottom, left, right). `yUp`: rect's y is its lower edge (a page).
    std::vector<BorderLine> borderLines(const QRectF& rect, bool yUp = false) const;

    // The look of `cell` showing `text` (its display text, or its formula in
    // show-formulas mode: then `showsFormula` makes it a text). `sectionColour`
    // is the colour the number format's section names ("[Red]"): it wins over
    // the cell's font colour, a conditional format's font colour over both.
    static CellLook of(const Cell& cell, const QString& text, const std::optional<ConditionalStyle>& style,
                       bool showsFormula = false, const std::optional<QString>& sectionColour = std::nullopt);
    // The same with the text worked out by `formatter`.
    static CellLook of(const Cell& cell, const CellTextFormatter& formatter, bool date1904,
                       const std::optional<ConditionalStyle>& style);

    // Whether a number under this format shows under General (no code in force
    // and no built-in code of its own): such a number is shortened to fit.
    static bool showsGeneral(qint64 numberFormatId, const std::optional<QString>& numberFormat);
};
