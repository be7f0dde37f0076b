// A window over the whole 1920 x 1080 screen that prints every press it receives: "PRESSED <x> <y>".
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cstdio>

namespace {

class ClickTarget : public QWidget {
protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        const QPoint at = event->globalPosition().toPoint();
        std::printf("PRESSED %d %d\n", at.x(), at.y());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ClickTarget target;
    target.setWindowTitle(QStringLiteral("Vesk click target"));
    target.setWindowFlag(Qt::FramelessWindowHint);
    target.setGeometry(0, 0, 1920, 1080);
    target.show();
    return app.exec();
}
