#pragma once

#include <QAbstractNativeEventFilter>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace vesk {

// When the user asked for something: the monotonic time of the key or button event being handled, taken from
// the X server's own time stamp (the server counts milliseconds on the same monotonic clock as we do), so a
// request keeps the moment of the press however late a busy main thread gets to it. Main thread only, but for
// heardUntil().
class InputEventClock : public QAbstractNativeEventFilter {
public:
    // Watches the application's X events from now on; later calls do nothing.
    static void install();
    // Nanoseconds on the steady clock: the latest key or button event of the last second, else now.
    static std::chrono::nanoseconds requestTime();
    // The steady-clock time up to which every key and button press has been handled on the main thread, with
    // the work it queued there: a press before it that asked for a pause or stop has told so. None where it
    // cannot be told. Any thread; each call asks the X server for a later mark, one question at a time.
    static std::optional<std::chrono::nanoseconds> heardUntil();

    // The steady-clock time of an X time stamp, given the steady clock's now; none for a stamp that is not of
    // the last minute (a server on another clock).
    static std::optional<std::chrono::nanoseconds> fromServerTime(std::uint32_t milliseconds, std::chrono::nanoseconds now);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    InputEventClock() = default;

    void ask();

    std::uint8_t inputExtension_ = 0;
    xcb_connection_t* connection_ = nullptr;
    // An unmapped window of ours: a change of its property comes back stamped by the server, behind every event
    // the server sent before it.
    std::uint32_t marker_ = 0;
    std::uint32_t markAtom_ = 0;
    std::atomic<qint64> heard_{-1};
    std::atomic<qint64> askedAt_{0}; // steady nanoseconds of the question under way; 0 for none
    std::optional<std::chrono::nanoseconds> latest_;
    std::chrono::nanoseconds seenAt_{0};
};

} // namespace vesk
