#include "model/Cell.h"

#include "formatkit/NumberText.h"

namespace {

// A formula held as its own text until the engine gives it a parsed form.
class TextFormula : public SharedFormula {
public:
    explicit TextFormula(const QString& text) : m_text(text) {}
    QString textAt(int, int) const override { return m_text; }

private:
    const QString m_text;
};

bool isTextKind(CellKind kind) {
    return kind == CellKind::Text || kind == CellKind::Error;
}

} // namespace

// What a cell with a formula or a result holds besides its format.
struct Cell::Extra {
    Payload content{};
    Payload result{};
    SharedFormulaRef formula;
    int formRow = 0;
    int formCol = 0;
    CellKind resultKind = CellKind::Empty;
    bool resultShared = false; // the result payload is a InternedText
    bool ownText = false;      // the formula is a TextFormula
    bool resultFromText = false; // the result was given as display text
};

static_assert(sizeof(Cell) == 16, "a cell stays 16 bytes");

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

Cell::ShownRef Cell::shownRef() const {
    const bool result = hasComputedValue();
    const Kind kind = result ? m_extra->resultKind : m_kind;
    const Payload p = result ? m_extra->result : contentPayload();
    if (!(result ? m_extra->resultShared : (m_flags & ContentShared)))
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

Cell::Cell(const Cell& other)
    : m_bits(other.m_bits), m_format(other.m_format), m_kind(other.m_kind), m_flags(other.m_flags) {
    if (m_flags & HasExtra) {
        m_extra = new Extra(*other.m_extra);
        if (m_flags & ContentShared)
            m_extra->content.text->retain();
        if (m_extra->resultShared)
            m_extra->result.text->retain();
    } else if (m_flags & ContentShared) {
        m_value.text->retain();
    }
}

Cell& Cell::operator=(const Cell& other) {
    if (this != &other)
        *this = Cell(other);
    return *this;
}

void Cell::freeHeld() {
    if (m_flags & HasExtra) {
        if (m_flags & ContentShared)
            InternedText::release(m_extra->content.text);
        if (m_extra->resultShared)
            InternedText::release(m_extra->result.text);
        delete m_extra;
    } else if (m_flags & ContentShared) {
        InternedText::release(m_value.text);
    }
}

Cell::Payload Cell::contentPayload() const {
    return (m_flags & HasExtra) ? m_extra->content : m_value;
}

Cell::Payload& Cell::contentPayloadRef() {
    return (m_flags & HasExtra) ? m_extra->content : m_value;
}

Cell::Extra& Cell::extra() {
    if (!(m_flags & HasExtra)) {
        const Payload content = m_value;
        m_extra = new Extra;
        m_extra->content = content;
        m_flags |= HasExtra;
    }
    return *m_extra;
}

void Cell::dropExtraIfUnused() {
    if (!(m_flags & HasExtra) || (m_flags & (HasFormula | HasResult)))
        return;
    const Payload content = m_extra->content;
    delete m_extra;
    m_value = content;
    m_flags &= quint8(~HasExtra);
}

// --- Content -----------------------------------------------------------------

CellValue Cell::content() const {
    return decode(m_kind, m_flags & ContentShared, contentPayload());
}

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

void Cell::setError(const QString& displayText) {
    clearValue();
    contentPayloadRef().text = InternedText::intern(displayText);
    m_flags |= ContentShared;
    m_kind = Kind::Error;
}

void Cell::clearValue() {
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

void Cell::setFormula(const QString& f) {
    Extra& e = extra();
    e.formula = SharedFormulaRef(new TextFormula(f));
    e.formRow = 0;
    e.formCol = 0;
    e.ownText = true;
    m_flags |= HasFormula;
    m_flags &= quint8(~ArrayFormula); // a formula typed anew is an ordinary one
}

void Cell::setSharedFormula(SharedFormulaRef form, int row, int col) {
    if (!form) {
        clearFormula();
        return;
    }
    Extra& e = extra();
    e.formula = std::move(form);
    e.formRow = row;
    e.formCol = col;
    e.ownText = false;
    m_flags |= HasFormula;
}

const SharedFormula* Cell::sharedFormula() const {
    return hasFormula() && !m_extra->ownText ? m_extra->formula.get() : nullptr;
}

int Cell::formulaRow() const {
    return hasFormula() ? m_extra->formRow : 0;
}

int Cell::formulaColumn() const {
    return hasFormula() ? m_extra->formCol : 0;
}

void Cell::setFormulaPlace(int row, int col) {
    if (!hasFormula() || m_extra->ownText)
        return;
    m_extra->formRow = row;
    m_extra->formCol = col;
}

void Cell::clearFormula() {
    if (!(m_flags & HasExtra))
        return;
    m_extra->formula = SharedFormulaRef();
    m_extra->ownText = false;
    m_flags &= quint8(~(HasFormula | ArrayFormula));
    dropExtraIfUnused();
}

// --- Result ------------------------------------------------------------------

CellValue Cell::result() const {
    if (!hasComputedValue())
        return {};
    return decode(m_extra->resultKind, m_extra->resultShared, m_extra->result);
}

void Cell::setResult(const CellValue& v) {
    Extra& e = extra();
    if (e.resultShared)
        InternedText::release(e.result.text);
    e.resultShared = encode(v, e.result);
    e.resultKind = v.kind();
    e.resultFromText = false;
    m_flags |= HasResult;
}

void Cell::setComputedValue(const QString& v) {
    setResult(CellValue::fromDisplayText(v));
    m_extra->resultFromText = true;
}

bool Cell::resultFromText() const {
    return m_extra->resultFromText;
}

QString Cell::computedValue() const {
    if (!hasComputedValue())
        return {};
    return textOf(m_extra->resultKind, m_extra->resultShared, m_extra->result);
}

void Cell::clearComputedValue() {
    if (!(m_flags & HasExtra))
        return;
    if (m_extra->resultShared)
        InternedText::release(m_extra->result.text);
    m_extra->result.number = 0;
    m_extra->resultShared = false;
    m_extra->resultKind = Kind::Empty;
    m_extra->resultFromText = false;
    m_flags &= quint8(~HasResult);
    dropExtraIfUnused();
}

bool Cell::resultHasEmptyText() const {
    const Kind kind = m_extra->resultKind;
    return kind == Kind::Empty || (isTextKind(kind) && m_extra->result.text->text().isEmpty());
}

void Cell::copyContentFrom(const Cell& other) {
    if (this == &other)
        return;
    const quint32 format = m_format;
    const bool spill = isSpillResult();
    *this = Cell(other);
    m_format = format;
    setSpillResult(spill);
}
