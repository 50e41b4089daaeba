#pragma once

#include "editor/Observable.h"

#include <QAbstractButton>
#include <QString>

class EditorState;

// A colour swatch of the editor's dialogs: a 20-point circle of its colour
// (six hexadecimal digits; grey when they are no colour), or an "X" for the
// empty text that means no colour. Clicking it writes its text into the
// state property it stands for; it is marked by a ring while that property
// holds exactly its text.
class ColorSwatchButton : public QAbstractButton {
    Q_OBJECT
public:
    ColorSwatchButton(const QString& hex, const QString& label, Observable<QString>& target, EditorState& state,
                      QWidget* parent = nullptr);

    QString hex() const { return m_hex; }
    bool isSelected() const { return m_target() == m_hex; }
    QSize sizeHint() const override { return QSize(m_side, m_side); }
    // The swatch's width and height (22 unless set).
    void setSide(int side) {
        m_side = side;
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_hex;
    int m_side = 22;
    Observable<QString>& m_target;
};
