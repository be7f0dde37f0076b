// Copies a picture of the given size through the platform clipboard as Vesk does and says "COPIED"; then, for
// each line read, pastes it back as Vesk's editor and library do and says "PASTED <bytes the editor saw>
// <bytes the library saw>". Usage: clipboard_own_paste <bytes>.
#include "platform/SystemClipboard.h"

#include <QApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    vesk::SystemClipboard clipboard;
    QByteArray png(QByteArray(argv[1]).toLongLong(), 'p');
    png.replace(0, 4, "\x89PNG");
    clipboard.setPng(png);
    std::printf("COPIED\n");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
        const QMimeData* data = clipboard.mimeData();
        const QByteArray edited = data ? data->data(QStringLiteral("image/png")) : QByteArray();
        const QByteArray added = clipboard.reader()().picture;
        std::printf("PASTED %lld %lld\n", static_cast<long long>(edited == png ? edited.size() : -1),
                    static_cast<long long>(added == png ? added.size() : -1));
        std::fflush(stdout);
    }
    return 0;
}
