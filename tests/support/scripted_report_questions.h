#pragma once

#include "report/report_questions.h"

namespace lumora::test {

// Answers the report window's questions as the test says, and counts what was asked.
class ScriptedReportQuestions : public ReportQuestions
{
public:
    bool printAll = false;
    bool close = true;
    int pageQuestions = 0;
    int closeQuestions = 0;

    bool askToPrintAllPages(QWidget *, int) override
    {
        ++pageQuestions;
        return printAll;
    }
    bool askToCloseUnprinted(QWidget *) override
    {
        ++closeQuestions;
        return close;
    }
};

} // namespace lumora::test
