#pragma once

#include "editor/Clipboard.h"

// The desktop's clipboard (QClipboard) behind the editor's clipboard interface:
// plain text as text, every other form as MIME data of the same content.
class SystemClipboard final : public Clipboard {
public:
    void write(const QString& text, const QMap<QString, QByteArray>& forms = {}) override;
    std::optional<QString> text() const override;
    QByteArray data(const QString& mimeType) const override;
};
