#pragma once

#include <QObject>

namespace vesk {

// Closes an alert whose question no longer applies, as if its safe choice had been taken; an alert given an
// already dismissed one does not open.
class AlertDismissal : public QObject {
    Q_OBJECT
public:
    void dismiss();
    bool isDismissed() const { return dismissed_; }

Q_SIGNALS:
    void dismissed();

private:
    bool dismissed_ = false;
};

} // namespace vesk
