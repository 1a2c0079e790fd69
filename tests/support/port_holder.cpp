// port_holder PORT: opens PORT the way the editor does and keeps it open until its standard
// input closes, so a test can watch another program hold a light's port.

#include "device/serial_channel.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("usage: port_holder PORT\n", stderr);
        return 2;
    }
    lumora::SerialChannel channel;
    if (!channel.openPort(QString::fromLocal8Bit(argv[1]), lumora::kPortSettings)) {
        std::fprintf(stderr, "port_holder: %s\n", qPrintable(channel.lastOpenFailure().systemText));
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
