#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

// The system clipboard as the editor uses it: plain text for other programs
// and, beside it, further forms of the same content keyed by MIME type (an
// HTML table, the editor's own mark). The window provides the system's; tests
// give their own.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Replaces everything the clipboard holds with `text` and `forms`.
    virtual void write(const QString& text, const QMap<QString, QByteArray>& forms = {}) = 0;
    // The plain text, or none when the clipboard holds no text.
    virtual std::optional<QString> text() const = 0;
    // The bytes of the form `mimeType`; empty when the clipboard has none.
    virtual QByteArray data(const QString& mimeType) const = 0;
};
