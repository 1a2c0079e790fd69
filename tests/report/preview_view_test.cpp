/*
 * Registers an empty Qt test class so that this test target builds and runs.
 */
#include <QTest>

class Placeholder : public QObject
{
    Q_OBJECT
private slots:
    void nothingYet() {}
};

QTEST_MAIN(Placeholder)
#include "preview_view_test.moc"
