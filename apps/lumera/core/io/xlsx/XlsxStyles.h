#pragma once

#include "model/CellFormat.h"
#include "model/SheetRecords.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class InputBudget;

// The cell formats of an XLSX styles part: one interned CellFormat per entry
// of its cell-format table ("cellXfs"), built once per import, so every cell
// that names a style shares that entry's pointer.
class XlsxStyles {
public:
    XlsxStyles() = default;
    // Reads the styles part. Never fails: what cannot be read stays default.
    // Each record kept (number format, font, fill, border, cell format,
    // differential format) is charged to `budget`'s elements first; once they
    // run out the reading stops, and the caller refuses the file.
    static XlsxStyles parse(const QByteArray& stylesXml, InputBudget* budget = nullptr);

    // The format of style index `index`, or the default format when the index
    // names no entry.
    const CellFormat* format(qint64 index) const {
        return index >= 0 && index < m_formats.size() ? m_formats[qsizetype(index)]
                                                      : CellFormat::defaultFormat();
    }
    qsizetype size() const { return m_formats.size(); }

    // The looks of conditional-format rules ("dxfs"), by "dxfId".
    const QList<ConditionalFormat>& differentialFormats() const { return m_differential; }

    // The workbook's default font, in which cells without a style are drawn:
    // that of style 0 (else of the first font entry), if it names one.
    const std::optional<QString>& defaultFontName() const { return m_defaultFontName; }
    const std::optional<double>& defaultFontSize() const { return m_defaultFontSize; }

    // The format codes of the built-in number format identifiers.
    static const QMap<int, QString>& builtInNumberFormats();

private:
    QList<const CellFormat*> m_formats;
    QList<ConditionalFormat> m_differential;
    std::optional<QString> m_defaultFontName;
    std::optional<double> m_defaultFontSize;
};
