#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

// The text a cell shows under its number format: the cell's built-in format
// identifier and its optional format code (sections split by ";" for positive,
// negative and zero values). Only a text that reads as a number is formatted;
// any other text, and any case that cannot be formatted, is shown unchanged.
// Decimal and grouping marks, month and day names follow the formatter's locale.
//
// A formatter keeps its locale's marks and every code it has read, so build one
// and reuse it. It is not for use from several threads at once; formatCellText
// keeps one per thread.
class CellTextFormatter {
public:
    explicit CellTextFormatter(const QLocale& locale = QLocale());
    ~CellTextFormatter();
    CellTextFormatter(const CellTextFormatter&) = delete;
    CellTextFormatter& operator=(const CellTextFormatter&) = delete;

    // `date1904`: dates count from 1 January 1904 (the workbook's date system).
    QString format(const QString& value, qint64 numberFormatId, const std::optional<QString>& numberFormat,
                   bool date1904 = false) const;

    // Whether `format` shows a number under this format as a date or a time.
    bool showsDateOrTime(qint64 numberFormatId, const std::optional<QString>& numberFormat) const;

    // `format` in the user's current locale (the default QLocale), through a
    // formatter kept per thread and rebuilt when the default locale changes.
    static QString formatCellText(const QString& value, qint64 numberFormatId,
                                  const std::optional<QString>& numberFormat, bool date1904 = false);

    // The symbol named by a code's first currency block ("[$€-407]" -> "€",
    // "[$-409]" -> "$"), else "$" when the code holds a "$", else none.
    static std::optional<QString> extractCurrencySymbol(QStringView code);

    const QLocale& locale() const { return m_locale; }

    struct Marks;
    struct Section;
    struct Code;

private:
    const Code& codeFor(const QString& code) const;

    QLocale m_locale;
    std::unique_ptr<const Marks> m_marks;
    mutable QHash<QString, std::shared_ptr<const Code>> m_codes;
};
