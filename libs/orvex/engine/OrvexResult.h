#pragma once

#include "formatkit/FormatKitError.h"
#include "orvex/docx/DocxError.h"
#include "orvex/engine/EngineError.h"
#include "orvex/engine/FileReadError.h"
#include "orvex/odt/ODTError.h"

#include <utility>
#include <variant>

namespace orvex {

// Any failure the engine reports: its own, a reader's, or the package layer's
// or the file system's passed on unchanged.
using OrvexError = std::variant<EngineError, DocxError, ODTError, FormatKitError, FileReadError>;

QString errorDescription(const OrvexError& error);

// A value or the error that prevented it.
template <typename T> class OrvexResult {
public:
    OrvexResult(T value) : m_v(std::move(value)) {}
    OrvexResult(OrvexError error) : m_v(std::in_place_index<1>, std::move(error)) {}
    OrvexResult(EngineError error) : OrvexResult(OrvexError(std::move(error))) {}
    OrvexResult(DocxError error) : OrvexResult(OrvexError(std::move(error))) {}
    OrvexResult(ODTError error) : OrvexResult(OrvexError(std::move(error))) {}
    OrvexResult(FormatKitError error) : OrvexResult(OrvexError(std::move(error))) {}
    OrvexResult(FileReadError error) : OrvexResult(OrvexError(std::move(error))) {}

    bool ok() const { return m_v.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(m_v); }
    const T& value() const { return std::get<0>(m_v); }
    T&& take() { return std::move(std::get<0>(m_v)); }
    const OrvexError& error() const { return std::get<1>(m_v); }
    // The error's kind, when it is of type E.
    template <typename E> const E* errorAs() const { return ok() ? nullptr : std::get_if<E>(&error()); }
    QString errorDescription() const { return ok() ? QString() : orvex::errorDescription(error()); }

private:
    std::variant<T, OrvexError> m_v;
};

} // namespace orvex
