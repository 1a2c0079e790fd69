// qt-core-baseline: the least a Qt Core command-line program pays to read a light program file
// and print it, built with the same compiler and flags as lumora-cli: start Qt Core, read the
// file, print its bytes as lower-case hex. lumora-cli's file commands do that and a decoding.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: qt-core-baseline FILE\n", stderr);
        return 2;
    }
    QFile file(arguments.at(1));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "qt-core-baseline: %s\n", qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray hex = file.readAll().toHex(' ') + '\n';
    return std::fwrite(hex.constData(), 1, static_cast<std::size_t>(hex.size()), stdout)
                   == static_cast<std::size_t>(hex.size())
               ? 0
               : 1;
}
