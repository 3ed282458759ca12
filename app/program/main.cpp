#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    Q_INIT_RESOURCE(helmora);
    QApplication app(argc, argv);
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Helmora"));
    frame.resize(1024, 768);
    frame.show();
    return app.exec();
}
