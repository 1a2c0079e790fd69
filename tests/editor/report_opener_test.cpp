// The report window as the editor opens it: from the module loaded on first use, built in the
// same tree; and what the pupil is told when the module is missing, is no module or comes from
// another build.

#include "editor/report_opener.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace lumora;

namespace {

// Fills only the step lines and the first condition text and leaves every other field at its
// default; both tests hand these same texts to openReport.
ReportTexts sampleTexts()
{
    ReportTexts texts;
    texts.printStepLines = "1: 赤 0.5 秒";
    texts.condition1Text = "明るいとき";
    return texts;
}

} // namespace

class ReportOpenerTest : public QObject
{
    Q_OBJECT

private slots:
    void moduleOpensTheReportWindow();
    void unusableModuleIsExplained_data();
    void unusableModuleIsExplained();
};

// The module's window shows over its owner with the texts handed over, and closing it returns.
void ReportOpenerTest::moduleOpensTheReportWindow()
{
    QWidget owner;
    owner.show();
    const ReportTexts texts = sampleTexts();
    const QString program = QStringLiteral("1: 赤 0.5 秒");
    const QString sensors = QStringLiteral("明るさ: 使わない");

    QStringList shown;
    QString title;
    bool sawWindow = false;
    // The zero-delay timer fires only once an event loop runs, which here is the one openReport
    // waits in while its window is open, so the polling starts after the window has been asked to
    // show.
    QTimer::singleShot(0, [&] {
        // Parented to owner, the poll timer is deleted with owner and never outlives the lambdas
        // that capture the locals by reference.
        QTimer *poll = new QTimer(&owner);
        connect(poll, &QTimer::timeout, [&, poll] {
            QWidget *modal = QApplication::activeModalWidget();
            // Every 20 ms this skips any other modal window and waits for the one named frmPrint;
            // once found, the timer stops so the checks run only once.
            if (modal == nullptr || modal->objectName() != QStringLiteral("frmPrint"))
                return;
            poll->stop();
            sawWindow = true;
            title = modal->windowTitle();
            // Gathers the text of every plain-text box, so the checks below need not know which
            // box shows the program and which the sensors.
            for (const QPlainTextEdit *edit : modal->findChildren<QPlainTextEdit *>())
                shown.append(edit->toPlainText());
            // Nothing written: closes without asking.
            qobject_cast<QDialog *>(modal)->reject();
        });
        poll->start(20);
    });
    const std::optional<DialogMessage> failure = openReport(&owner,
                                                            texts,
                                                            program,
                                                            sensors,
                                                            QStringLiteral(LUMORA_REPORT_MODULE));

    // An empty optional means the window opened; otherwise the message text becomes the failure
    // output.
    QVERIFY2(!failure, failure ? qPrintable(failure->text) : "");
    QVERIFY(sawWindow);
    QCOMPARE(title, QStringLiteral("レポート"));
    QVERIFY2(shown.contains(program), qPrintable(shown.join(u'|')));
    QVERIFY2(shown.contains(sensors), qPrintable(shown.join(u'|')));
}

void ReportOpenerTest::unusableModuleIsExplained_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("teachersDetail");

    // For "missing" nothing is written, so the path names no file in a new, empty folder.
    QTest::newRow("missing") << QStringLiteral("missing") << QStringLiteral("先生へ:");
    QTest::newRow("not a library") << QStringLiteral("text") << QStringLiteral("先生へ:");
    // The stale module reports the version 0.0.0/0, and the teacher's line must quote it.
    QTest::newRow("another build") << QStringLiteral("stale") << QStringLiteral("版 0.0.0/0");
}

// Nothing opens, and the pupil reads what to do; the teacher's line says why.
void ReportOpenerTest::unusableModuleIsExplained()
{
    QFETCH(QString, kind);
    QFETCH(QString, teachersDetail);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString path = folder.filePath(QStringLiteral("liblumora-report.so"));
    if (kind == QStringLiteral("text")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A file with a library's name but plain text, so loading fails because it is no library.
        file.write("not a module\n");
    } else if (kind == QStringLiteral("stale")) {
        path = QStringLiteral(LUMORA_STALE_REPORT_MODULE);
    }

    QWidget owner;
    // The program and sensor texts are empty, because the window must never open here.
    const std::optional<DialogMessage> failure = openReport(&owner,
                                                            sampleTexts(),
                                                            QString(),
                                                            QString(),
                                                            path);

    QVERIFY(failure);
    QCOMPARE(failure->title, QStringLiteral("レポート"));
    QVERIFY2(failure->text.startsWith(
                 QStringLiteral("レポートの画面を開けませんでした。\n先生に知らせてください。\n")),
             qPrintable(failure->text));
    QVERIFY2(failure->text.contains(teachersDetail), qPrintable(failure->text));
    // No modal window may be left open after a refused module.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

QTEST_MAIN(ReportOpenerTest)

#include "report_opener_test.moc"
