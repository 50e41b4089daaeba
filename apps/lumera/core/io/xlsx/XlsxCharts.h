#pragma once

#include "model/Sheet.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The drawing of a sheet that holds charts, its relationships, and one chart
// part per chart. Charts refer to the sheet's cells by absolute references
// (no cached values), so the receiving program draws them from the cells.
namespace XlsxCharts {

// The extension that carries a chart's own record beside the standard parts.
inline constexpr const char* kOwnExtensionUri = "{6F1D2C3A-8B4E-4F6A-9C21-5E7B0A3D9F42}";
inline constexpr const char* kOwnNamespace = "urn:lumera:chart";

// A column's width and a row's height in drawing units (EMU) as other
// programs lay the sheet out: a character is `digit` pixels of 9,525 EMU, a
// point 12,700 EMU.
inline constexpr double kEmuPerPixel = 9525;
inline constexpr double kEmuPerPoint = 12700;
double columnEmu(const Sheet& sheet, int col, double digit);
double rowEmu(const Sheet& sheet, int row);

// Anchors chart k (1-based position in the list) under relationship "rIdk",
// sized in `sheet`'s columns and rows (a character `digit` pixels wide).
QByteArray drawingXml(const QList<EmbeddedChart>& charts, const Sheet& sheet, double digit);
QByteArray drawingRelsXml(const QList<int>& chartNumbers);
// `sheetName` is the name the sheet carries in the package.
QByteArray chartXml(const EmbeddedChart& chart, const Sheet& sheet, const QString& sheetName);

} // namespace XlsxCharts
