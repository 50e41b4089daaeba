#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// A number format code read into its sections and tokens, once, for every
// reader of codes (the cell display text above all). Sections are split at ";"
// outside quotes, escapes and brackets; within a section, quoted text and
// backslash escapes are literals, and bracketed blocks are taken apart into a
// colour, a condition, an elapsed time or a currency. What a token means for
// the number (a digit placeholder before or after the point, a comma that
// groups or scales) is left to the reader of the tokens, which sees them all.
//
// A code is read however malformed: a quote or bracket left open ends its
// section, an escape, "_" or "*" at the end is dropped, a "]" without "[" is
// dropped and an unknown letter or bracket shows nothing special. The first
// such problem is told to a caller who asks.
struct NumberFormatTokens {
    struct Token {
        enum class Kind {
            Literal,      // text shown as it stands (quoted, escaped or a plain character)
            Digit,        // "0", "#" or "?", in `text`
            DecimalPoint, // "."
            Comma,        // ",": groups between digit placeholders, scales after them
            Percent,      // "%": a hundredfold, shown as a percent sign
            Exponent,     // "E+", "E-", "e+" or "e-", as written
            Slash,        // "/": a fraction between digits, else a plain "/"
            TextValue,    // "@": the text itself
            General,      // "General" (any case)
            Currency,     // "[$symbol-locale]": `text` holds the symbol, maybe empty
            Space,        // "_x": room for the character x
            Fill,         // "*x": x repeated to fill the cell
            DateCode,     // a run of one of the letters y m d h s (any case), as written
            Elapsed,      // "[h]", "[mm]", "[ss]": `text` holds the letters
            AmPm,         // "AM/PM", "A/P" or "a/p", as written
        };
        Kind kind = Kind::Literal;
        QString text;
    };

    struct Condition {
        enum class Op { Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };
        Op op = Op::Equal;
        double operand = 0;
        bool holds(double value) const;
        // True when only values below zero can hold ("[<0]", "[<=-5]").
        bool onlyNegative() const;
    };

    struct Section {
        QList<Token> tokens;
        std::optional<Condition> condition;
        QString colour;     // the colour's name as written ("Red"), or empty
        bool empty = true;  // nothing at all was written for the section
    };

    struct Problem {
        enum class Kind {
            OpenQuote,       // a quotation mark not closed
            OpenBracket,     // a "[" not closed by a "]"
            StrayBracket,    // a "]" without "["
            NothingAfter,    // "\\", "_" or "*" at the end; `text` holds it
            UnknownBracket,  // no colour, condition, elapsed time, currency or numeral system; `text` holds the inside
            UnknownLetter,   // a letter that is no code; `text` holds it
            TooManySections, // more than four sections
        };
        Kind kind;
        QString text;
    };

    // The sections of `code` in order; at least one. `problem`, when given,
    // receives the first problem met, or none.
    static QList<Section> read(QStringView code, std::optional<Problem>* problem = nullptr);

    // The text between "[" and "]" read as a condition ("<=9999999", ">=100").
    static std::optional<Condition> readCondition(QStringView inner);
    // Whether the text between "[" and "]" is an elapsed time ("h", "mm", "sss").
    static bool isElapsed(QStringView inner);
    // The six hexadecimal digits of a colour a code may name ("Red" -> "ff0000"),
    // or none.
    static std::optional<QString> colourDigits(QStringView name);
};
