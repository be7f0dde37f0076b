/*
 * Answers from values the test sets and passes presses on to watchers. The list holds weak
 * references, so a watcher hears presses only as long as someone keeps the pointer that
 * watchPresses returned.
 */
#include "support/FakePointerInput.h"

#include "platform/PlatformError.h"

namespace vesk::test {

std::optional<QRectF> FakePointerInput::windowFrame(quint32 window, qint64)
{
    const auto found = windows.constFind(window);
    if (found == windows.constEnd()) return std::nullopt;
    return *found;
}

std::shared_ptr<void> FakePointerInput::watchPresses(std::function<void(const PointerPress&)> onPress)
{
    if (refuseWatching) throw PlatformError(QStringLiteral("No clicks today."));
    auto watcher = std::make_shared<std::function<void(const PointerPress&)>>(std::move(onPress));
    watchers_.append(watcher);
    return watcher;
}

void FakePointerInput::press(const PointerPress& press)
{
    for (const auto& watcher : watchers_) {
        // The locked pointer keeps the callback alive while it runs, even if it drops its own
        // watch.
        if (const auto alive = watcher.lock()) (*alive)(press);
    }
}

int FakePointerInput::watchers() const
{
    int alive = 0;
    // Expired entries stay in the list: three watches with one dropped count as 2.
    for (const auto& watcher : watchers_) alive += watcher.expired() ? 0 : 1;
    return alive;
}

} // namespace vesk::test
