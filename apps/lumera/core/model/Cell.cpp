/*
 * Stores a cell's content, formula and result in 16 bytes, moving to a heap block once there is a
 * formula or a result and back when both are gone. Flags say where each payload lies and whether
 * it is a plain number or a counted reference to an interned text. Content setters go through
 * clearValue() and contentPayloadRef(), result setters through storeResult(), and these keep
 * flags, block type and reference counts in step. A content and an equal result can share one slot
 * and one reference, so a change to either must first settle who keeps it.
 */
#include "model/Cell.h"

#include "formatkit/NumberText.h"
#include "platform/SlotPool.h"

#include <algorithm>
#include <cstring>

namespace {

// A formula held as its own text until the engine gives it a parsed form.
class TextFormula : public SharedFormula {
public:
    explicit TextFormula(const QString& text) : m_text(text) {}
    // The place is ignored: own text does not shift with its cell, which is why setFormula()
    // stores place 0, 0.
    QString textAt(int, int) const override { return m_text; }

private:
    const QString m_text;
};

// Formula blocks come from pools of their two sizes: a million formulas pay
// 24 or 32 bytes each rather than the general allocator's 32 or 48.
SlotPool& poolFor(size_t bytes) {
    static SlotPool* const small = new SlotPool(24); // outlive every static cell
    static SlotPool* const large = new SlotPool(32);
    Q_ASSERT(bytes == 24 || bytes == 32);
    return bytes == 24 ? *small : *large;
}

// If the constructor throws, the slot goes back to its pool here, as there is no block yet for
// deleteBlock() to free.
template <typename T, typename... Args> T* newBlock(Args&&... args) {
    SlotPool& pool = poolFor(sizeof(T));
    void* slot = pool.allocate();
    try {
        return new (slot) T(std::forward<Args>(args)...);
    } catch (...) {
        pool.deallocate(slot);
        throw;
    }
}

// T must be the type the block was made with: its size picks the pool, and no virtual destructor
// corrects a wrong one. A 32-byte block deleted as Extra would land among the 24-byte slots.
template <typename T> void deleteBlock(T* block) {
    block->~T();
    poolFor(sizeof(T)).deallocate(block);
}

bool isTextKind(CellKind kind) {
    return kind == CellKind::Text || kind == CellKind::Error;
}

} // namespace

// What a cell with a formula or a result holds besides its format; the
// result's kind and flags stay in the cell, so the block fits the allocator's
// 32-byte size (a million formulas pay 16 MB less than with one more field).
// A content beside the formula waits in the result's slot (ContentInResult)
// while there is no result or the result equals it, as a file's cached value
// is both; it moves to a block with room for it (ExtraWithContent) only
// when the two differ.
struct Cell::Extra {
    // Payload, formula reference and the two ints make 8 + 8 + 4 + 4 = 24 bytes; a content of its
    // own adds 8 more.
    Payload result{};
    SharedFormulaRef formula;
    int formRow = 0;
    int formCol = 0;
};

// The same with a content beside the formula and a result of its own.
struct Cell::ExtraWithContent : Cell::Extra {
    Payload content{};
};

// An array formula of more than one cell with its range; such formulas are
// few, so the block comes from the general allocator.
struct Cell::ExtraArray : Cell::ExtraWithContent {
    ArrayRange range;
};

// A payload and a block pointer take 8 bytes each, so this size holds only because m_value and
// m_extra share storage; HasExtra tells which of them is valid.
static_assert(sizeof(Cell) == 16, "a cell stays 16 bytes");

// Returns whether `p` now holds a text reference, which the caller then owns and must store or
// release. A number or boolean with typed text is shared as well: its interned entry carries both
// the text and the number.
bool Cell::encode(const CellValue& v, Payload& p) {
    switch (v.kind()) {
    case Kind::Empty:
        p.number = 0;
        return false;
    case Kind::Number:
    case Kind::Boolean:
        if (v.typedText().isEmpty()) {
            p.number = v.numberValue();
            return false;
        }
        p.text = InternedText::forNumber(v.typedText(), v.numberValue());
        return true;
    case Kind::Error:
    case Kind::Text:
        p.text = InternedText::intern(v.textValue());
        return true;
    }
    return false;
}

CellValue Cell::decode(Kind kind, bool shared, Payload p) {
    if (!shared)
        return kind == Kind::Empty ? CellValue() : CellValue(kind, p.number, QString());
    return CellValue(kind, isTextKind(kind) ? 0 : p.text->number(), p.text->text());
}

// The result wins over the content when there is one. The text pointer leads into the interned
// text and is good only while something still holds that text.
Cell::ShownRef Cell::shownRef() const {
    const bool result = hasComputedValue();
    const Kind kind = result ? m_resultKind : m_kind;
    const Payload p = result ? m_extra->result : contentPayload();
    if (!(result ? (m_extraFlags & ResultShared) : (m_flags & ContentShared)))
        return {kind, kind == Kind::Empty ? 0 : p.number, nullptr};
    return {kind, isTextKind(kind) ? 0 : p.text->number(), &p.text->text()};
}

QString Cell::textOf(Kind kind, bool shared, Payload p) {
    if (shared)
        return p.text->text();
    switch (kind) {
    case Kind::Number:
        return NumberText::format(p.number);
    case Kind::Boolean:
        return p.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        return {};
    }
}

// Copying m_bits also copies the other cell's block pointer, which copyExtra() then replaces. A
// slot shared by content and result counts as one reference, so it is retained once, through the
// content.
Cell::Cell(const Cell& other)
    : m_bits(other.m_bits), m_format(other.m_format), m_kind(other.m_kind), m_flags(other.m_flags),
      m_resultKind(other.m_resultKind), m_extraFlags(other.m_extraFlags) {
    if (m_flags & HasExtra) {
        m_extra = copyExtra(*other.m_extra, m_extraFlags);
        if ((m_extraFlags & ResultShared) && !(m_extraFlags & ContentInResult))
            m_extra->result.text->retain();
    }
    if (m_flags & ContentShared)
        contentPayload().text->retain();
}

// Copies payload pointers without retaining their texts; the copy constructor does that. The array
// test comes first because an array's block carries ExtraContent too.
Cell::Extra* Cell::copyExtra(const Extra& e, quint8 extraFlags) {
    static_assert(sizeof(Extra) == 24, "a formula's block stays 24 bytes");
    static_assert(sizeof(ExtraWithContent) == 32, "and 32 with a content beside it");
    if (extraFlags & WithArrayRange)
        return new ExtraArray(static_cast<const ExtraArray&>(e));
    if (extraFlags & ExtraContent)
        return newBlock<ExtraWithContent>(static_cast<const ExtraWithContent&>(e));
    return newBlock<Extra>(e);
}

// Frees the block by its real type but releases no interned text, and leaves m_extra dangling:
// callers settle the references before and reset the cell after.
void Cell::deleteExtra() {
    if (m_extraFlags & WithArrayRange)
        delete static_cast<ExtraArray*>(m_extra);
    else if (m_extraFlags & ExtraContent)
        deleteBlock(static_cast<ExtraWithContent*>(m_extra));
    else
        deleteBlock(m_extra);
}

// The copy is complete before this cell is touched, so a failed allocation leaves the old value in
// place.
Cell& Cell::operator=(const Cell& other) {
    if (this != &other)
        *this = Cell(other);
    return *this;
}

// A content waiting in the result's slot holds one reference to its text,
// shared with the result when there is one.
void Cell::freeHeld() {
    // The content goes first, while the block that may hold it still stands. The flags stay as
    // they were, so the cell must be overwritten or destroyed next.
    if (m_flags & ContentShared)
        InternedText::release(contentPayload().text);
    if (m_flags & HasExtra) {
        if ((m_extraFlags & ResultShared) && !(m_extraFlags & ContentInResult))
            InternedText::release(m_extra->result.text);
        deleteExtra();
    }
}

// Reads the content wherever it lies: in the cell, in the result's slot or in its own slot. A
// block without room for content has none, which reads as a zero payload.
Cell::Payload Cell::contentPayload() const {
    if (!(m_flags & HasExtra))
        return m_value;
    if (m_extraFlags & ContentInResult)
        return m_extra->result;
    return (m_extraFlags & ExtraContent) ? static_cast<const ExtraWithContent*>(m_extra)->content : Payload{};
}

// Gives the content a slot of its own to write to. This may replace the block, so an Extra
// reference taken earlier must not be used afterwards.
Cell::Payload& Cell::contentPayloadRef() {
    if (!(m_flags & HasExtra))
        return m_value;
    if (!(m_extraFlags & ExtraContent)) {
        auto* grown = newBlock<ExtraWithContent>();
        static_cast<Extra&>(*grown) = std::move(*m_extra);
        deleteBlock(m_extra);
        m_extra = grown;
        m_extraFlags |= ExtraContent;
    }
    auto& content = static_cast<ExtraWithContent*>(m_extra)->content;
    if (m_extraFlags & ContentInResult) {
        // With no result, the content's reference simply moves and the old slot is zeroed. With an
        // equal result, both slots now point to the text, so a second reference is needed.
        content = m_extra->result;
        m_extraFlags &= quint8(~ContentInResult);
        if (!(m_flags & HasResult))
            m_extra->result.number = 0;
        else if (m_flags & ContentShared)
            content.text->retain(); // the result keeps its own reference
    }
    return content;
}

// The first formula or result moves the content into the result's slot, reference included. A
// content set before the formula thus fits a 24-byte block; one set after it goes through
// contentPayloadRef() and takes 32.
Cell::Extra& Cell::extra() {
    if (!(m_flags & HasExtra)) {
        m_extra = newBlock<Extra>(Extra{m_value, {}, 0, 0});
        m_extraFlags = (m_kind != Kind::Empty || (m_flags & ContentShared)) ? ContentInResult : 0;
        m_resultKind = Kind::Empty;
        m_flags |= HasExtra;
    }
    return *m_extra;
}

void Cell::dropExtraIfUnused() {
    if (!(m_flags & HasExtra) || (m_flags & (HasFormula | HasResult)))
        return;
    // Read before the block is freed; its reference passes back to m_value with no change in
    // count.
    const Payload content = contentPayload();
    deleteExtra();
    m_value = content;
    m_flags &= quint8(~HasExtra);
    m_resultKind = Kind::Empty;
    m_extraFlags = 0;
}

// --- Content -----------------------------------------------------------------

CellValue Cell::content() const {
    return decode(m_kind, m_flags & ContentShared, contentPayload());
}

// Replaces the content alone: formula and result stay as they are.
void Cell::setContent(const CellValue& v) {
    clearValue();
    if (v.hasEmptyText())
        return;
    if (encode(v, contentPayloadRef()))
        m_flags |= ContentShared;
    m_kind = v.kind();
}

void Cell::setNumber(double n, const QString& typedText) {
    if (!typedText.isEmpty()) {
        setContent(CellValue::number(n, typedText));
        return;
    }
    clearValue();
    contentPayloadRef().number = n;
    m_kind = Kind::Number;
}

void Cell::setText(const QString& t) {
    clearValue();
    if (t.isEmpty())
        return;
    contentPayloadRef().text = InternedText::intern(t);
    m_flags |= ContentShared;
    m_kind = Kind::Text;
}

void Cell::setOwnText(const QString& t) {
    clearValue();
    if (t.isEmpty())
        return;
    contentPayloadRef().text = InternedText::own(t);
    m_flags |= ContentShared;
    m_kind = Kind::Text;
}

void Cell::setBoolean(bool b) {
    clearValue();
    contentPayloadRef().number = b ? 1 : 0;
    m_kind = Kind::Boolean;
}

// Unlike in setText(), an empty text is not a cleared cell here: the kind still becomes Error.
void Cell::setError(const QString& displayText) {
    clearValue();
    contentPayloadRef().text = InternedText::intern(displayText);
    m_flags |= ContentShared;
    m_kind = Kind::Error;
}

void Cell::clearValue() {
    if (m_kind == Kind::Empty && !(m_flags & ContentShared))
        return; // nothing held (and a block without room for content gets none)
    if ((m_flags & HasExtra) && (m_extraFlags & ContentInResult)) {
        // The result, if any, keeps the slot and its reference.
        if (!(m_flags & HasResult)) {
            // Without a result the content owned the slot's reference. With one, dropping the
            // flags below is enough, as the reference becomes the result's.
            if (m_flags & ContentShared)
                InternedText::release(m_extra->result.text);
            m_extra->result.number = 0;
        }
        m_extraFlags &= quint8(~ContentInResult);
        m_flags &= quint8(~ContentShared);
        m_kind = Kind::Empty;
        return;
    }
    // No block grows here: a content that is held but not in the result's slot is either in the
    // cell or in a block with room for it.
    Payload& p = contentPayloadRef();
    if (m_flags & ContentShared)
        InternedText::release(p.text);
    p.number = 0;
    m_flags &= quint8(~ContentShared);
    m_kind = Kind::Empty;
}

QString Cell::value() const {
    return textOf(m_kind, m_flags & ContentShared, contentPayload());
}

// "=A1" clears the content and stores the formula "A1". Other entries set the content only, and
// neither way touches the result.
void Cell::setValue(const QString& raw) {
    if (!raw.isEmpty() && raw.front() == u'=') {
        clearValue();
        setFormula(raw.mid(1));
        return;
    }
    setContent(CellValue::fromEnteredText(raw));
}

// --- Formula -----------------------------------------------------------------

QString Cell::formula() const {
    if (!hasFormula())
        return {};
    return m_extra->formula->textAt(m_extra->formRow, m_extra->formCol);
}

// OwnText makes sharedFormula() answer null and setFormulaPlace() do nothing. An earlier result
// stays until it is set or cleared.
void Cell::setFormula(const QString& f) {
    Extra& e = extra();
    e.formula = SharedFormulaRef(new TextFormula(f));
    e.formRow = 0;
    e.formCol = 0;
    m_extraFlags |= OwnText;
    m_flags |= HasFormula;
    setArrayFormula(false); // a formula typed anew is an ordinary one
}

void Cell::rewriteFormula(const QString& f) {
    // The range is read first because setFormula() resets it.
    const bool array = isArrayFormula();
    const int rows = arrayRows(), columns = arrayColumns();
    setFormula(f);
    if (array)
        setArrayRange(rows, columns);
}

// Keeps the array mark and range as they are, unlike setFormula(); a null form clears the formula.
void Cell::setSharedFormula(SharedFormulaRef form, int row, int col) {
    if (!form) {
        clearFormula();
        return;
    }
    Extra& e = extra();
    e.formula = std::move(form);
    e.formRow = row;
    e.formCol = col;
    m_extraFlags &= quint8(~OwnText);
    m_flags |= HasFormula;
}

const SharedFormula* Cell::sharedFormula() const {
    return hasFormula() && !(m_extraFlags & OwnText) ? m_extra->formula.get() : nullptr;
}

int Cell::formulaRow() const {
    return hasFormula() ? m_extra->formRow : 0;
}

int Cell::formulaColumn() const {
    return hasFormula() ? m_extra->formCol : 0;
}

void Cell::setFormulaPlace(int row, int col) {
    if (!hasFormula() || (m_extraFlags & OwnText))
        return;
    m_extra->formRow = row;
    m_extra->formCol = col;
}

void Cell::clearFormula() {
    if (!(m_flags & HasExtra))
        return;
    m_extra->formula = SharedFormulaRef();
    m_extraFlags &= quint8(~OwnText);
    // Must come before dropExtraIfUnused(), as it may write to the block; HasFormula must be off
    // by then too, or the block would be kept.
    setArrayFormula(false);
    m_flags &= quint8(~HasFormula);
    dropExtraIfUnused();
}

void Cell::setArrayFormula(bool on) {
    if (on) {
        m_flags |= ArrayFormula;
        return;
    }
    // Marked again later, it starts from one cell, not from a range it lost.
    if ((m_flags & HasExtra) && (m_extraFlags & WithArrayRange))
        static_cast<ExtraArray*>(m_extra)->range = {};
    m_flags &= quint8(~ArrayFormula);
}

// Valid only with WithArrayRange set, since the cast is not checked.
const Cell::ArrayRange& Cell::arrayBlock() const {
    return static_cast<const ExtraArray*>(m_extra)->range;
}

void Cell::setArrayRange(int rows, int columns) {
    m_flags |= ArrayFormula;
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    if (!((m_flags & HasExtra) && (m_extraFlags & WithArrayRange))) {
        // One cell needs no block, the mark is enough. A block that already has a range is kept,
        // and 1 by 1 is written into it.
        if (rows == 1 && columns == 1)
            return;
        extra();
        contentPayloadRef(); // a block with room for the content, the content in it
        auto* grown = new ExtraArray;
        // The two calls above guarantee an ExtraWithContent, so this cast holds. A plain formula
        // given 3 by 2 goes from 24 to 32 bytes and then to the array block.
        static_cast<ExtraWithContent&>(*grown) = std::move(*static_cast<ExtraWithContent*>(m_extra));
        deleteBlock(static_cast<ExtraWithContent*>(m_extra));
        m_extra = grown;
        m_extraFlags |= WithArrayRange;
    }
    static_cast<ExtraArray*>(m_extra)->range = {rows, columns};
}

// --- Result ------------------------------------------------------------------

CellValue Cell::result() const {
    if (!hasComputedValue())
        return {};
    return decode(m_resultKind, m_extraFlags & ResultShared, m_extra->result);
}

qsizetype Cell::resultTextLength() const {
    return hasComputedValue() && m_resultKind == Kind::Text && (m_extraFlags & ResultShared)
               ? m_extra->result.text->text().size()
               : 0;
}

// An empty value is stored as a result too, with kind Empty; clearComputedValue() is what removes
// one.
void Cell::setResult(const CellValue& v) {
    Payload p;
    const bool shared = encode(v, p);
    storeResult(v.kind(), shared, p);
}

void Cell::setResult(Kind kind, const InternedText* text) {
    Q_ASSERT(isTextKind(kind) && text);
    // The same text again needs no change in counts. Otherwise the cell takes a reference of its
    // own and the caller keeps theirs.
    if ((m_flags & HasResult) && (m_extraFlags & ResultShared) && m_resultKind == kind && m_extra->result.text == text) {
        m_extraFlags &= quint8(~ResultFromText);
        return;
    }
    text->retain();
    Payload p;
    p.text = text;
    storeResult(kind, true, p);
}

void Cell::setResult(Kind kind, double number) {
    Q_ASSERT(kind == Kind::Number || kind == Kind::Boolean);
    Payload p;
    p.number = number;
    storeResult(kind, false, p);
}

void Cell::setResultFromContent() {
    const Payload p = contentPayload();
    const bool shared = m_flags & ContentShared;
    // storeResult() takes over one reference, so one is added here; it is released again when the
    // result ends up sharing the content's slot.
    if (shared)
        p.text->retain();
    storeResult(m_kind, shared, p);
}

// Takes ownership of the reference in `p` when `shared`. With content 5 waiting in the slot, a
// result of 5 only sets flags, while 6 moves the 5 to a larger block first. Payloads are compared
// bit by bit, so 0 and -0 count as different.
void Cell::storeResult(Kind kind, bool shared, Payload p) {
    extra();
    m_extraFlags &= quint8(~ResultFromText);
    if (m_extraFlags & ContentInResult) {
        // A result equal to the content waiting in the slot shares it.
        if (kind == m_kind && shared == bool(m_flags & ContentShared) &&
            std::memcmp(&p, &m_extra->result, sizeof p) == 0) {
            if (shared)
                InternedText::release(p.text);
            m_extraFlags = shared ? quint8(m_extraFlags | ResultShared) : quint8(m_extraFlags & ~ResultShared);
            m_resultKind = kind;
            m_flags |= HasResult;
            return;
        }
        contentPayloadRef(); // the content moves out of the slot, into a new block
    }
    // An old result that shared the content's text got its own reference in the move above, so
    // this release leaves the content's intact.
    if (m_extraFlags & ResultShared)
        InternedText::release(m_extra->result.text);
    m_extraFlags &= quint8(~ResultShared);
    m_extra->result = p;
    if (shared)
        m_extraFlags |= ResultShared;
    m_resultKind = kind;
    m_flags |= HasResult;
}

void Cell::setComputedValue(const QString& v) {
    setResult(CellValue::fromDisplayText(v));
    // Set last, because storeResult() clears this mark.
    m_extraFlags |= ResultFromText;
}

bool Cell::resultFromText() const {
    return m_extraFlags & ResultFromText;
}

QString Cell::computedValue() const {
    if (!hasComputedValue())
        return {};
    return textOf(m_resultKind, m_extraFlags & ResultShared, m_extra->result);
}

void Cell::clearComputedValue() {
    if (!(m_flags & HasExtra))
        return;
    // No release here: the slot's one reference is the content's. Without a formula the block then
    // goes and the content returns to the cell.
    if (m_extraFlags & ContentInResult) {
        // The content keeps the slot.
        m_extraFlags &= quint8(~(ResultShared | ResultFromText));
        m_resultKind = Kind::Empty;
        m_flags &= quint8(~HasResult);
        dropExtraIfUnused();
        return;
    }
    if (m_extraFlags & ResultShared)
        InternedText::release(m_extra->result.text);
    m_extra->result.number = 0;
    m_extraFlags &= quint8(~(ResultShared | ResultFromText));
    m_resultKind = Kind::Empty;
    m_flags &= quint8(~HasResult);
    dropExtraIfUnused();
}

bool Cell::resultHasEmptyText() const {
    // Kind Empty is tested before m_extra is read, as a cell without a block has none to read.
    const Kind kind = m_resultKind;
    return kind == Kind::Empty || (isTextKind(kind) && m_extra->result.text->text().isEmpty());
}

void Cell::copyContentFrom(const Cell& other) {
    if (this == &other)
        return;
    // Format and spill mark belong to this cell's place, so both are saved before the assignment
    // overwrites them; content, formula, range and result come from `other`.
    const quint32 format = m_format;
    const bool spill = isSpillResult();
    *this = Cell(other);
    m_format = format;
    setSpillResult(spill);
}
