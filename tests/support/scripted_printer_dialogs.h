#pragma once

#include "page_output/printer_dialogs.h"

#include <QPrinter>
#include <QString>

#include <functional>
#include <utility>

namespace lumora::test {

// The printer dialogs, answered by the test: the print dialog runs `answer` (which may change
// the printer as the user would, and says OK or Cancel); the setup dialogs are cancelled.
class ScriptedPrinterDialogs : public PrinterDialogs
{
public:
    using Answer = std::function<bool(QPrinter &printer, int firstPage, int lastPage)>;

    explicit ScriptedPrinterDialogs(Answer answer)
        : m_answer(std::move(answer))
    {}

    bool print(QPrinter &printer, int firstPage, int lastPage, QWidget *) override
    {
        return m_answer ? m_answer(printer, firstPage, lastPage) : false;
    }
    bool printSetup(QPrinter &, QWidget *) override { return false; }
    bool pageSetup(QPrinter &, QWidget *) override { return false; }

private:
    Answer m_answer;
};

// "Print to File (PDF)" chosen with `path`, printing the pages the dialog proposed; the
// proposed range is kept in `offered` when given.
inline ScriptedPrinterDialogs::Answer printToFile(QString path,
                                                  std::pair<int, int> *offered = nullptr)
{
    return [path = std::move(path), offered](QPrinter &printer, int firstPage, int lastPage) {
        if (offered)
            *offered = {firstPage, lastPage};
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(firstPage, lastPage);
        return true;
    };
}

// What the print dialog starts from, handed to `seen`; then cancelled.
inline ScriptedPrinterDialogs::Answer watchAndCancel(std::function<void(QPrinter &)> seen)
{
    return [seen = std::move(seen)](QPrinter &printer, int, int) {
        seen(printer);
        return false;
    };
}

} // namespace lumora::test
