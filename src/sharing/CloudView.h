#pragma once

#include <QWidget>

namespace vesk {

// The shared-captures view, on the shared cloud model. Empty until sharing arrives.
class CloudView : public QWidget {
    Q_OBJECT
public:
    explicit CloudView(QWidget* parent = nullptr);
};

} // namespace vesk
