#include "ScreenClock.h"

#include "platform/screen/XcbConnection.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <xcb/xcb.h>

#include <cstdlib>

namespace vesk::test {

namespace {

constexpr int cycle = 4096; // counts the colours tell apart
// The square of the screen the count is read from, and painted with a margin around it: the whole of a large
// screen painted every few milliseconds would keep a busy X server from much else, grabs included.
constexpr int readAt = 100;
constexpr int readSide = 16;

// The count as a colour of steps of 16 in each channel.
quint32 colourOf(int count)
{
    const auto level = [](int digit) { return quint32(digit * 16 + 8); };
    return level(count % 16) << 16 | level(count / 16 % 16) << 8 | level(count / 256 % 16);
}

int countOf(quint8 r, quint8 g, quint8 b)
{
    const auto digit = [](quint8 level) { return int(level) / 16; };
    return digit(r) + 16 * digit(g) + 256 * digit(b);
}

} // namespace

ScreenClock::ScreenClock(const QString& display)
{
    painter_ = std::thread([this, display] {
        XcbConnection x(display);
        while (running_) {
            const quint32 pixel = colourOf(now());
            xcb_change_window_attributes(x.get(), x.root(), XCB_CW_BACK_PIXEL, &pixel);
            xcb_clear_area(x.get(), 0, x.root(), readAt - readSide, readAt - readSide, 3 * readSide, 3 * readSide);
            // Waits until the X server has painted it, so no paint is queued behind others.
            std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

ScreenClock::~ScreenClock()
{
    running_ = false;
    painter_.join();
}

int ScreenClock::countAt(Clock::time_point at) const
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(at - zero_).count() / step);
}

std::vector<int> ScreenClock::countsIn(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path, QStringLiteral("-map"), QStringLiteral("0:v:0"),
                  QStringLiteral("-vf"), QStringLiteral("crop=%1:%1:%2:%2,scale=1:1").arg(readSide).arg(readAt), QStringLiteral("-fps_mode"),
                  QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("rgb24"), QStringLiteral("-")});
    ffmpeg.waitForFinished(120000);
    const QByteArray pixels = ffmpeg.readAllStandardOutput();
    std::vector<int> counts;
    for (qsizetype i = 0; i + 2 < pixels.size(); i += 3) {
        int count = countOf(quint8(pixels[i]), quint8(pixels[i + 1]), quint8(pixels[i + 2]));
        while (!counts.empty() && count < counts.back() - cycle / 2) count += cycle;
        counts.push_back(count);
    }
    return counts;
}

} // namespace vesk::test
