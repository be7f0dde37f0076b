#pragma once

#include "platform/ColorPanel.h"

#include <QList>

namespace vesk::test {

// Records each opening; `pick` plays the user choosing a colour in the panel.
class FakeColorPanel : public ColorPanel {
public:
    struct Request {
        QString title;
        QColor colour;
    };

    void show(const QString& title, const QColor& colour, Picked picked) override
    {
        requests.append({title, colour});
        picked_ = std::move(picked);
    }

    // False when no panel was opened.
    bool pick(const QColor& colour)
    {
        if (!picked_) return false;
        picked_(colour);
        return true;
    }

    QList<Request> requests;

private:
    Picked picked_;
};

} // namespace vesk::test
