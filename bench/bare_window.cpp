// bare-window: the smallest Qt Widgets program that shows a window, built with the same compiler
// and flags as the editor: the baseline start-up time and memory are measured against.

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(614, 542);
    window.setWindowTitle(QStringLiteral("Lumora"));
    window.show();
    return QApplication::exec();
}
