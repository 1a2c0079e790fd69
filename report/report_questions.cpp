/*
 * Builds the report's two go-on-or-go-back questions as Qt message boxes and answers the
 * ReportQuestions interface with them. Both boxes come from one builder that adds a go-on button
 * and a 戻る button, which is both the default and the Escape button. The standard questions build a
 * fresh box, run it modally and read which button was clicked; the box creators return a box
 * without running it.
 */
#include "report/report_questions.h"

#include <QMessageBox>
#include <QPushButton>

namespace lumora {

namespace {

// Shared by both questions; the report window takes the same title.
const QString kTitle = QStringLiteral("レポート");

// Going back is the default and what Escape does: a pupil who presses a key by mistake loses
// nothing and prints nothing unasked.
std::unique_ptr<QMessageBox> question(QWidget *owner,
                                      const QString &text,
                                      const QString &informative,
                                      const QString &goOn,
                                      const QString &name)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question,
                                             kTitle,
                                             text,
                                             QMessageBox::NoButton,
                                             owner);
    box->setObjectName(name);
    box->setInformativeText(informative);
    box->addButton(goOn, QMessageBox::AcceptRole);
    QPushButton *back = box->addButton(QStringLiteral("戻る"), QMessageBox::RejectRole);
    box->setDefaultButton(back);
    box->setEscapeButton(back);
    return box;
}

// True only when the clicked button has the accept role: 戻る, Escape, or a box closed with no
// button clicked all count as going back.
bool goesOn(QMessageBox &box)
{
    box.exec();
    return box.clickedButton() && box.buttonRole(box.clickedButton()) == QMessageBox::AcceptRole;
}

class StandardReportQuestions : public ReportQuestions
{
public:
    bool askToPrintAllPages(QWidget *owner, int pages) override
    {
        // The box lives only for this call: the unique_ptr destroys it once the answer has been
        // read.
        return goesOn(*createLongImpressionsQuestion(owner, pages));
    }
    bool askToCloseUnprinted(QWidget *owner) override
    {
        return goesOn(*createCloseUnprintedQuestion(owner));
    }
};

} // namespace

std::unique_ptr<ReportQuestions> createStandardReportQuestions()
{
    return std::make_unique<StandardReportQuestions>();
}

std::unique_ptr<QMessageBox> createLongImpressionsQuestion(QWidget *owner, int pages)
{
    // The page count fills both the message and the go-on button: 3 pages gives "3 ページとも印刷".
    return question(owner,
                    QStringLiteral("感想が長すぎて1ページに収まりません。\n"
                                   "このまま印刷すると %1 ページになります。")
                        .arg(pages),
                    QStringLiteral("すべてのページを印刷しますか？\n"
                                   "「戻る」を選ぶと、感想を短くできます。"),
                    QStringLiteral("%1 ページとも印刷").arg(pages),
                    QStringLiteral("longImpressionsQuestion"));
}

std::unique_ptr<QMessageBox> createCloseUnprintedQuestion(QWidget *owner)
{
    return question(owner,
                    QStringLiteral("感想をまだ印刷していません。\n印刷しないで閉じますか？"),
                    QStringLiteral("プログラムを変えないで、\n"
                                   "もう一度レポートを開くと、\n"
                                   "感想はそのまま残っています。"),
                    QStringLiteral("閉じる"),
                    QStringLiteral("closeUnprintedQuestion"));
}

} // namespace lumora
