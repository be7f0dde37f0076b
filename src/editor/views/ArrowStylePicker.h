#pragma once

#include "editor/document/Annotation.h"
#include "editor/document/ArrowStyle.h"

#include <QList>
#include <QSizeF>
#include <QWidget>

class QAbstractButton;

namespace vesk {

// Three small buttons choosing how arrow heads are drawn (outline, solid, both ends), each previewing its
// style with the canvas's own arrow geometry.
class ArrowStylePicker : public QWidget {
    Q_OBJECT

public:
    explicit ArrowStylePicker(QWidget* parent = nullptr);

    ArrowStyle selection() const { return m_selection; }
    // Moves the chosen look; announces nothing.
    void setSelection(ArrowStyle style);

    // The arrow a button previews in a drawing area of the given size.
    static Annotation sample(ArrowStyle style, const QSizeF& area);
    static QString name(ArrowStyle style);

    const QList<QAbstractButton*>& buttons() const { return m_buttons; }

Q_SIGNALS:
    // A button was pressed, also the one already chosen.
    void selectionChanged(vesk::ArrowStyle style);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ArrowStyle m_selection = ArrowStyle::solid;
    QList<QAbstractButton*> m_buttons;
};

} // namespace vesk
