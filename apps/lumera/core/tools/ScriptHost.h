#pragma once

#include <QJSValue>
#include <QObject>
#include <QString>
#include <optional>

class ScriptEngine;

// The functions a macro calls into the application, as methods the script
// engine can call: printing, reading and writing cells by zero-based
// position, reading a block of cells and recalculating. Each forwards to its
// engine's handler when one is set, else answers "" or [] or does nothing.
//
// Arguments arrive as script values and are read here, one way for all:
// a position is the number the value converts to, truncated toward zero;
// NaN is no position (a read gives "", a write does nothing) and anything
// beyond +-2^53 counts as that far, which no sheet reaches.
class ScriptHost : public QObject {
    Q_OBJECT
public:
    explicit ScriptHost(ScriptEngine& engine);

    // Parameters are plain numbers and texts: the engine converts the
    // script's values the language's way (ToNumber, ToString), and far faster
    // than it hands over script values.
    Q_INVOKABLE void log(const QString& message);
    Q_INVOKABLE QString getCell(double col, double row);
    Q_INVOKABLE void setCell(double col, double row, const QString& value);
    // Rows of texts, start to end, both ends included; [] when an end lies
    // before its start; a script error past ScriptEngine::kMaxRangeCells cells.
    Q_INVOKABLE QJSValue getRange(double startCol, double startRow, double endCol, double endRow);
    Q_INVOKABLE void recalculate();

    static std::optional<qint64> position(double number);

private:
    ScriptEngine& m_engine;
};
