#pragma once

#include <QColor>
#include <QString>
#include <optional>

class QWidget;
class QPalette;

// The colours of one paint of the grid, from the widget's palette and whether
// it is dark. The stored grid-line colour text is read as six hexadecimal
// digits; the default "D2D2D7" and any text that is no colour mean the
// palette's separator colour.
struct GridPalette {
    bool dark = false;
    QColor gridLine;
    QColor separator;
    QColor headerBackground;
    QColor selectionTint;
    QColor accent;
    QColor sheetBackground;
    QColor textBackground;
    QColor activeRangeCell;
    QColor text;
    QColor headerText;
    QColor highlightFill;
    QColor highlightLine;
    QColor controlBackground;
    QColor zeroLine; // the faint middle line of a win/loss sparkline

    static GridPalette make(const QPalette& palette, bool dark, const QString& gridLineHex);
    static GridPalette forWidget(const QWidget* widget, const QString& gridLineHex);
};

// A stored colour text as a colour: exactly six hexadecimal digits (one leading
// "#" allowed), else none.
std::optional<QColor> gridColorFromHex(const QString& text);
