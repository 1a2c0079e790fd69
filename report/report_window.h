#pragma once

#include "report/report_questions.h"
#include "report/report_texts.h"
#include "report/worksheet_print.h"

#include <QDialog>
#include <QString>

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace lumora {

class PictureButton;
class PrintPreview;

// The report window: the program listing and the sensor settings, the pupil's year, class,
// number, name and impressions, and the print button that puts all of it on one A4 page. Year,
// class, number and name come back at every opening, from the user's settings.
class frmPrint : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kShortFieldLength = kWorksheetShortFieldLength;
    static constexpr int kNameLength = kWorksheetNameLength;
    static constexpr int kImpressionsLength = kWorksheetImpressionsLength;

    // `texts` are the main window's texts of the last report, which the print command reads
    // when it runs; they must outlive the window.
    explicit frmPrint(const ReportTexts &texts, QWidget *owner = nullptr);

    // The program listing, into Text2.
    void py_init_txt2(const QString &text);
    // The sensor settings, into Text3; then the window is shown modally until closed.
    void py_init_txt3(const QString &text);
    // Text3 without showing the window, for callers that show it themselves.
    void setSensorText(const QString &text);

    WorksheetFields fields() const;

    // The impressions outlive the window in `keeper` (the window that opens this one): the next
    // report window kept there shows them again as long as the report is the same.
    void keepImpressionsIn(QObject *keeper);
    void setQuestions(std::unique_ptr<ReportQuestions> questions);
    // Impressions written and not printed as they stand.
    bool hasUnprintedImpressions() const;

    QLineEdit *txt(int index) const { return m_txt[static_cast<std::size_t>(index)]; }
    QPlainTextEdit *Text1() const { return m_text1; }
    QPlainTextEdit *Text2() const { return m_text2; }
    QPlainTextEdit *Text3() const { return m_text3; }
    PictureButton *DoPrint() const { return m_doPrint; }
    // The hidden page output component the worksheet is printed through.
    PrintPreview *PrintPreview1() const { return m_printPreview; }
    // "あと N 文字": how much more the impressions take.
    QLabel *lblRemaining() const { return m_remaining; }

    // The print command; the print button also tells the pupil when it failed.
    PrintResult printWorksheet();

    // Closing (Escape, the close box) with impressions not printed asks first.
    void reject() override;
    void done(int result) override;

signals:
    // The print button was clicked.
    void printRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void restoreDetails();
    void rememberDetails() const;
    void showRemaining();

    const ReportTexts &m_texts;
    std::unique_ptr<ReportQuestions> m_questions;
    QObject *m_keeper = nullptr;
    bool m_impressionsRestored = false;
    // The impressions as last printed.
    QString m_printedImpressions;
    std::array<QLineEdit *, 4> m_txt{};
    QPlainTextEdit *m_text1 = nullptr;
    QPlainTextEdit *m_text2 = nullptr;
    QPlainTextEdit *m_text3 = nullptr;
    PictureButton *m_doPrint = nullptr;
    PrintPreview *m_printPreview = nullptr;
    QLabel *m_remaining = nullptr;
};

} // namespace lumora
