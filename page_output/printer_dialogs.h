#pragma once

// The printer dialogs of the page output component, behind one small interface so that tests
// (and hosts that print without asking) can answer them.

#include <memory>

class QPrinter;
class QWidget;

namespace lumora {

class PrinterDialogs
{
public:
    virtual ~PrinterDialogs() = default;

    // The print dialog over `printer`, with "pages" preselected and the page range
    // `firstPage`..`lastPage` both proposed and allowed. True on OK, with the user's choices
    // (printer, range, paper, orientation, print to file …) left in `printer`.
    virtual bool print(QPrinter &printer, int firstPage, int lastPage, QWidget *owner) = 0;
    // The same dialog without the page range: choosing the printer, paper and orientation.
    virtual bool printSetup(QPrinter &printer, QWidget *owner) = 0;
    // The page setup dialog: margins and orientation, with the printer's page layout as the
    // starting point and the result.
    virtual bool pageSetup(QPrinter &printer, QWidget *owner) = 0;
};

// Qt's own print and page setup dialogs, modal over `owner`.
std::unique_ptr<PrinterDialogs> createStandardPrinterDialogs();

} // namespace lumora
