// japanese-window: the least any Japanese Qt window pays, built with the same compiler and flags
// as the editor: a main window of the editor's size with a menu bar of one menu and one line of
// text in the editor's Japanese face. Loading that face and laying out a menu bar cost a third
// again of the empty window's start-up; the editor is measured against what is left.

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// The editor's client area, below its menu bar, in pixels.
constexpr QSize kClientSize{614, 542};
// The editor's window font, in points.
constexpr double kFontPoints = 9.75;

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Lumora"));
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPointSizeF(kFontPoints);
    window.setFont(font);

    QMenu *file = window.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->addAction(QStringLiteral("おわる(&X)"), &application, &QApplication::quit);

    auto *line = new QLabel(QStringLiteral("ライトのプログラムをつくろう"));
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->setFixedSize(kClientSize);
    window.setCentralWidget(line);
    window.setFixedSize(window.sizeHint());
    window.show();
    return QApplication::exec();
}
