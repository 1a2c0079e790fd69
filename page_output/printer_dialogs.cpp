/*
 * Wraps Qt's print, print setup and page setup dialogs behind PrinterDialogs; each method runs a
 * modal dialog over `owner`, leaves the user's choices in the given QPrinter, and returns whether
 * it was accepted.
 */
#include "page_output/printer_dialogs.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

namespace lumora {

namespace {

class StandardPrinterDialogs final : public PrinterDialogs
{
public:
    bool print(QPrinter &printer, int firstPage, int lastPage, QWidget *owner) override
    {
        QPrintDialog dialog(&printer, owner);
        // Print to file stays on offer: on Linux it is how a pupil without a printer gets the
        // worksheet as a PDF.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                          | QAbstractPrintDialog::PrintShowPageSize);
        // The range the user may pick from, e.g. pages 1 to 12 for firstPage 1 and lastPage 12.
        dialog.setMinMax(firstPage, lastPage);
        dialog.setFromTo(firstPage, lastPage);
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
        // exec blocks until the dialog closes; Cancel or closing the window returns false.
        return dialog.exec() == QDialog::Accepted;
    }

    bool printSetup(QPrinter &printer, QWidget *owner) override
    {
        QPrintDialog dialog(&printer, owner);
        // Without PrintPageRange, no page range is offered.
        dialog.setOptions(QAbstractPrintDialog::PrintToFile
                          | QAbstractPrintDialog::PrintShowPageSize);
        return dialog.exec() == QDialog::Accepted;
    }

    bool pageSetup(QPrinter &printer, QWidget *owner) override
    {
        QPageSetupDialog dialog(&printer, owner);
        return dialog.exec() == QDialog::Accepted;
    }
};

} // namespace

std::unique_ptr<PrinterDialogs> createStandardPrinterDialogs()
{
    return std::make_unique<StandardPrinterDialogs>();
}

} // namespace lumora
