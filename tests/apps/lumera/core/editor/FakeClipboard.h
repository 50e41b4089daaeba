#pragma once

#include "editor/Clipboard.h"

// A clipboard in memory, as another program would leave it after setText.
class FakeClipboard : public Clipboard {
public:
    void write(const QString& text, const QMap<QString, QByteArray>& forms = {}) override {
        m_text = text;
        m_forms = forms;
    }
    std::optional<QString> text() const override { return m_text; }
    QByteArray data(const QString& mimeType) const override { return m_forms.value(mimeType); }
    // Another program copies plain text.
    void setText(const QString& text) { write(text); }
    void clear() {
        m_text.reset();
        m_forms.clear();
    }
    QMap<QString, QByteArray> forms() const { return m_forms; }

private:
    std::optional<QString> m_text;
    QMap<QString, QByteArray> m_forms;
};
