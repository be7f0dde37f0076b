#pragma once

#include "library/CancellableTask.h"
#include "library/CaptureItem.h"

#include <QObject>

#include <memory>
#include <optional>

namespace vesk {

class AppModel;

// The recent-captures panel. For now it holds the save-a-copy task the quit checks read and announces
// each request to show the panel; the panel comes with quick access.
class QuickAccessController : public QObject {
    Q_OBJECT
public:
    explicit QuickAccessController(AppModel& model);

    AppModel& model;
    // The running save-a-copy, if any.
    std::shared_ptr<CancellableTask> saveTask;

    void show(const std::optional<CaptureItem>& item, bool activate);

Q_SIGNALS:
    void showRequested(const std::optional<vesk::CaptureItem>& item, bool activate);
};

} // namespace vesk
