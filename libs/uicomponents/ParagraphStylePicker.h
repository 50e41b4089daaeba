#pragma once

#include <QComboBox>

// A pop-up of the ten paragraph styles, each entry drawn in a preview of its
// style. Choosing one reports it; the picker never changes the bound style by
// itself, the owner does.
class ParagraphStylePicker : public QComboBox {
    Q_OBJECT
public:
    struct Style {
        const char* name;
        int size;
        bool bold;
        bool italic;
    };
    static const QList<Style>& styles();
    static constexpr int previewSizeLimit = 14;

    explicit ParagraphStylePicker(const QString& selectedStyle = {}, int width = 110,
                                  QWidget* parent = nullptr);

    // Selects the bound style; an empty name means "Body".
    void setSelectedStyle(const QString& style);

signals:
    void styleChosen(const QString& style);
};
