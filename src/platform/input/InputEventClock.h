#pragma once

#include <QAbstractNativeEventFilter>

#include <chrono>
#include <cstdint>
#include <optional>

namespace vesk {

// When the user asked for something: the monotonic time of the key or button event being handled, taken from
// the X server's own time stamp (the server counts milliseconds on the same monotonic clock as we do), so a
// request keeps the moment of the press however late a busy main thread gets to it. Main thread only.
class InputEventClock : public QAbstractNativeEventFilter {
public:
    // Watches the application's X events from now on; later calls do nothing.
    static void install();
    // Nanoseconds on the steady clock: the latest key or button event of the last second, else now.
    static std::chrono::nanoseconds requestTime();

    // The steady-clock time of an X time stamp, given the steady clock's now; none for a stamp that is not of
    // the last minute (a server on another clock).
    static std::optional<std::chrono::nanoseconds> fromServerTime(std::uint32_t milliseconds, std::chrono::nanoseconds now);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    InputEventClock() = default;

    std::uint8_t inputExtension_ = 0;
    std::optional<std::chrono::nanoseconds> latest_;
    std::chrono::nanoseconds seenAt_{0};
};

} // namespace vesk
