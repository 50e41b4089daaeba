#pragma once

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

// An evaluation error. Errors are values: they travel through formulas like any
// other result and are never thrown. Five kinds carry details that appear in
// their display text; the display text of every kind reads back to the same
// error (fromDisplayText), so an error shown in one cell is that error in every
// cell that refers to it.
class FormulaError {
public:
    enum Kind : quint8 {
        UnknownFunction,    // "#NAME? (NAME)"
        WrongArgumentCount, // "#VALUE! (F expects 3-6 args, got 2)"
        TypeMismatch,       // "#VALUE! (expected X, got Y)"
        SyntaxError,        // "#ERROR! message"
        Generic,            // "#ERROR: message"
        DivisionByZero,     // "#DIV/0!"
        InvalidValue,       // "#VALUE!"
        InvalidName,        // "#NAME?"
        InvalidReference,   // "#REF!"
        InvalidNumber,      // "#NUM!"
        NotAvailable,       // "#N/A"
        NullIntersection,   // "#NULL!"
        CircularReference,  // "#CIRC!"
        Spill,              // "#SPILL!"
    };

    FormulaError(Kind kind = InvalidValue) : m_kind(kind) {}

    static FormulaError unknownFunction(const QString& name);
    static FormulaError wrongArgumentCount(const QString& function, const QString& expected, qint64 got);
    static FormulaError typeMismatch(const QString& expected, const QString& got);
    static FormulaError syntaxError(const QString& message);
    static FormulaError generic(const QString& message);

    Kind kind() const { return m_kind; }
    // The name (UnknownFunction), function (WrongArgumentCount), expected
    // (TypeMismatch) or message (SyntaxError, Generic); empty for the others.
    QString detail() const { return m_details ? m_details->first : QString(); }
    // The expected count text (WrongArgumentCount) or the got text (TypeMismatch).
    QString secondDetail() const { return m_details ? m_details->second : QString(); }
    qint64 gotCount() const { return m_details ? m_details->count : 0; }

    QString description() const;
    // The error whose display text is exactly `text`, or none.
    static std::optional<FormulaError> fromDisplayText(QStringView text);

    bool operator==(const FormulaError& other) const;

private:
    struct Details {
        QString first;
        QString second;
        qint64 count = 0;
    };
    FormulaError(Kind kind, Details details);

    Kind m_kind;
    std::shared_ptr<const Details> m_details;
};
