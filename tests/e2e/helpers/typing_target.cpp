// A plain window with one text field that prints what it holds after every change: "TYPED <text>".
#include <QApplication>
#include <QLineEdit>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("Vesk typing target"));
    field.resize(300, 40);
    QObject::connect(&field, &QLineEdit::textChanged, [](const QString& text) {
        std::printf("TYPED %s\n", qPrintable(text));
        std::fflush(stdout);
    });
    field.move(1500, 900);
    field.show();
    return app.exec();
}
