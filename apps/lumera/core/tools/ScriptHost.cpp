/*
 * Carries a macro's calls over to the handlers set on its engine. Cell calls first turn their
 * numbers into whole positions through position(), and no handler is reached unless every position
 * is readable. Reading a block also checks its size before the handler runs, then rebuilds the
 * returned texts as script arrays.
 */
#include "tools/ScriptHost.h"

#include "tools/ScriptEngine.h"

#include <algorithm>
#include <cmath>

namespace {
// Every integer up to here is exact in a double; no sheet comes near it.
constexpr double kFarthest = 9007199254740992.0; // 2^53
} // namespace

ScriptHost::ScriptHost(ScriptEngine& engine) : m_engine(engine) {}

std::optional<qint64> ScriptHost::position(double number) {
    if (std::isnan(number))
        return std::nullopt;
    // The clamp comes before the cast because converting a double outside the range of qint64 is
    // undefined. For example, 2.9 gives 2, -0.5 gives 0 and infinity gives 2^53.
    return qint64(std::trunc(std::clamp(number, -kFarthest, kFarthest)));
}

void ScriptHost::log(const QString& message) {
    m_engine.print(message);
}

QString ScriptHost::getCell(double col, double row) {
    const std::optional<qint64> c = position(col);
    const std::optional<qint64> r = position(row);
    if (!c || !r || !m_engine.getCellHandler)
        return QString();
    return m_engine.getCellHandler(*c, *r);
}

void ScriptHost::setCell(double col, double row, const QString& value) {
    const std::optional<qint64> c = position(col);
    const std::optional<qint64> r = position(row);
    if (!c || !r || !m_engine.setCellHandler)
        return;
    m_engine.setCellHandler(*c, *r, value);
}

QJSValue ScriptHost::getRange(double startCol, double startRow, double endCol, double endRow) {
    QJSEngine& js = m_engine.m_js;
    const std::optional<qint64> sc = position(startCol);
    const std::optional<qint64> sr = position(startRow);
    const std::optional<qint64> ec = position(endCol);
    const std::optional<qint64> er = position(endRow);
    if (!sc || !sr || !ec || !er || !m_engine.getRangeHandler)
        return js.newArray();
    // Both spans fit in 55 bits; each is checked before they are multiplied.
    const qint64 rows = *er - *sr + 1;
    const qint64 cols = *ec - *sc + 1;
    if (rows <= 0 || cols <= 0)
        return js.newArray();
    constexpr qint64 cap = ScriptEngine::kMaxRangeCells;
    // Each side is held to the cap first, so the product is at most 10^12 and cannot overflow.
    if (rows > cap || cols > cap || rows * cols > cap) {
        // The error is raised in the script once this call returns; the handler is not asked for
        // the block.
        js.throwError(QJSValue::RangeError,
                      QStringLiteral("getRange: a range may hold at most 1,000,000 cells"));
        return QJSValue();
    }
    const QList<QStringList> texts = m_engine.getRangeHandler(*sc, *sr, *ec, *er);
    // Sized by what the handler returned, which need not match the rows and columns asked for.
    QJSValue out = js.newArray(quint32(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QStringList& line = texts[i];
        QJSValue row = js.newArray(quint32(line.size()));
        for (qsizetype j = 0; j < line.size(); ++j)
            row.setProperty(quint32(j), line[j]);
        out.setProperty(quint32(i), row);
    }
    return out;
}

void ScriptHost::recalculate() {
    if (m_engine.recalcHandler)
        m_engine.recalcHandler();
}
