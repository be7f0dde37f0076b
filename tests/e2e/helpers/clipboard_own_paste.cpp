// Copies a picture of the given size through the platform clipboard as Vesk does and says "COPIED <window>",
// <window> being a window of its own on the application's X connection. Each VESK_PASTE message sent to that
// window comes in among the X server's other news as a key press does, and is answered with a paste as Vesk's
// library and editor make one: "DECIDED" once the library's paste knows where it reads from, before either asks
// the X server anything, then "PASTED <editor saw> <library saw>", each "own" for the picture it copied, else the
// bytes taken ("none" for nothing). Ends when its standard input does. Usage: clipboard_own_paste <bytes>.
#include "platform/SystemClipboard.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

class PasteMessages : public QAbstractNativeEventFilter {
public:
    PasteMessages(xcb_atom_t paste, std::function<void()> pasted)
        : paste_(paste)
        , pasted_(std::move(pasted))
    {
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_CLIENT_MESSAGE
            || reinterpret_cast<const xcb_client_message_event_t*>(event)->type != paste_) {
            return false;
        }
        // Pasted once the news before it is handled, as Qt delivers a key press.
        QMetaObject::invokeMethod(qApp, pasted_, Qt::QueuedConnection);
        return true;
    }

private:
    const xcb_atom_t paste_;
    const std::function<void()> pasted_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    vesk::SystemClipboard clipboard;
    QByteArray png(QByteArray(argv[1]).toLongLong(), 'p');
    png.replace(0, 4, "\x89PNG");
    clipboard.setPng(png);

    const auto seen = [&](const QByteArray& taken) { return taken == png ? QByteArray("own") : taken.isEmpty() ? QByteArray("none") : taken; };
    xcb_connection_t* c = app.nativeInterface<QNativeInterface::QX11Application>()->connection();
    static constexpr char name[] = "VESK_PASTE";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom) return 1;
    PasteMessages messages(atom->atom, [&] {
        const std::function<vesk::Clipboard::Content()> take = clipboard.reader();
        std::printf("DECIDED\n");
        std::fflush(stdout);
        const QMimeData* data = clipboard.mimeData();
        const QByteArray edited = data ? data->data(QStringLiteral("image/png")) : QByteArray();
        const QByteArray added = take().picture;
        std::printf("PASTED %s %s\n", seen(edited).constData(), seen(added).constData());
        std::fflush(stdout);
    });
    std::free(atom);
    app.installNativeEventFilter(&messages);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char drained[64];
        if (::read(STDIN_FILENO, drained, sizeof drained) <= 0) app.quit();
    });
    QWindow window;
    window.create();
    std::printf("COPIED %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return app.exec();
}
