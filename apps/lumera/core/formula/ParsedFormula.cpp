#include "ParsedFormula.h"

#include "BuiltinFunction.h"
#include "FormulaParser.h"
#include "FormulaTokenizer.h"

namespace {

bool callsVolatile(const FormulaNode& node) {
    if (node.kind() == FormulaNode::Kind::FunctionCall && node.function() && node.function()->isVolatile)
        return true;
    switch (node.kind()) {
    case FormulaNode::Kind::UnaryOp:
    case FormulaNode::Kind::Percent:
        return callsVolatile(node.operand());
    case FormulaNode::Kind::BinaryOp:
        return callsVolatile(node.left()) || callsVolatile(node.right());
    case FormulaNode::Kind::FunctionCall:
        for (const FormulaNode& arg : node.args()) {
            if (callsVolatile(arg))
                return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

std::shared_ptr<const ParsedFormula> ParsedFormula::parse(const QString& text, int row, int col) {
    std::shared_ptr<ParsedFormula> form(new ParsedFormula);
    form->m_text = text;
    form->m_row = row;
    form->m_col = col;
    ParseResult parsed = FormulaParser::parseFormula(text);
    if (parsed.ok()) {
        form->m_tree = parsed.tree();
        form->m_volatile = callsVolatile(*form->m_tree);
    } else {
        form->m_error = parsed.error();
    }
    return form;
}

QString ParsedFormula::shapeKey(QStringView text, int row, int col) {
    // A reference becomes \1 and its relative form; a \1 of the text itself
    // is doubled, so the two never meet.
    constexpr QChar kMark(u'\x01');
    QString key;
    key.reserve(text.size() + 16);
    const auto appendLiteral = [&](QStringView part) {
        for (QChar c : part) {
            key += c;
            if (c == kMark)
                key += kMark;
        }
    };
    qsizetype at = 0;
    for (const Token& t : FormulaTokenizer(text).tokenize()) {
        if (!t.isReference())
            continue;
        appendLiteral(text.mid(at, t.begin - at));
        key += kMark;
        // The sheet qualifier and the letters' case as written, so the shared
        // form gives back this cell's text.
        const QStringView written = text.mid(t.begin, t.end - t.begin);
        const qsizetype refStart = written.lastIndexOf(u'!') + 1;
        appendLiteral(written.left(refStart));
        key += kMark;
        // A moved reference is written in capitals: one in small letters
        // shares its shape with no other cell.
        bool lower = false;
        for (QChar c : written.mid(refStart))
            lower = lower || c.isLower();
        if (lower) {
            key += u'l';
            appendLiteral(written);
            key += QString::number(row) + u',' + QString::number(col);
        }
        const bool absCol = t.absCol || t.wholeRow, absRow = t.absRow || t.wholeColumn;
        key += absCol ? u'C' + QString::number(t.col) : u'c' + QString::number(qint64(t.col) - col);
        key += absRow ? u'R' + QString::number(t.row) : u'r' + QString::number(qint64(t.row) - row);
        key += kMark;
        at = t.end;
    }
    appendLiteral(text.mid(at));
    return key;
}

QString ParsedFormula::textAt(int row, int col) const {
    if (row == m_row && col == m_col)
        return m_text;
    // Made on first use: a form read only at its anchor never needs it.
    std::call_once(m_adjusterMade, [this] { m_adjuster.emplace(m_text); });
    return m_adjuster->shifted(row - m_row, col - m_col);
}
