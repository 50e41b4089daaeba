#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <utility>

// A number format code read into its sections and tokens, once, for every
// reader of codes: the cell display text and the ODS number styles, read and
// written. Sections are split at ";" outside quotes, escapes and brackets;
// within a section, quoted text and backslash escapes are literals, and
// bracketed blocks are taken apart into a colour, a condition, an elapsed time
// or a currency. What the ambiguous tokens mean is settled here too: whether a
// comma groups the digits or scales the number, whether "m" is a month or a
// minute, and where a fraction's or a mantissa's parts lie.
//
// A code is read in one pass, however malformed: a quote or bracket left open
// ends its section, an escape, "_" or "*" at the end is dropped, a "]" without
// "[" is dropped and an unknown letter or bracket shows nothing special. As
// other programs do, a code is read up to kMaxCodeLength characters and four
// sections; what lies past them is not read. The first problem is told to a
// caller who asks.
struct NumberFormatTokens {
    // The longest code read, in characters, as other programs cap a code.
    static constexpr qsizetype kMaxCodeLength = 255;
    // The most decimals a section shows, as other programs cap them.
    static constexpr int kMaxDecimals = 30;

    struct Token {
        enum class Kind {
            Literal,      // text shown as it stands (quoted, escaped or a plain character)
            Digit,        // "0", "#" or "?", in `text`
            DecimalPoint, // "."
            Comma,        // ",": groups or scales, as the section's `grouping` and `scale` say
            Percent,      // "%": a hundredfold, shown as a percent sign
            Exponent,     // "E+", "E-", "e+" or "e-", as written
            Slash,        // "/": a fraction between digits, else a plain "/"
            TextValue,    // "@": the text itself
            General,      // "General" (any case)
            Currency,     // "[$symbol-locale]": `text` holds the symbol, maybe empty, `locale` the locale
            Space,        // "_x": room for the character x
            Fill,         // "*x": x repeated to fill the cell
            DateCode,     // a run of one of the letters y m d h s (any case), as written
            Minutes,      // "m" or "mm" next to an hour before it or a second after it
            Elapsed,      // "[h]", "[mm]", "[ss]": `text` holds the letters
            AmPm,         // "AM/PM", "A/P" or "a/p", as written
        };
        Token() = default;
        Token(Kind kind, QString text, QString locale = {})
            : kind(kind), text(std::move(text)), locale(std::move(locale)) {}
        Kind kind = Kind::Literal;
        QString text;
        QString locale; // of a currency: the locale after its "-" ("409", "F400"), kept to be written back
    };

    struct Condition {
        enum class Op { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
        Op op = Op::Equal;
        double operand = 0;
        bool holds(double value) const;
        // True when only values below zero can hold ("[<0]", "[<=-5]").
        bool onlyNegative() const;
        // "<=9999999", as a code writes it.
        QString text() const;
    };

    struct Section {
        QList<Token> tokens;
        std::optional<Condition> condition;
        QString colour;     // the colour's name as written ("Red"), or empty
        bool empty = true;  // nothing at all was written for the section
        bool quotedNothing = false; // holds an empty quoted text (""): it shows nothing
        // A "," between integer placeholders groups the digits; each "," after
        // the last placeholder, or just before the point, divides by a thousand.
        bool grouping = false;
        int scale = 0; // the thousands the number is divided by
    };

    // A fraction: [whole placeholders, literals] numerator "/" denominator.
    // Indexes are of the section's tokens.
    struct Fraction {
        bool hasWhole = false;
        qsizetype numberStart = 0;    // the whole part's first placeholder, else the numerator's
        qsizetype wholeEnd = 0;       // past the whole part's last placeholder
        qsizetype numeratorStart = 0; // the numerator's first placeholder
        qsizetype slash = 0;
        qsizetype end = 0; // past the denominator
        int numeratorDigits = 1;
        int fixedDenominator = 0;  // "?/8": 8; else 0
        int denominatorDigits = 1; // "??/??": 2 (the largest denominator has as many)
    };
    // A mantissa of placeholders, "E+" or "E-" and the exponent's placeholders.
    struct Scientific {
        qsizetype numberStart = 0; // the mantissa's first placeholder
        qsizetype exponent = 0;    // the "E+" token
        qsizetype end = 0;         // past the exponent's placeholders
        int wholePlaceholders = 0; // before the mantissa's point
        int minWholeDigits = 0;    // "0"s among them
        int decimals = 0;          // after it
        int minDecimals = 0;       // "0"s among them
        int exponentDigits = 1;
    };

    struct Problem {
        enum class Kind {
            OpenQuote,       // a quotation mark not closed
            OpenBracket,     // a "[" not closed by a "]"
            StrayBracket,    // a "]" without "["
            NothingAfter,    // "\\", "_" or "*" at the end; `text` holds it
            UnknownBracket,  // no colour, condition, elapsed time, currency or numeral system; `text` holds
                             // the inside
            UnknownLetter,   // a letter that is no code; `text` holds it
            TooManySections, // more than four sections
            TooLong,         // more than kMaxCodeLength characters
        };
        Kind kind;
        QString text;
    };

    // The sections of `code` in order; at least one, at most four. `problem`,
    // when given, receives the first problem met, or none.
    static QList<Section> read(QStringView code, std::optional<Problem>* problem = nullptr);

    // The code that reads as `sections`: literals quoted or escaped where a
    // bare character would mean something else.
    static QString code(const QList<Section>& sections);

    // The section's fraction or scientific parts, when it is one.
    static std::optional<Fraction> fraction(const Section& section);
    static std::optional<Scientific> scientific(const Section& section);

    // The text between "[" and "]" read as a condition ("<=9999999", ">=100").
    static std::optional<Condition> readCondition(QStringView inner);
    // Whether the text between "[" and "]" is an elapsed time ("h", "mm", "sss").
    static bool isElapsed(QStringView inner);
    // The six hexadecimal digits of a colour a code may name ("Red" -> "ff0000"),
    // or none.
    static std::optional<QString> colourDigits(QStringView name);
    // The name a code gives a colour of six hexadecimal digits ("FF0000" -> "Red"), or none.
    static std::optional<QString> colourName(QStringView digits);
};
