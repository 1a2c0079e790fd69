#pragma once

#include <memory>

class QMessageBox;
class QWidget;

namespace lumora {

// The questions the report window asks the pupil, behind one small interface so that tests can
// answer them.
class ReportQuestions
{
public:
    virtual ~ReportQuestions() = default;

    // The impressions need `pages` pages: true when the pupil wants all of them printed, false
    // to go back and shorten them.
    virtual bool askToPrintAllPages(QWidget *owner, int pages) = 0;
    // The window is closing with impressions that were never printed: true to close it, false
    // to go back to them.
    virtual bool askToCloseUnprinted(QWidget *owner) = 0;
};

// Qt's message boxes.
std::unique_ptr<ReportQuestions> createStandardReportQuestions();

// "感想が長すぎて1ページに収まりません。…" with "N ページとも印刷" and 戻る (the default).
std::unique_ptr<QMessageBox> createLongImpressionsQuestion(QWidget *owner, int pages);
// "感想をまだ印刷していません。…" with 閉じる and 戻る (the default).
std::unique_ptr<QMessageBox> createCloseUnprintedQuestion(QWidget *owner);

} // namespace lumora
