#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

class Cell;

// The text a cell shows under its number format: the cell's built-in format
// identifier and its optional format code (sections split by ";" for positive,
// negative and zero values, or chosen by their conditions, and a fourth, or a
// last one holding "@", for texts), read by NumberFormatTokens and shown as
// other spreadsheet programs show it. A section chosen for negative numbers
// (the second, or one whose condition only negative numbers meet) writes its
// own sign; under other sections a negative number's digits get a minus
// before all the section shows. A text is a text, even made of digits: only
// the text section formats it.
// Of a value given as text, only one that reads as a number is formatted as a
// number; any case that cannot be formatted is shown unchanged. A format
// rounds halves away from zero on the number's decimal value; a number without
// a format shows at most 15 significant digits, by its value (not as it was
// typed), with an exponent ("1E+15", "1E-07") from 1E+15 up and below 0.0001.
// Decimal and grouping marks, month and day names follow the formatter's
// locale. Display only: what formulas compute with and what files store keep
// the whole number.
//
// This is the one display path: the grid, the printed pages, the CSV writer's
// dates, TEXT() and the custom format dialog's preview all go through it.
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

    // A text (no number) under the code's text section, else unchanged.
    QString formatText(const QString& text, const std::optional<QString>& numberFormat) const;

    // What `cell` shows: its result or content under its own format, or under
    // the one given (a preview).
    QString cellText(const Cell& cell, bool date1904 = false) const;
    QString cellText(const Cell& cell, qint64 numberFormatId, const std::optional<QString>& numberFormat,
                     bool date1904 = false) const;

    // The colour the section that shows `value` names ("[Red]"), as six
    // hexadecimal digits, or none: the text colour it is drawn in.
    std::optional<QString> colour(const QString& value, qint64 numberFormatId,
                                  const std::optional<QString>& numberFormat) const;
    // That colour for what `cell` shows under its own format.
    std::optional<QString> cellColour(const Cell& cell) const;

    // A number as General shows it: at most 15 significant digits, in C-locale
    // characters ("202.18" for 202.17999999999998, "1E+15").
    static QString generalNumberText(double value);

    // Whether `format` shows a number under this format as a date or a time.
    bool showsDateOrTime(qint64 numberFormatId, const std::optional<QString>& numberFormat) const;
    // Whether `format` shows a number as a percentage ("0.0%").
    bool showsPercent(qint64 numberFormatId, const std::optional<QString>& numberFormat) const;

    // `format` in the user's current locale (the default QLocale), through a
    // formatter kept per thread and rebuilt when the default locale changes.
    static QString formatCellText(const QString& value, qint64 numberFormatId,
                                  const std::optional<QString>& numberFormat, bool date1904 = false);
    // That formatter itself.
    static const CellTextFormatter& current();

    // The symbol named by a code's first currency block ("[$€-407]" -> "€",
    // "[$-409]" -> "$"), else "$" when the code holds a "$", else none.
    static std::optional<QString> extractCurrencySymbol(QStringView code);

    // Why `code` is no format code other programs read as this one does: the
    // first problem met (a quote or bracket left open, a letter that is no
    // code, a bracket that is no colour, condition, elapsed time or currency,
    // more than four sections), or none. The empty code, "General" and "@" read.
    static std::optional<QString> codeProblem(QStringView code);

    const QLocale& locale() const { return m_locale; }

    struct Marks;
    struct Section;
    struct Code;

private:
    const Code& codeFor(const QString& code) const;
    // The code in force, else the identifier's built-in code, else none.
    const Code* codeOf(qint64 numberFormatId, const std::optional<QString>& numberFormat) const;
    static const Section* sectionFor(const Code& code, double value, bool& minus);

    QLocale m_locale;
    std::unique_ptr<const Marks> m_marks;
    mutable QHash<QString, std::shared_ptr<const Code>> m_codes;
    mutable QString m_lastCodeText;
    mutable std::shared_ptr<const Code> m_lastCode;
};
