// Shows a generated page (the tests' seeded document, 700 × 3000) in a scroll area at 100,100 on the X
// display. Prints "ready <pid> <viewport x y w h> <window x y w h>" in root pixels once painted, answers
// "offset" with "offset <scroll position>", and exits when its standard input closes.
#include "support/ScrollingDocument.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

class Page : public QWidget {
public:
    explicit Page(QImage image)
        : image_(std::move(image))
    {
        setFixedSize(image_.size());
    }
    bool painted = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).drawImage(QPoint(0, 0), image_);
        painted = true;
    }

private:
    QImage image_;
};

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString box(QRect rect)
{
    return QStringLiteral("%1 %2 %3 %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    QScrollArea area;
    area.setWindowTitle(QStringLiteral("Vesk scroll fixture"));
    area.setFrameShape(QFrame::NoFrame);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new Page(vesk::test::scrollingDocument({700, 3000}, 52));
    area.setWidget(page);
    area.verticalScrollBar()->setSingleStep(20);
    area.setGeometry(100, 100, 720, 520);
    area.show();

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!page->painted) return;
        poll.stop();
        QTimer::singleShot(150, [&] {
            const QRect viewport(area.viewport()->mapToGlobal(QPoint(0, 0)), area.viewport()->size());
            say(QStringLiteral("ready %1 %2 %3").arg(::getpid()).arg(box(viewport), box(area.frameGeometry())));
        });
    });
    poll.start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read <= 0) return app.quit();
        if (QByteArray(buffer, int(read)).contains("offset"))
            say(QStringLiteral("offset %1").arg(area.verticalScrollBar()->value()));
    });
    return app.exec();
}
