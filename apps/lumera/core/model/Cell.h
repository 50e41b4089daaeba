#pragma once

#include "model/CellFormat.h"
#include "model/InternedText.h"
#include "model/CellValue.h"
#include "model/SharedFormula.h"

#include <QString>
#include <QTypeInfo>
#include <optional>

// One cell of a sheet, a value of 16 bytes. It holds three independent things:
// - its content, typed (Kind): what the user entered or the file held;
// - an optional formula: either its own text or a reference to a parsed form
//   shared by every cell of the same relative shape, with the position its text
//   is read at;
// - an optional result of that formula, typed the same way as the content;
// plus the number of an interned format and a spill flag.
//
// A number or boolean sits in the cell itself; a text is a shared InternedText
// (equal texts share one string); a formula and its result live in a small
// block of their own (24 bytes, from a pool of such blocks; the content moves
// in beside them only when a formula cell also has content), their types and
// flags in the cell. The texts (`value()`, `formula()`, `computedValue()`,
// `displayValue()`) are produced on demand and are always exactly the texts
// that were given: a number typed as "1.50" reads back "1.50".
class Cell {
public:
    using Kind = CellKind;

    Cell() = default;
    Cell(const Cell& other);
    Cell(Cell&& other) noexcept
        : m_bits(other.m_bits), m_format(other.m_format), m_kind(other.m_kind), m_flags(other.m_flags),
          m_resultKind(other.m_resultKind), m_extraFlags(other.m_extraFlags) {
        other.m_bits = 0;
        other.m_kind = Kind::Empty;
        other.m_flags = 0;
        other.m_resultKind = Kind::Empty;
        other.m_extraFlags = 0;
    }
    Cell& operator=(const Cell& other);
    Cell& operator=(Cell&& other) noexcept {
        if (this != &other) {
            if (m_flags & (ContentShared | HasExtra))
                freeHeld();
            m_bits = std::exchange(other.m_bits, 0);
            m_format = other.m_format;
            m_kind = std::exchange(other.m_kind, Kind::Empty);
            m_flags = std::exchange(other.m_flags, 0);
            m_resultKind = std::exchange(other.m_resultKind, Kind::Empty);
            m_extraFlags = std::exchange(other.m_extraFlags, 0);
        }
        return *this;
    }
    ~Cell() {
        if (m_flags & (ContentShared | HasExtra))
            freeHeld();
    }

    // --- Content ---------------------------------------------------------
    Kind kind() const { return m_kind; }
    CellValue content() const;
    // The number of a Number content (1 or 0 for a Boolean); 0 otherwise.
    double number() const {
        if (m_kind != Kind::Number && m_kind != Kind::Boolean)
            return 0;
        const Payload p = contentPayload();
        return (m_flags & ContentShared) ? p.text->number() : p.number;
    }
    bool boolean() const { return m_kind == Kind::Boolean && number() != 0; }
    // The text of a Text content; empty for every other kind.
    QString text() const { return m_kind == Kind::Text ? contentPayload().text->text() : QString(); }
    // The display text of an Error content ("#N/A"); empty otherwise.
    QString errorText() const { return m_kind == Kind::Error ? contentPayload().text->text() : QString(); }

    // `typedText` is kept only where it differs from the number's canonical
    // text ("1.50", "1e3"); value() then returns it.
    void setNumber(double n, const QString& typedText = {});
    // A text stays a text even when it looks like a number, boolean or formula.
    void setText(const QString& t);
    // The same text held by this cell alone (InternedText::own): for a reader's
    // texts that seldom repeat. Copies of the cell share it.
    void setOwnText(const QString& t);
    void setBoolean(bool b);
    void setError(const QString& displayText);
    void setContent(const CellValue& v);
    void clearValue();

    // The content as the text it was given: "" for empty, the typed text of a
    // number or boolean, the error's display text, the text.
    QString value() const;
    // Enters `raw` as a user's typing or a file's text: "=..." becomes the
    // formula (the content is cleared), a whole number literal a Number, TRUE or
    // FALSE in any case a Boolean, anything else a Text.
    void setValue(const QString& raw);

    // --- Formula ---------------------------------------------------------
    bool hasFormula() const { return m_flags & HasFormula; }
    // The formula text without "="; empty when the cell has none.
    QString formula() const;
    std::optional<QString> formulaOpt() const {
        return hasFormula() ? std::optional<QString>(formula()) : std::nullopt;
    }
    // A formula given as text: held as text until the engine replaces it with
    // its parsed form (setSharedFormula) of the same text.
    void setFormula(const QString& f);
    void setFormulaOpt(const std::optional<QString>& f) { f ? setFormula(*f) : clearFormula(); }
    // The same formula given a new text, as a command moving the cells it
    // reads writes it: an array formula stays one, over its range.
    void rewriteFormula(const QString& f);
    // The formula as a parsed form, read at (row, col): formula() is then
    // form->textAt(row, col).
    void setSharedFormula(SharedFormulaRef form, int row, int col);
    // The parsed form, or null while the formula is held as text (or absent).
    const SharedFormula* sharedFormula() const;
    SharedFormulaRef sharedFormulaRef() const { return SharedFormulaRef(sharedFormula()); }
    // The position the shared form is read at (0, 0 without one).
    int formulaRow() const;
    int formulaColumn() const;
    // Reads the shared form at (row, col) from now on: the formula follows its
    // cell moved there, relative references moving with it. Nothing happens
    // to a formula held as text.
    void setFormulaPlace(int row, int col);
    void clearFormula();

    // --- Result ----------------------------------------------------------
    bool hasComputedValue() const { return m_flags & HasResult; }
    // The typed result; empty when there is none.
    CellValue result() const;
    void setResult(const CellValue& v);
    // A Text or Error result held as `text`, a text interned already (the
    // cell takes a reference of its own), so equal results share it without
    // being looked up again.
    void setResult(Kind kind, const InternedText* text);
    // A Number or Boolean result (1 or 0) with no text of its own.
    void setResult(Kind kind, double number);
    // The result is the content as it stands, sharing its text (a file's
    // cached value of a formula): setResult(content()) without a copy.
    void setResultFromContent();
    // The length of a text result; 0 for a result of any other kind.
    qsizetype resultTextLength() const;
    // The result as display text; empty when there is none.
    QString computedValue() const;
    std::optional<QString> computedValueOpt() const {
        return hasComputedValue() ? std::optional<QString>(computedValue()) : std::nullopt;
    }
    // A result given as display text (a file's cached value), typed by
    // CellValue::fromDisplayText.
    void setComputedValue(const QString& v);
    // True when the result was given as display text rather than typed: a
    // reader may then take an error's display text for the error.
    bool resultIsDisplayText() const { return hasComputedValue() && resultFromText(); }
    void setComputedValueOpt(const std::optional<QString>& v) {
        v ? setComputedValue(*v) : clearComputedValue();
    }
    void clearComputedValue();

    bool isSpillResult() const { return m_flags & SpillResult; }
    void setSpillResult(bool on) { on ? m_flags |= SpillResult : m_flags &= quint8(~SpillResult); }
    // An array formula read from a file: computed element by element over its
    // range (see FormulaEvaluator::setElementWise), which starts at this cell
    // and is kept here, not read from the results around it: a spill beside
    // it never joins it. Only an array formula of more than one cell pays
    // for a larger block; other cells keep their size.
    bool isArrayFormula() const { return m_flags & ArrayFormula; }
    // Marks the cell's formula as an array formula (of the range it had, one
    // cell at first) or as an ordinary one.
    void setArrayFormula(bool on);
    // The rows and columns of the array formula's range (1 x 1 for any other cell).
    int arrayRows() const { return hasArrayRange() ? arrayBlock().rows : 1; }
    int arrayColumns() const { return hasArrayRange() ? arrayBlock().columns : 1; }
    // Makes the formula an array formula over `rows` x `columns` cells from
    // this one (each at least 1).
    void setArrayRange(int rows, int columns);

    // The computed text when present (even when empty), else the value.
    QString displayValue() const { return hasComputedValue() ? computedValue() : value(); }
    // The typed value a reader of the cell sees: the result when present, else the content.
    CellValue shownValue() const { return hasComputedValue() ? result() : content(); }
    // shownValue() without a copy of its text, for passes over many cells on
    // several threads (a copy counts a reference on a text they all share):
    // its kind, its number (a number or boolean) and its text when it is held
    // as one (a text, an error, a number typed as a text of its own; else
    // null), valid while the cell is unchanged.
    struct ShownRef {
        Kind kind = Kind::Empty;
        double number = 0;
        const QString* text = nullptr;
    };
    ShownRef shownRef() const;

    // Takes `other`'s content, formula and result, types kept; format and
    // spill flag stay.
    void copyContentFrom(const Cell& other);

    // --- Format ----------------------------------------------------------
    const CellFormat& format() const { return *CellFormat::atIndex(m_format); }
    const CellFormat* formatPointer() const { return CellFormat::atIndex(m_format); }
    void setFormat(const CellFormat& f) { m_format = CellFormat::internIndex(f); }
    // Shares an already interned format (readers map style indexes to these).
    void setFormatPointer(const CellFormat* interned) { m_format = CellFormat::indexOf(interned); }
    // Edits the cell's look; a look of its own stays its own, plain or not.
    template <typename F> void editFormat(F&& edit) {
        const bool own = !hasDefaultFormat();
        CellFormat f = format();
        edit(f);
        setFormat(f);
        if (own && m_format == 0)
            m_format = CellFormat::kPlainIndex;
    }
    // True when the cell has no look of its own and shows its column's; a
    // cell given the plain look (CellFormat::plain) has one, and shows it.
    bool hasDefaultFormat() const { return m_format == 0; }

    // Shorthands for the fields read most often.
    bool isLocked() const { return format().isLocked; }
    bool isBold() const { return format().isBold; }

    // True when the cell holds nothing: no value, formula or non-empty result.
    bool isEmpty() const {
        return m_kind == Kind::Empty && !hasFormula() && (!hasComputedValue() || resultHasEmptyText());
    }
    // True when the cell equals a default cell in everything (format and flags included).
    bool isDefault() const { return m_kind == Kind::Empty && m_flags == 0 && m_format == 0; }

private:
    // A content or result: a number (Number, Boolean), or a shared text (Text,
    // Error, and a Number or Boolean given as a text of its own).
    union Payload {
        double number;
        const InternedText* text;
    };
    struct Extra;
    struct ExtraWithContent;
    struct ExtraArray;
    struct ArrayRange {
        int rows = 1;
        int columns = 1;
    };
    enum Flag : quint8 {
        ContentShared = 1, // the content payload is a InternedText
        HasFormula = 2,
        HasResult = 4,
        SpillResult = 8,
        HasExtra = 16, // m_extra holds the formula and the result (and the content, see ExtraFlag)
        ArrayFormula = 32,
    };
    // Flags of what m_extra holds, all clear without it.
    enum ExtraFlag : quint8 {
        ResultShared = 1,   // the result payload is a InternedText
        OwnText = 2,        // the formula is a TextFormula
        ResultFromText = 4, // the result was given as display text
        ExtraContent = 8,   // m_extra is an ExtraWithContent
        // The content waits in the result's slot: the result is absent or
        // equal to it. Without this or ExtraContent the content is empty.
        ContentInResult = 16,
        // m_extra is an ExtraArray (an ExtraWithContent too, ExtraContent set).
        WithArrayRange = 32,
    };
    bool hasArrayRange() const { return (m_flags & ArrayFormula) && (m_flags & HasExtra) && (m_extraFlags & WithArrayRange); }
    const ArrayRange& arrayBlock() const;

    // Encodes `v` into `p`; true when `p` is then a InternedText (a reference taken).
    static bool encode(const CellValue& v, Payload& p);
    static CellValue decode(Kind kind, bool shared, Payload p);
    static QString textOf(Kind kind, bool shared, Payload p);
    // Makes `p` (encoded, a reference taken when `shared`) the result.
    void storeResult(Kind kind, bool shared, Payload p);

    Payload contentPayload() const;
    // The content's slot for writing: a block without room for content gets it.
    Payload& contentPayloadRef();
    Extra& extra();
    static Extra* copyExtra(const Extra& e, quint8 extraFlags);
    void deleteExtra();
    void dropExtraIfUnused();
    bool resultHasEmptyText() const;
    bool resultFromText() const;
    void freeHeld();

    union {
        quint64 m_bits = 0;
        Payload m_value;
        Extra* m_extra;
    };
    quint32 m_format = 0;
    Kind m_kind = Kind::Empty;
    quint8 m_flags = 0;
    Kind m_resultKind = Kind::Empty;
    quint8 m_extraFlags = 0;
};

// Cells hold no pointers into themselves: containers may move them by bytes.
Q_DECLARE_TYPEINFO(Cell, Q_RELOCATABLE_TYPE);
