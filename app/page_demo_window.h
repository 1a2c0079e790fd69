#pragma once

// The page output component's demonstration window: a sample document of several pages in the
// preview, with a tool bar for what the navigation bar does not offer and a status line that
// tells each event the document raises.

#include <QMainWindow>

class QLabel;

namespace lumora {

class PreviewView;
class PrintPreview;

class PageDemoWindow : public QMainWindow
{
public:
    PageDemoWindow();

    void showPage(int index);
    void setZoom(int zoom);
    // The navigation bar's print button: the print dialog, then the document on the printer.
    void printDocument();

    PrintPreview *document() const { return m_document; }
    PreviewView *view() const { return m_view; }

private:
    void showPageLabel();
    void report(const QString &text);
    void savePage();

    PrintPreview *m_document = nullptr;
    PreviewView *m_view = nullptr;
    QLabel *m_position = nullptr;
};

} // namespace lumora
