#include "report/report_window.h"

#include "files/classroom_defaults.h"
#include "page_output/print_preview.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"
#include "widgets/picture_button.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTextCursor>

#include <QValidator>
#include <cstring>

namespace lumora {

namespace {

const QColor kBackground(192, 255, 192);
constexpr QSize kClientSize(587, 469);
constexpr QPoint kDoPrintPosition(503, 29);

struct FieldPlace
{
    QRect geometry;
    double points;
    bool centred;
};

// Year, class, number and name.
constexpr std::array<WorksheetField, 4> kDetailFields = {WorksheetField::Year,
                                                         WorksheetField::SchoolClass,
                                                         WorksheetField::Number,
                                                         WorksheetField::Name};
constexpr std::array<FieldPlace, 4> kFields = {{
    {{26, 33, 43, 24}, 12, true},
    {{92, 33, 43, 24}, 12, true},
    {{165, 33, 43, 24}, 12, true},
    {{283, 33, 210, 24}, 11.25, false},
}};

struct LabelPlace
{
    const char *text;
    QRect geometry;
    double points;
};

constexpr std::array<LabelPlace, 7> kLabels = {{
    {"年", {74, 41, 24, 12}, 9.75},
    {"組", {143, 41, 24, 12}, 9.75},
    {"番", {215, 41, 24, 12}, 9.75},
    {"名前", {247, 41, 29, 12}, 9.75},
    {"制御プログラム", {31, 70, 157, 20}, 11.25},
    {"センサー制御", {290, 70, 157, 20}, 11.25},
    {"感想", {31, 325, 88, 14}, 11.25},
}};

// The pupil's details, kept in the settings file every tool of ours shares, for the next
// opening and the next start: a pupil types them once, not for every print.
const QString kSettingsName = QStringLiteral("Lumora");
constexpr std::array<const char *, 4> kDetailKeys = {"report/year",
                                                     "report/class",
                                                     "report/number",
                                                     "report/name"};

// "あと N 文字" above the impressions' right end; red when nothing more fits.
const QRect kRemainingGeometry(361, 322, 200, 20);
const QColor kNoRoomColour(192, 0, 0);

// Each of the pupil's details keeps to its field's rule however the text arrives: typed, pasted,
// dropped or read back from the settings. What else comes along is left out, and keys that make
// no text (Tab, the arrows, Delete) are no text to check.
class FieldValidator : public QValidator
{
public:
    FieldValidator(WorksheetField field, QObject *parent)
        : QValidator(parent)
        , m_field(field)
    {}

    State validate(QString &input, int &position) const override
    {
        QString kept;
        int keptBeforeCursor = 0;
        for (int i = 0; i < input.size(); ++i) {
            if (!worksheetFieldTakes(m_field, input[i]))
                continue;
            kept += input[i];
            if (i < position)
                ++keptBeforeCursor;
        }
        input = kept;
        position = keptBeforeCursor;
        return Acceptable;
    }

private:
    WorksheetField m_field;
};

// The impressions box: at its limit it refuses more text and never gives up what was
// written; a paste or a drop that does not fit keeps the part that does. Either way the pupil
// hears that something was left out.
class LimitedTextEdit : public QPlainTextEdit
{
public:
    LimitedTextEdit(int limit, QWidget *parent)
        : QPlainTextEdit(parent)
        , m_limit(limit)
    {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!event->text().isEmpty() && event->text().front().isPrint() && room() <= 0
            && !event->matches(QKeySequence::Paste)) {
            QApplication::beep();
            event->accept();
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && room() <= 0) {
            QApplication::beep();
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

    void insertFromMimeData(const QMimeData *source) override
    {
        if (!source || !source->hasText())
            return;
        const QString text = keepWhatWorksheetFieldTakes(WorksheetField::Impressions,
                                                         source->text());
        const int fits = std::max(0, room());
        if (text.size() > fits)
            QApplication::beep();
        textCursor().insertText(text.left(fits));
        ensureCursorVisible();
    }

    void inputMethodEvent(QInputMethodEvent *event) override
    {
        const int fits = std::max(0, room());
        if (event->commitString().size() <= fits) {
            QPlainTextEdit::inputMethodEvent(event);
            return;
        }
        QApplication::beep();
        QInputMethodEvent cut(event->preeditString(), event->attributes());
        cut.setCommitString(event->commitString().left(fits),
                            event->replacementStart(),
                            event->replacementLength());
        QPlainTextEdit::inputMethodEvent(&cut);
    }

private:
    // How many characters still fit once the selection (which typing replaces) is gone.
    int room() const
    {
        const QTextCursor cursor = textCursor();
        const int selected = cursor.selectionEnd() - cursor.selectionStart();
        return m_limit - (static_cast<int>(toPlainText().size()) - selected);
    }

    int m_limit;
};

QPlainTextEdit *textBox(QWidget *parent, const QRect &geometry, double points, bool readOnly)
{
    auto *box = new QPlainTextEdit(parent);
    box->setGeometry(geometry);
    box->setFont(japaneseFont(points));
    box->setReadOnly(readOnly);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

// What the pupil wrote in the impressions, left by a closing report window with the window that
// opened it, for the next report window over the same report.
class KeptImpressions : public QObject
{
public:
    using QObject::QObject;

    ReportTexts about;
    QString impressions;
    QString printed;
};

KeptImpressions *keptImpressionsOf(QObject *keeper)
{
    for (QObject *child : keeper->children()) {
        if (auto *kept = dynamic_cast<KeptImpressions *>(child))
            return kept;
    }
    return nullptr;
}

// The report texts end their lines with CR LF; the text boxes want plain line feeds.
QString forDisplay(const QString &text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace

frmPrint::frmPrint(const ReportTexts &texts, QWidget *owner)
    : QDialog(owner,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_texts(texts)
    , m_questions(createStandardReportQuestions())
{
    setObjectName(QStringLiteral("frmPrint"));
    // As the report's questions are titled: what a screen reader says first.
    setWindowTitle(QStringLiteral("レポート"));
    setFixedSize(kClientSize);
    setFont(japaneseFont(9));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kBackground);
    setPalette(colours);

    for (std::size_t i = 0; i < kFields.size(); ++i) {
        auto *field = new QLineEdit(this);
        field->setObjectName(QStringLiteral("txt%1").arg(i));
        field->setGeometry(kFields[i].geometry);
        field->setFont(japaneseFont(kFields[i].points));
        field->setAlignment(kFields[i].centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
        field->setMaxLength(worksheetFieldRule(kDetailFields[i]).maxLength);
        field->setValidator(new FieldValidator(kDetailFields[i], field));
        m_txt[i] = field;
    }
    std::array<QLabel *, kLabels.size()> labels{};
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
        labels[i] = new QLabel(QString::fromUtf8(kLabels[i].text), this);
        labels[i]->setGeometry(kLabels[i].geometry.adjusted(0, -3, 0, 3));
        labels[i]->setFont(japaneseFont(kLabels[i].points));
    }

    m_doPrint = new PictureButton(this);
    m_doPrint->setObjectName(QStringLiteral("DoPrint"));
    m_doPrint->setPixmap(artworkPixmap(QStringLiteral("print_button"), QSize(58, 29)));
    m_doPrint->resize(58, 29);
    m_doPrint->setRestingPosition(kDoPrintPosition);
    m_doPrint->setToolTip(QStringLiteral("印刷"));
    m_doPrint->setAccessibleName(QStringLiteral("印刷"));
    connect(m_doPrint, &PictureButton::clicked, this, &frmPrint::printRequested);
    connect(m_doPrint, &PictureButton::clicked, this, [this] {
        const PrintResult result = printWorksheet();
        if (result.outcome == PrintResult::Outcome::Failed)
            QMessageBox::warning(this, QStringLiteral("印刷"), result.error);
    });

    m_remaining = new QLabel(this);
    m_remaining->setObjectName(QStringLiteral("lblRemaining"));
    m_remaining->setGeometry(kRemainingGeometry);
    m_remaining->setFont(japaneseFont(9.75));
    m_remaining->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Never shown: the worksheet goes straight to the printer.
    m_printPreview = new PrintPreview(this);
    m_printPreview->setObjectName(QStringLiteral("PrintPreview1"));
    m_printPreview->hide();
    m_printPreview->setFontName(kWorksheetFace);
    m_printPreview->setFontSize(8);

    m_text2 = textBox(this, QRect(24, 89, 537, 229), 9, true);
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_text2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Text3 lies over the right part of Text2, whose scroll bar stays visible beyond it.
    m_text3 = textBox(this, QRect(285, 89, 260, 229), 9, true);
    m_text3->setObjectName(QStringLiteral("Text3"));
    // With all three sensor sections the text is longer than the box: without a scroll bar
    // the infrared section could only be reached with the wheel.
    m_text3->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text3->raise();

    m_text1 = new LimitedTextEdit(kImpressionsLength, this);
    m_text1->setGeometry(QRect(24, 344, 537, 112));
    m_text1->setFont(japaneseFont(9.75));
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab goes on to the print button; a tab character has no place in the impressions.
    m_text1->setTabChangesFocus(true);
    // Text the window is given (not typed) is held to the same limit.
    connect(m_text1, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_text1->toPlainText();
        if (text.size() > kImpressionsLength)
            m_text1->setPlainText(text.left(kImpressionsLength));
        showRemaining();
    });
    showRemaining();

    // Each box is named by the words beside it, as the pupil reads them.
    const std::array<QWidget *, kLabels.size()> named
        = {m_txt[0], m_txt[1], m_txt[2], m_txt[3], m_text2, m_text3, m_text1};
    for (std::size_t i = 0; i < labels.size(); ++i)
        labels[i]->setBuddy(named[i]);

    // Tab and Shift+Tab go the way the window reads: the pupil's details, the two listings,
    // the impressions, the print button. The listings take the focus too, with a caret: only
    // so can a pupil without a mouse scroll them, and a screen reader read them line by line.
    for (QPlainTextEdit *listing : {m_text2, m_text3}) {
        listing->setFocusPolicy(Qt::StrongFocus);
        listing->setTabChangesFocus(true);
        listing->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    m_doPrint->setFocusPolicy(Qt::TabFocus);
    const std::array<QWidget *, 8> tabOrder
        = {m_txt[0], m_txt[1], m_txt[2], m_txt[3], m_text2, m_text3, m_text1, m_doPrint};
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    restoreDetails();
    // The pupil starts where there is something to write.
    QWidget *start = m_text1;
    for (QLineEdit *field : m_txt) {
        if (field->text().isEmpty()) {
            start = field;
            break;
        }
    }
    start->setFocus();
}

namespace {

// The year and the class may be set once for every pupil by the school.
bool schoolMaySet(const char *key)
{
    return std::strcmp(key, kSettingReportYear) == 0 || std::strcmp(key, kSettingReportClass) == 0;
}

} // namespace

void frmPrint::restoreDetails()
{
    // The pupil's own file alone: the school's values come from the system's files, found the
    // same way on every system (files/classroom_defaults).
    QSettings settings(kSettingsName, kSettingsName);
    settings.setFallbacksEnabled(false);
    for (std::size_t i = 0; i < m_txt.size(); ++i) {
        const QString key = QString::fromLatin1(kDetailKeys[i]);
        QString value;
        if (settings.contains(key))
            value = settings.value(key).toString();
        else if (schoolMaySet(kDetailKeys[i]))
            value = systemSetting(key).value_or(QString());
        // The settings files are text files anyone can edit: the fields' own rules still hold.
        if (const QValidator *validator = m_txt[i]->validator()) {
            int position = 0;
            validator->validate(value, position);
        }
        m_txt[i]->setText(value.left(m_txt[i]->maxLength()));
    }
}

void frmPrint::rememberDetails() const
{
    QSettings settings(kSettingsName, kSettingsName);
    for (std::size_t i = 0; i < m_txt.size(); ++i) {
        const QString key = QString::fromLatin1(kDetailKeys[i]);
        const QString value = m_txt[i]->text();
        // What the school set, left as it is, stays the school's: a change by the school then
        // reaches this pupil too.
        if (schoolMaySet(kDetailKeys[i]) && systemSetting(key) == value)
            settings.remove(key);
        else
            settings.setValue(key, value);
    }
}

void frmPrint::showRemaining()
{
    const auto left = std::max<qsizetype>(0, kImpressionsLength - m_text1->toPlainText().size());
    const QString text = QStringLiteral("あと %1 文字").arg(left);
    m_remaining->setText(text);
    QPalette colours = m_remaining->palette();
    colours.setColor(QPalette::WindowText,
                     left == 0 ? kNoRoomColour : palette().color(QPalette::WindowText));
    m_remaining->setPalette(colours);
    // A screen reader says it with the box, where the pupil is writing.
    m_text1->setAccessibleDescription(text);
}

void frmPrint::keepImpressionsIn(QObject *keeper)
{
    m_keeper = keeper;
}

void frmPrint::setQuestions(std::unique_ptr<ReportQuestions> questions)
{
    m_questions = std::move(questions);
}

bool frmPrint::hasUnprintedImpressions() const
{
    const QString impressions = m_text1->toPlainText();
    return !impressions.trimmed().isEmpty() && impressions != m_printedImpressions;
}

void frmPrint::showEvent(QShowEvent *event)
{
    // Taken back only now, when the report the window shows is known.
    if (!m_impressionsRestored && m_keeper) {
        m_impressionsRestored = true;
        const KeptImpressions *kept = keptImpressionsOf(m_keeper);
        if (kept && kept->about == m_texts && m_text1->toPlainText().isEmpty()) {
            m_text1->setPlainText(kept->impressions);
            m_text1->moveCursor(QTextCursor::End);
            m_printedImpressions = kept->printed;
        }
    }
    QDialog::showEvent(event);
}

void frmPrint::reject()
{
    if (hasUnprintedImpressions() && !m_questions->askToCloseUnprinted(this))
        return;
    QDialog::reject();
}

void frmPrint::done(int result)
{
    rememberDetails();
    if (m_keeper) {
        KeptImpressions *kept = keptImpressionsOf(m_keeper);
        if (!kept)
            kept = new KeptImpressions(m_keeper);
        kept->about = m_texts;
        kept->impressions = m_text1->toPlainText();
        kept->printed = m_printedImpressions;
    }
    QDialog::done(result);
}

void frmPrint::py_init_txt2(const QString &text)
{
    m_text2->setPlainText(forDisplay(text));
}

void frmPrint::setSensorText(const QString &text)
{
    m_text3->setPlainText(forDisplay(text));
}

void frmPrint::py_init_txt3(const QString &text)
{
    setSensorText(text);
    exec();
}

PrintResult frmPrint::printWorksheet()
{
    const WorksheetFields written = fields();
    // Impressions that run past the first page are neither shrunk nor dropped unasked.
    const int pages = layOutWorksheet(*m_printPreview, written, m_texts);
    if (pages > 1 && !m_questions->askToPrintAllPages(this, pages))
        return {PrintResult::Outcome::Cancelled, {}};
    PrintResult result = lumora::printWorksheet(*m_printPreview, written, m_texts);
    if (result.outcome == PrintResult::Outcome::Printed) {
        m_printedImpressions = written.impressions;
        rememberDetails();
    }
    return result;
}

WorksheetFields frmPrint::fields() const
{
    return {m_txt[0]->text(),
            m_txt[1]->text(),
            m_txt[2]->text(),
            m_txt[3]->text(),
            m_text1->toPlainText()};
}

} // namespace lumora
