// GoogleTest main for suites that use Qt objects: they need an application object, and the
// serial port needs its thread to be one Qt knows.

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
