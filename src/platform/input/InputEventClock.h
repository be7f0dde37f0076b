#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace vesk {

// When the user asked for something: the monotonic time of the key or button event being handled, taken from
// the X server's own time stamp (the server counts milliseconds on the same monotonic clock as we do), so a
// request keeps the moment of the press however late a busy main thread gets to it: a Qt input event being
// delivered gives its own time stamp, since events come in batches and the filter has seen the whole batch by then.
// Main thread only, but for heardUntil().
class InputEventClock : public QObject, public QAbstractNativeEventFilter {
public:
    // While one lives, requestTime() is `at`: the moment of a press whose work runs after later events were seen
    // (a shortcut's action runs on a later turn). Main thread only.
    class Moment {
    public:
        explicit Moment(std::chrono::nanoseconds at);
        ~Moment();
        Moment(const Moment&) = delete;
        Moment& operator=(const Moment&) = delete;

    private:
        std::optional<std::chrono::nanoseconds> outer_;
    };

    // Watches the application's X events from now on; later calls do nothing.
    static void install();
    // Nanoseconds on the steady clock: the moment given by the Moment that lives, else the latest key or button
    // event of the last second, else now.
    static std::chrono::nanoseconds requestTime();
    // The steady-clock time up to which every key and button press has been handled on the main thread, with
    // the work it queued there: a press before it that asked for a pause or stop has told so. None where it
    // cannot be told. Any thread; each call asks the X server for a later mark, one question at a time.
    static std::optional<std::chrono::nanoseconds> heardUntil();

    // The steady-clock time of an X time stamp, given the steady clock's now; none for a stamp that is not of
    // the last minute (a server on another clock).
    static std::optional<std::chrono::nanoseconds> fromServerTime(std::uint32_t milliseconds, std::chrono::nanoseconds now);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InputEventClock() = default;

    void ask();
    // Notes an input event's X time stamp as the latest.
    void heard(std::uint32_t stamp);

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
