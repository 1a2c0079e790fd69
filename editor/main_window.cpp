#include "editor/main_window.h"

#include "device/seats.h"

#include "editor/repeat_count_dialog.h"
#include "editor/report_opener.h"
#include "editor/spoken_names.h"
#include "editor/window_parts.h"
#include "files/file_access.h"
#include "model/program_file.h"
#include "widgets/about_window.h"
#include "widgets/accessible_control.h"
#include "widgets/artwork.h"
#include "widgets/fonts.h"
#include "widgets/marker_panel.h"
#include "widgets/picture_slider.h"
#include "widgets/text_up_down.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumora {

namespace {

// The device area's sentence without a light, and while start-up waits for its answer.
const QString kNoDeviceText = QStringLiteral("ライトをパソコンにつないでください。");
const QString kCheckingText = QStringLiteral("ライトを\nさがしています…");
const QString kDeviceHelpTip = QStringLiteral("クリックすると、つながらないわけを調べます");

// Palette tile positions along y 31, in palette order, then the two repeat tiles.
constexpr std::array<int, 8> kColourTileX = {31, 84, 137, 190, 243, 296, 349, 402};
constexpr int kPaletteY = 31;
constexpr QRect kRepeatStartTileGeometry(496, 31, 46, 46);
constexpr QRect kRepeatEndTileGeometry(555, 31, 45, 45);
constexpr QSize kDragImageSize(32, 32);

// How the lower band is laid out for each pair of shown flags: the logo takes the place of a
// hidden panel while the other is shown; with neither, the device and report areas move up.
struct LowerBandRow
{
    bool soundShown;
    bool infraredShown;
    bool soundLogo;    // PicBbg
    bool infraredLogo; // PicCbg
    int areasY;        // PicSend and PicReport
    bool line2;
    bool bottomLogo;
};

constexpr std::array<LowerBandRow, 4> kLowerBand = {{
    {false, false, false, false, 380, false, true},
    {true, false, false, true, 471, true, false},
    {false, true, true, false, 471, true, false},
    {true, true, false, false, 471, true, false},
}};

constexpr int kSendX = 3;
constexpr int kReportX = 325;

} // namespace

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_dialogs(createStandardDialogs())
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowIcon(QIcon(artworkPixmap(QStringLiteral("app_icon"))));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFont(japaneseFont(9.75));

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(kClientSize);
    setBackground(client, kWindowBackground);
    setCentralWidget(client);

    buildMenus();
    buildPalette(client);
    buildStrip(client);
    m_sensors = new SensorControls(client);
    connectSensorControls();
    buildLowerBand(client);
    connectKeyboard();

    // The line below the window where a refused drop says why.
    statusBar()->setSizeGripEnabled(false);
    statusBar()->setFont(japaneseFont(9.75));
    // The status line paints its message itself; a screen reader gets it as the line's
    // description: a refused drop, a tile in hand.
    statusBar()->setAccessibleName(QStringLiteral("お知らせ"));
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString &message) {
        announceToAssistiveTechnology(statusBar(), message);
    });

    refreshFromModel();
    showDeviceConnected(false);
    // The client has a fixed size and the bars only lie above and below it, so the window is
    // their sum: the main window's own size hint would first lay out its dock and tool bar
    // areas, a good part of the start-up.
    setFixedSize(kClientSize.width(),
                 menuBar()->sizeHint().height() + kClientSize.height()
                     + statusBar()->sizeHint().height());
}

frmMain::~frmMain() = default;

QAction *frmMain::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void frmMain::buildMenus()
{
    auto addAction = [this](QMenu *menu,
                            const char *name,
                            const QString &text,
                            const QKeySequence &shortcut = {}) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(shortcut);
        return action;
    };
    auto addSeparator = [](QMenu *menu, const char *name) {
        QAction *separator = menu->addSeparator();
        separator->setObjectName(QString::fromLatin1(name));
        return separator;
    };

    QMenu *file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction *open = addAction(file,
                              "mnuFileOpen",
                              QStringLiteral("開く(&O)"),
                              QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, [this] { openFile(); });
    QAction *overwrite = addAction(file,
                                   "mnuFileOverwrite",
                                   QStringLiteral("上書き保存(&S)"),
                                   QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(overwrite, &QAction::triggered, this, [this] { saveFile(); });
    QAction *save = addAction(file,
                              "mnuFileSave",
                              QStringLiteral("名前を付けて保存(&A)..."),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(save, &QAction::triggered, this, [this] { saveFileAs(); });
    addSeparator(file, "mnuFileSep1");
    addAction(file, "mnuFileSetting", QStringLiteral("設定(&U)"))->setVisible(false);
    addSeparator(file, "mnuFileSep")->setVisible(false);
    QAction *exit = addAction(file, "mnuFileClose", QStringLiteral("終了(&X)"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    edit->setObjectName(QStringLiteral("mnuProg"));
    addAction(edit, "mnuProgA", QStringLiteral("元に戻す(&U)"), QKeySequence(Qt::CTRL | Qt::Key_Z))
        ->setVisible(false);
    // The hidden item above never takes its shortcut (a hidden action is a disabled one), so
    // Ctrl+Z belongs to this one.
    m_undoAction = addAction(edit,
                             "mnuEditUndo",
                             QStringLiteral("元に戻す(&U)"),
                             QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(m_undoAction, &QAction::triggered, this, &frmMain::undo);
    m_redoAction = addAction(edit,
                             "mnuEditRedo",
                             QStringLiteral("やり直し(&R)"),
                             QKeySequence(Qt::CTRL | Qt::Key_Y));
    m_redoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    connect(m_redoAction, &QAction::triggered, this, &frmMain::redo);
    addSeparator(edit, "mnuEditSep");
    QAction *initialise = addAction(edit, "mnuProgInit", QStringLiteral("プログラム初期化(&T)"));
    connect(initialise, &QAction::triggered, this, &frmMain::initialiseProgram);

    QMenu *display = menuBar()->addMenu(QStringLiteral("表示(&D)"));
    display->setObjectName(QStringLiteral("mnuEq"));
    m_mnuEqb = addAction(display,
                         "mnuEqb",
                         QStringLiteral("センサー制御Ｂ(&B)"),
                         QKeySequence(Qt::CTRL | Qt::Key_B));
    m_mnuEqb->setCheckable(true);
    connect(m_mnuEqb, &QAction::triggered, this, &frmMain::toggleSoundPanel);
    m_mnuEqC = addAction(display,
                         "mnuEqC",
                         QStringLiteral("センサー制御Ｃ(&C)"),
                         QKeySequence(Qt::CTRL | Qt::Key_C));
    m_mnuEqC->setCheckable(true);
    connect(m_mnuEqC, &QAction::triggered, this, &frmMain::toggleInfraredPanel);
    addSeparator(display, "mnuEqSep");
    // The report button's way for a pupil without a mouse.
    QAction *report = addAction(display,
                                "mnuReport",
                                QStringLiteral("テキスト表示とレポート(&P)..."),
                                QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(report, &QAction::triggered, this, &frmMain::reportRequested);
    connect(report, &QAction::triggered, this, &frmMain::showReport);

    QMenu *run = menuBar()->addMenu(QStringLiteral("実行(&R)"));
    run->setObjectName(QStringLiteral("mnuRun"));
    QAction *transfer = addAction(run,
                                  "mnuTransfer",
                                  QStringLiteral("プログラム転送"),
                                  QKeySequence(Qt::Key_F8));
    connect(transfer, &QAction::triggered, this, &frmMain::transferRequested);
    addSeparator(run, "mnuRunSep");
    addAction(run, "mnuStart", QStringLiteral("プログラム開始(&S)"), QKeySequence(Qt::Key_F5));
    addAction(run, "mnuStop", QStringLiteral("プログラム停止(&p)"), QKeySequence(Qt::Key_F6));

    QMenu *help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    QAction *doctor = addAction(help, "mnuHelpDoctor", QStringLiteral("接続を調べる(&D)..."));
    connect(doctor, &QAction::triggered, this, &frmMain::deviceHelpRequested);
    addSeparator(help, "mnuHelpSep");
    QAction *about = addAction(help, "mnuHelpA", QStringLiteral("バージョン情報(&A)"));
    connect(about, &QAction::triggered, this, [this] { frmAbout::showVersion(this); });

    // Pop-up menus of the step pictures and of the marker panels and condition cells.
    m_ledAction = new QMenu(QStringLiteral("Action"), this);
    m_ledAction->setObjectName(QStringLiteral("LedAction"));
    connect(addAction(m_ledAction, "mnuDelete", QStringLiteral("消去(&X)")),
            &QAction::triggered,
            this,
            &frmMain::clearSelectedStep);
    m_ledAction->addSeparator();
    connect(addAction(m_ledAction, "mnuRowDelete", QStringLiteral("１行削除(&Y)")),
            &QAction::triggered,
            this,
            &frmMain::deleteSelectedRow);
    connect(addAction(m_ledAction, "mnuRowInsert", QStringLiteral("１行挿入(&Z)")),
            &QAction::triggered,
            this,
            &frmMain::insertSelectedRow);

    m_mnuFilter = new QMenu(QStringLiteral("Filter"), this);
    m_mnuFilter->setObjectName(QStringLiteral("mnuFilter"));
    connect(addAction(m_mnuFilter, "mnuFilterDelete", QStringLiteral("消去(&X)")),
            &QAction::triggered,
            this,
            &frmMain::clearFilterTarget);
}

void frmMain::buildPalette(QWidget *client)
{
    caption(client, QStringLiteral("L E D 色"), QRect(31, 9, 249, 22), 12);
    for (int k = 0; k < kColourCount; ++k) {
        auto *tile = new DragTile({TileRef::Family::Palette, k}, client);
        tile->setObjectName(QStringLiteral("picLed%1").arg(k));
        tile->setPixmap(tilePicture(kColourTileArtwork[k]));
        tile->setDragArtwork(QString::fromLatin1(kColourTileArtwork[k]), kDragImageSize);
        tile->setToolTip(QString::fromStdString(std::string(colourName(static_cast<LedColour>(k)))));
        tile->setGeometry(kColourTileX[k], kPaletteY, 45, 45);
        m_picLed[k] = tile;
    }
    rule(client, QRect(478, 19, 1, 65));
    caption(client, QStringLiteral("リピート設定"), QRect(500, 8, 100, 24), 12, Qt::AlignHCenter);

    const std::array<std::pair<const char *, QRect>, 2> repeatTiles = {{
        {"tile_repeat_start", kRepeatStartTileGeometry},
        {"tile_repeat_end", kRepeatEndTileGeometry},
    }};
    for (int r = 0; r < 2; ++r) {
        const int index = kRepeatStartTile + r;
        auto *tile = new DragTile({TileRef::Family::Palette, index}, client);
        tile->setObjectName(QStringLiteral("picLed%1").arg(index));
        tile->setPixmap(tilePicture(repeatTiles[r].first));
        tile->setDragArtwork(QString::fromLatin1(repeatTiles[r].first), kDragImageSize);
        tile->setGeometry(repeatTiles[r].second);
        m_picLed[index] = tile;
    }
    rule(client, QRect(11, 88, 598, 1));
}

void frmMain::buildStrip(QWidget *client)
{
    caption(client, QStringLiteral("制御プログラム"), QRect(24, 94, 153, 23), 12);
    caption(client,
            QStringLiteral("リピート\n/順序"),
            QRect(84, 118, 60, 38),
            9.75,
            Qt::AlignHCenter | Qt::AlignTop);
    caption(client, QStringLiteral("発光色"), QRect(84, 170, 60, 16), 9.75, Qt::AlignHCenter);
    caption(client, QStringLiteral("時間"), QRect(84, 211, 60, 16), 9.75, Qt::AlignHCenter);
    picture(client, artworkPixmap(QStringLiteral("led_decoration")), QRect(32, 159, 26, 36));
    caption(client, QStringLiteral("L E D"), QRect(16, 207, 57, 25), 9.75);
    caption(client,
            QStringLiteral("スクロール"),
            QRect(18, 239, 102, 14),
            9.75,
            Qt::AlignRight | Qt::AlignVCenter);

    m_strip = new StepStrip(client);
    m_strip->setDropRules([this](int step,
                                 const std::optional<TileRef>
                                     &tile) { return stepDropRefusal(step, tile); },
                          [this](int step, const std::optional<TileRef> &tile) {
                              return repeatPanelDropRefusal(step, tile);
                          });
    connect(m_strip, &StepStrip::dragJudged, this, &frmMain::showDropVerdict);
    connect(m_strip,
            &StepStrip::dropped,
            this,
            [this](StepStrip::Part part, int step, std::optional<TileRef> tile) {
                if (part == StepStrip::Part::Marker)
                    dropOnRepeatPanel(step, tile);
                else
                    dropOnStep(step, tile);
            });
    connect(m_strip,
            &StepStrip::pressed,
            this,
            [this](StepStrip::Part part, int step, Qt::MouseButton button, QPoint at) {
                if (part == StepStrip::Part::Marker)
                    pressOnRepeatPanel(step, button, at);
                else
                    pressOnStep(step, button, at);
            });
    connect(m_strip, &StepStrip::markerDoubleClicked, this, &frmMain::editRepeatCount);
    connect(m_strip,
            &StepStrip::keyGesture,
            this,
            [this](StepStrip::Part part, int step, KeyGesture gesture) {
                keyGestureOn(part == StepStrip::Part::Marker ? Place::MarkerPanel : Place::Step,
                             step,
                             gesture);
            });
    connect(m_strip, &StepStrip::timeChanged, this, [this](int step, int value, bool settled) {
        if (m_refreshing || !m_program.steps[step].hasColour())
            return;
        // A time is part of the program like a colour: a pupil who spun times and closed would
        // otherwise lose them without being asked.
        const LightProgram before = m_program;
        (void) m_program.setTime(step, value);
        markChangedUnlessSame(before);
        nameControls();
        if (settled)
            recordGesture();
    });
    connect(m_strip, &StepStrip::timeSpinEnded, this, &frmMain::recordGesture);
}

void frmMain::connectSensorControls()
{
    m_sensors->setCellDropRule([this](int cell, const std::optional<TileRef> &tile) {
        return conditionCellDropRefusal(cell, tile);
    });
    connect(m_sensors, &SensorControls::dragJudged, this, &frmMain::showDropVerdict);
    connect(m_sensors, &SensorControls::cellDropped, this, &frmMain::dropOnConditionCell);
    connect(m_sensors, &SensorControls::cellPressed, this, &frmMain::pressOnConditionCell);
    connect(m_sensors, &SensorControls::tileKeyGesture, this, [this](int tile, KeyGesture gesture) {
        keyGestureOn(Place::LightTile, tile, gesture);
    });
    connect(m_sensors, &SensorControls::cellKeyGesture, this, [this](int cell, KeyGesture gesture) {
        keyGestureOn(Place::ConditionCell, cell, gesture);
    });
    const auto sensitivityChanged = [this](Status (LightProgram::*set)(int)) {
        return [this, set](int value, bool settled) {
            if (m_refreshing)
                return;
            const LightProgram before = m_program;
            (void) (m_program.*set)(value);
            markChangedUnlessSame(before);
            nameControls();
            // A drag is one step, taken when the thumb is let go.
            if (settled)
                recordGesture();
        };
    };
    connect(m_sensors,
            &SensorControls::lightSensitivityChanged,
            this,
            sensitivityChanged(&LightProgram::setLightSensitivity));
    connect(m_sensors,
            &SensorControls::soundSensitivityChanged,
            this,
            sensitivityChanged(&LightProgram::setSoundSensitivity));
    connect(m_sensors, &SensorControls::sliderLetGo, this, &frmMain::recordGesture);
    connect(m_sensors, &SensorControls::soundSwitchChosen, this, &frmMain::setSoundSwitch);
    connect(m_sensors, &SensorControls::soundSwitchTurned, this, [this] {
        setSoundSwitch(!m_program.sensors.soundOn);
    });
    connect(m_sensors, &SensorControls::infraredSwitchChosen, this, &frmMain::setInfraredSwitch);
    connect(m_sensors, &SensorControls::infraredSwitchTurned, this, [this] {
        setInfraredSwitch(!m_program.sensors.infraredOn);
    });
}

bool frmMain::isConditionCell(const QWidget *widget) const
{
    for (int c = 0; c < kLightSlotCount; ++c) {
        if (widget == picActionA(c))
            return true;
    }
    return false;
}

void frmMain::buildLowerBand(QWidget *client)
{
    const QPixmap logo = artworkPixmap(QStringLiteral("logo"));
    m_picBbg = picture(client, logo, QRect(112, 368, 85, 89));
    m_picBbg->setObjectName(QStringLiteral("PicBbg"));
    m_picCbg = picture(client, logo, QRect(424, 368, 85, 89));
    m_picCbg->setObjectName(QStringLiteral("PicCbg"));

    rule(client, QRect(318, 369, 1, 92));
    rule(client, QRect(11, 464, 598, 1));

    m_picSend = new QWidget(client);
    m_picSend->setObjectName(QStringLiteral("PicSend"));
    m_picSend->resize(309, 73);
    picture(m_picSend,
            artworkPixmap(QStringLiteral("device_area_background")),
            QRect(0, 0, 309, 73));
    // One pixel taller than first drawn: the face's line at this size takes 17 pixels.
    m_txtTrans = caption(m_picSend, QStringLiteral("プログラム転送"), QRect(32, 28, 102, 17), 11.25);
    m_txtTrans->setObjectName(QStringLiteral("txtTrans"));
    // The warning is a button: it opens the connection doctor, from the keyboard too.
    m_picWarning = new PictureButton(m_picSend);
    m_picWarning->setObjectName(QStringLiteral("PicWarning"));
    m_picWarning->setPixmap(artworkPixmap(QStringLiteral("warning")));
    m_picWarning->resize(33, 31);
    m_picWarning->setRestingPosition(QPoint(147, 21));
    connect(m_picWarning, &PictureButton::clicked, this, [this] {
        if (m_deviceLook == DeviceLook::NoDevice)
            emit deviceHelpRequested();
    });
    m_picSendIcon = new PictureButton(m_picSend);
    m_picSendIcon->setObjectName(QStringLiteral("PicSendicon"));
    m_picSendIcon->setPixmap(artworkPixmap(QStringLiteral("transfer_button")));
    m_picSendIcon->resize(104, 45);
    m_picSendIcon->setRestingPosition(QPoint(173, 11));
    connect(m_picSendIcon, &PictureButton::clicked, this, &frmMain::transferRequested);
    // Two lines of the window's face, centred in the area's height.
    m_txtNoDevice = caption(m_picSend,
                            kNoDeviceText,
                            QRect(190, 5, 116, 64),
                            11.25,
                            Qt::AlignLeft | Qt::AlignVCenter);
    m_txtNoDevice->setObjectName(QStringLiteral("txtNodevice"));
    m_txtNoDevice->setWordWrap(true);
    m_txtNoDevice->installEventFilter(this);
    // In a classroom, which light this editor sends to: the seat a teacher named, and the port.
    m_txtSeat = caption(m_picSend, QString(), QRect(168, 57, 138, 14), 8.25, Qt::AlignCenter);
    m_txtSeat->setObjectName(QStringLiteral("txtSeat"));
    m_txtSeat->hide();

    m_picReport = new QWidget(client);
    m_picReport->setObjectName(QStringLiteral("PicReport"));
    m_picReport->resize(301, 71);
    // Like the warning beside the transfer button, the three lines need a larger box in the
    // Japanese face than the one first drawn for them.
    caption(m_picReport,
            QStringLiteral("テキスト表示\n＆\nレポート"),
            QRect(22, 5, 118, 62),
            11.25,
            Qt::AlignCenter);
    m_picReportIcon = new PictureButton(m_picReport);
    m_picReportIcon->setObjectName(QStringLiteral("PicReporticon"));
    m_picReportIcon->setPixmap(artworkPixmap(QStringLiteral("report_button")));
    m_picReportIcon->resize(106, 50);
    m_picReportIcon->setRestingPosition(QPoint(160, 11));
    connect(m_picReportIcon, &PictureButton::clicked, this, &frmMain::reportRequested);
    connect(m_picReportIcon, &PictureButton::clicked, this, &frmMain::showReport);

    m_line2 = rule(client, QRect(318, 469, 1, 72));
    m_line2->setObjectName(QStringLiteral("Line2_5"));
    m_picBottomLogo = picture(client, logo, QRect(512, 467, 89, 72));
    m_picBottomLogo->setObjectName(QStringLiteral("PicBottomlogo"));
}

void frmMain::layOutLowerBand()
{
    const SensorSettings &sensors = m_program.sensors;
    for (const LowerBandRow &row : kLowerBand) {
        if (row.soundShown != sensors.soundShown || row.infraredShown != sensors.infraredShown)
            continue;
        picB()->setVisible(row.soundShown);
        picC()->setVisible(row.infraredShown);
        m_picBbg->setVisible(row.soundLogo);
        m_picCbg->setVisible(row.infraredLogo);
        m_picSend->move(kSendX, row.areasY);
        m_picReport->move(kReportX, row.areasY);
        m_line2->setVisible(row.line2);
        m_picBottomLogo->setVisible(row.bottomLogo);
    }
}

void frmMain::refreshFromModel()
{
    m_refreshing = true;
    m_strip->showSteps(m_program);

    const SensorSettings &sensors = m_program.sensors;
    m_sensors->showSensors(sensors);

    m_mnuEqb->setChecked(sensors.soundShown);
    m_mnuEqC->setChecked(sensors.infraredShown);
    layOutLowerBand();
    nameControls();
    m_refreshing = false;
    recordGesture();
}

bool frmMain::gestureUnderway() const
{
    // The mouse buttons as the window system last reported them cover every control; the
    // controls' own states also cover presses that reach them by other ways.
    if (DragTile::isDragging() || QGuiApplication::mouseButtons() != Qt::NoButton)
        return true;
    if (m_sensors && m_sensors->sliderDragging())
        return true;
    return m_strip && m_strip->timeSpinning();
}

void frmMain::recordGesture()
{
    m_history.record(m_program);
    m_undoAction->setEnabled(m_history.canUndo());
    m_redoAction->setEnabled(m_history.canRedo());
    showFileInTitle();
}

void frmMain::markChangedUnlessSame(const LightProgram &before)
{
    // A click, a refused drop or a cancelled dialog leaves nothing to save, and closing must
    // not ask about a program nobody changed.
    if (!m_program.sameProgram(before))
        m_program.changed = true;
}

void frmMain::showFileInTitle()
{
    // The name of the open file as the pupil gave it, with Qt's "*" while it is unsaved.
    const QString name = m_currentFile.isEmpty()
                             ? QStringLiteral("新しいプログラム")
                             : displayFileName(QFileInfo(m_currentFile).fileName());
    setWindowTitle(name + QStringLiteral("[*] — Lumora"));
    setWindowModified(m_program.changed);
}

void frmMain::undo()
{
    if (const std::optional<LightProgram> earlier = m_history.undo())
        showFromHistory(*earlier);
}

void frmMain::redo()
{
    if (const std::optional<LightProgram> later = m_history.redo())
        showFromHistory(*later);
}

void frmMain::showFromHistory(const LightProgram &program)
{
    m_program = program;
    // Stepping back to what was opened or saved leaves nothing to save; stepping away from it
    // does, whichever gestures made the difference.
    m_program.changed = !m_program.sameProgram(m_savedProgram);
    refreshFromModel();
}

void frmMain::setPortName(const QString &portName)
{
    if (portName == m_portName)
        return;
    m_portName = portName;
    // Start-up names a discovered port with a colon after it; the seats know it without.
    QString port = portName;
    if (port.endsWith(u':'))
        port.chop(1);
    m_seatName = port.isEmpty() ? QString() : seatNameForPort(port);
    if (m_txtSeat == nullptr)
        return;
    // Only a light with a seat is named: without seat names the window looks as it always has.
    QString shown;
    QString whole;
    if (!m_seatName.isEmpty()) {
        whole = QStringLiteral("%1（%2）").arg(m_seatName, port);
        // The seat matters more than the port: a long one keeps its whole name.
        const QFontMetrics metrics(m_txtSeat->font());
        shown = metrics.horizontalAdvance(whole) <= m_txtSeat->width()
                    ? whole
                    : metrics.elidedText(m_seatName, Qt::ElideRight, m_txtSeat->width());
    }
    m_txtSeat->setText(shown);
    m_txtSeat->setToolTip(shown == whole ? QString() : whole);
    m_txtSeat->setVisible(m_deviceLook == DeviceLook::Connected && !shown.isEmpty());
    nameControls();
}

void frmMain::showDeviceLook(DeviceLook look)
{
    const bool connected = look == DeviceLook::Connected;
    m_deviceLook = look;
    m_noDeviceShown = !connected;
    m_picSendIcon->setVisible(connected);
    m_txtTrans->setVisible(true);
    m_txtNoDevice->setText(look == DeviceLook::Checking ? kCheckingText : kNoDeviceText);
    m_txtNoDevice->setVisible(!connected);
    m_txtSeat->setVisible(connected && !m_txtSeat->text().isEmpty());
    m_picWarning->setVisible(look == DeviceLook::NoDevice);
    nameControls();
    // Without a light, the warning is a way to find out why.
    const bool helps = look == DeviceLook::NoDevice;
    for (QLabel *help : {static_cast<QLabel *>(m_picWarning), m_txtNoDevice}) {
        help->setCursor(helps ? Qt::PointingHandCursor : Qt::ArrowCursor);
        help->setToolTip(helps ? kDeviceHelpTip : QString());
    }
    for (const char *name : {"mnuTransfer", "mnuStart", "mnuStop"})
        action(QString::fromLatin1(name))->setEnabled(connected);
}

void frmMain::initialiseProgram()
{
    m_program.initialise();
    HScroll1()->setValue(0);
    refreshFromModel();
}

namespace {

// How long a refusal stays in the status line: long enough to read after the tile is let go.
constexpr int kRefusalShownMs = 8000;

} // namespace

QString frmMain::stepDropRefusal(int step, const std::optional<TileRef> &tile) const
{
    return QString::fromStdString(lumora::stepDropRefusal(m_program, step, tile));
}

QString frmMain::repeatPanelDropRefusal(int step, const std::optional<TileRef> &tile) const
{
    return QString::fromStdString(markerDropRefusal(m_program, step, tile));
}

QString frmMain::conditionCellDropRefusal(int cell, const std::optional<TileRef> &tile) const
{
    return QString::fromStdString(cellDropRefusal(m_program, cell, tile));
}

void frmMain::showDropVerdict(const QString &refusal)
{
    if (!refusal.isEmpty())
        statusBar()->showMessage(refusal, kRefusalShownMs);
    else
        statusBar()->clearMessage();
}

void frmMain::dropOnStep(int step, std::optional<TileRef> tile)
{
    const LightProgram before = m_program;
    putDown(lumora::dropOnStep(m_program, step, tile), before);
}

void frmMain::dropOnRepeatPanel(int step, std::optional<TileRef> tile)
{
    const LightProgram before = m_program;
    putDown(dropOnMarker(m_program, step, tile), before);
}

void frmMain::dropOnConditionCell(int cell, std::optional<TileRef> tile)
{
    const LightProgram before = m_program;
    putDown(dropOnCell(m_program, cell, tile), before);
}

void frmMain::putDown(const std::string &refusal, const LightProgram &before)
{
    if (!refusal.empty()) {
        showDropVerdict(QString::fromStdString(refusal));
        return;
    }
    markChangedUnlessSame(before);
    refreshFromModel();
}

void frmMain::pressOnStep(int step, Qt::MouseButton button, QPoint globalPosition)
{
    if (button == Qt::RightButton) {
        m_selectedStep = step;
        m_ledAction->popup(globalPosition);
    }
}

void frmMain::pressOnRepeatPanel(int step, Qt::MouseButton button, QPoint globalPosition)
{
    if (button == Qt::RightButton) {
        m_filterIsCondition = false;
        m_filterIndex = step;
        m_mnuFilter->popup(globalPosition);
    }
}

void frmMain::pressOnConditionCell(int cell, Qt::MouseButton button, QPoint globalPosition)
{
    if (button == Qt::RightButton) {
        m_filterIsCondition = true;
        m_filterIndex = cell;
        m_mnuFilter->popup(globalPosition);
    } else {
        m_filterIsCondition = false;
    }
}

void frmMain::editRepeatCount(int step)
{
    const LightProgram before = m_program;
    const RepeatMark mark = m_program.steps[step].repeatMark;
    if (!mark.isEnd())
        return;
    const QString answer = frmCycle::askRepeatCount(this, QString::fromStdString(markText(mark)));
    if (!answer.isEmpty()) {
        const std::optional<RepeatMark> chosen = repeatMarkFromText(answer.toStdString());
        if (chosen)
            (void) m_program.setRepeatEnd(step, *chosen);
    }
    markChangedUnlessSame(before);
    refreshFromModel();
}

void frmMain::clearSelectedStep()
{
    const LightProgram before = m_program;
    m_program.clearStep(m_selectedStep);
    markChangedUnlessSame(before);
    refreshFromModel();
}

void frmMain::deleteSelectedRow()
{
    const LightProgram before = m_program;
    // Sensor control A is left as it is: deleting a step has nothing to do with it.
    m_program.deleteRow(m_selectedStep);
    markChangedUnlessSame(before);
    refreshFromModel();
}

void frmMain::insertSelectedRow()
{
    const LightProgram before = m_program;
    m_program.insertRow(m_selectedStep);
    markChangedUnlessSame(before);
    refreshFromModel();
}

void frmMain::clearFilterTarget()
{
    const LightProgram before = m_program;
    if (m_filterIsCondition)
        m_program.clearLightPair(m_filterIndex);
    else
        m_program.clearRepeatMark(m_filterIndex);
    markChangedUnlessSame(before);
    refreshFromModel();
}

void frmMain::setSoundSwitch(bool on)
{
    const LightProgram before = m_program;
    (void) m_program.setSoundOn(on);
    markChangedUnlessSame(before);
    refreshFromModel();
}

void frmMain::setInfraredSwitch(bool on)
{
    const LightProgram before = m_program;
    (void) m_program.setInfraredOn(on);
    markChangedUnlessSame(before);
    refreshFromModel();
}

void frmMain::toggleSoundPanel()
{
    m_program.setSoundShown(!m_program.sensors.soundShown);
    refreshFromModel();
}

void frmMain::toggleInfraredPanel()
{
    m_program.setInfraredShown(!m_program.sensors.infraredShown);
    refreshFromModel();
}

void frmMain::showReport()
{
    // Each opening shows the program as it is now; the pupil's details come back from the
    // settings, the impressions from the last opening over the same report.
    const std::optional<DialogMessage> failure
        = openReport(this,
                     m_reportTexts,
                     QString::fromStdString(getProgramText(m_program, m_reportTexts)),
                     QString::fromStdString(getSensorText(m_program, m_reportTexts)));
    if (failure)
        m_dialogs->showMessage(this, *failure);
}

bool frmMain::openFile()
{
    const QString path = m_dialogs->chooseFileToOpen(this);
    if (path.isEmpty())
        return false;
    return openFile(path);
}

bool frmMain::openFile(const QString &chosenPath)
{
    // A name that is not UTF-8 reaches us from the dialog, the command line or a second editor
    // with its stray bytes lost; the file it can only mean is found again by its real name.
    bool ambiguous = false;
    const QString path = fileNameOnDisk(chosenPath, &ambiguous);
    if (ambiguous) {
        m_dialogs->showFileError(this, unreadableFileNameFailure(false));
        return false;
    }
    // Read within a small limit and decoded into a fresh program, so an endless device, a
    // huge file or one that cannot be read whole changes nothing here.
    const OpenedProgramFile opened = openProgramFileForPupil(path);
    if (!opened.program) {
        m_dialogs->showFileError(this, opened.failure);
        return false;
    }
    m_program = *opened.program;
    m_program.changed = false;
    m_savedProgram = m_program;
    // A file starts from a fresh program, which shows from step 1.
    HScroll1()->setValue(0);
    refreshFromModel();
    m_dialogs->rememberFile(path);
    m_currentFile = path;
    showFileInTitle();
    return true;
}

bool frmMain::saveFile()
{
    if (m_currentFile.isEmpty())
        return saveFileAs();
    return saveTo(m_currentFile);
}

bool frmMain::saveFileAs()
{
    const QString path = m_dialogs->chooseFileToSave(this);
    if (path.isEmpty())
        return false;
    return saveTo(path);
}

bool frmMain::saveTo(const QString &chosenPath)
{
    // Saving over a file whose name is not UTF-8 saves over that file, not beside it.
    bool ambiguous = false;
    const QString path = fileNameOnDisk(chosenPath, &ambiguous);
    if (ambiguous) {
        m_dialogs->showFileError(this, unreadableFileNameFailure(true));
        return false;
    }
    const FileImage image = buildFileImage(m_program);
    // Written whole beside the old file and renamed over it only once it is on the disk, so
    // a full disk or a pulled-out USB stick never damages what the pupil saved before.
    FileFailure failure;
    if (!replaceFileAtomically(nativeFileName(path),
                               QByteArray(reinterpret_cast<const char *>(image.data()),
                                          static_cast<qsizetype>(image.size())),
                               &failure)) {
        m_dialogs->showFileError(this, fileSaveFailure(failure));
        return false;
    }
    m_program.changed = false;
    m_savedProgram = m_program;
    m_dialogs->rememberFile(path);
    m_currentFile = path;
    showFileInTitle();
    return true;
}

void frmMain::restoreProgram(const LightProgram &program, const QString &fileName)
{
    m_program = program;
    m_program.changed = true;
    // The restored program is where this session starts: undoing past it would take the pupil
    // back to an empty program that counts as saved, and the copy would go with it.
    m_history.reset(m_program);
    refreshFromModel();
    m_currentFile = fileName;
    if (!fileName.isEmpty())
        m_dialogs->rememberFile(fileName);
    showFileInTitle();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (m_program.changed) {
        switch (m_dialogs->askToSave(this)) {
        case UserDialogs::Answer::Cancel:
            event->ignore();
            return;
        case UserDialogs::Answer::No:
            m_program.changed = false;
            break;
        case UserDialogs::Answer::Yes:
            // A cancelled or failed save keeps the pupil's work on screen, still unsaved.
            if (!saveFile()) {
                event->ignore();
                return;
            }
            break;
        }
    }
    event->accept();
    emit closed();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The warning and its sentence open the connection doctor.
    if (watched == m_txtNoDevice && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && m_deviceLook == DeviceLook::NoDevice) {
        emit deviceHelpRequested();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

QString tileName(const TileRef &tile)
{
    if (tile.family == TileRef::Family::Light)
        return QStringLiteral("「%1」のタイル").arg(lightTileWord(tile.index));
    if (tile.index == kRepeatStartTile)
        return QStringLiteral("リピート「開始」のタイル");
    if (tile.index == kRepeatEndTile)
        return QStringLiteral("リピート「1回」のタイル");
    return QStringLiteral("%1のタイル").arg(spokenColour(static_cast<LedColour>(tile.index)));
}

const QString kCarryingHint = QStringLiteral(
    "%1を持っています。置く場所で Enter を押します。Esc でもどします。");
const QString kNothingCarried = QStringLiteral(
    "上のタイルで Enter を押して持ってから、ここで Enter を押します。");

} // namespace

void frmMain::connectKeyboard()
{
    for (int k = 0; k < int(m_picLed.size()); ++k) {
        connect(m_picLed[k], &DragTile::keyGesture, this, [this, k](KeyGesture gesture) {
            keyGestureOn(Place::PaletteTile, k, gesture);
        });
    }
    // Tab follows the order a pupil reads the window in. Hidden and disabled controls (a step's
    // time without a colour, a hidden sensor panel) are passed over by Qt itself.
    QList<QWidget *> order;
    for (DragTile *tile : m_picLed)
        order << tile;
    order << m_strip->tabOrder();
    order << m_sensors->tabOrder();
    order << m_picSendIcon << m_picWarning << m_picReportIcon;
    for (int k = 1; k < order.size(); ++k)
        setTabOrder(order[k - 1], order[k]);
}

QWidget *frmMain::placeWidget(Place place, int index) const
{
    switch (place) {
    case Place::PaletteTile:
        return m_picLed[index];
    case Place::LightTile:
        return picLedA(index);
    case Place::Step:
        return picAction(index);
    case Place::MarkerPanel:
        return pnlCycle(index);
    case Place::TimeBox:
        return UpDown1(index)->udVertical();
    case Place::ConditionCell:
        return picActionA(index);
    }
    return nullptr;
}

void frmMain::focusPlace(Place place, int index)
{
    const int count = place == Place::PaletteTile     ? int(m_picLed.size())
                      : place == Place::LightTile     ? int(4)
                      : place == Place::ConditionCell ? kLightSlotCount
                                                      : kStepCount;
    if (index < 0 || index >= count)
        return;
    // A step without a colour has no time to go to; its picture is the nearest thing.
    if (place == Place::TimeBox && !UpDown1(index)->isEnabled())
        place = Place::Step;
    placeWidget(place, index)->setFocus(Qt::OtherFocusReason);
}

void frmMain::keyGestureOn(Place place, int index, KeyGesture gesture)
{
    const bool tile = place == Place::PaletteTile || place == Place::LightTile;
    switch (gesture) {
    case KeyGesture::Activate:
        if (tile) {
            pickUpTile(
                {place == Place::PaletteTile ? TileRef::Family::Palette : TileRef::Family::Light,
                 index});
        } else if (m_carried) {
            putTileDown(place, index);
        } else if (place == Place::MarkerPanel && !m_program.steps[index].repeatMark.isNone()) {
            // The count belongs to the block's end; from its start, the end that closes it.
            int end = index;
            while (end < kStepCount && !m_program.steps[end].repeatMark.isEnd()
                   && (end == index || !m_program.steps[end].repeatMark.isStart()))
                ++end;
            if (end < kStepCount && m_program.steps[end].repeatMark.isEnd())
                editRepeatCount(end);
        } else if (place != Place::TimeBox) {
            showDropVerdict(kNothingCarried);
        }
        return;
    case KeyGesture::Cancel:
        putTileBack();
        return;
    case KeyGesture::Clear:
        if (place == Place::Step) {
            m_selectedStep = index;
            clearSelectedStep();
        } else if (place == Place::MarkerPanel || place == Place::ConditionCell) {
            m_filterIsCondition = place == Place::ConditionCell;
            m_filterIndex = index;
            clearFilterTarget();
        }
        return;
    case KeyGesture::Menu:
        openMenuOf(place, index);
        return;
    case KeyGesture::Left:
    case KeyGesture::Right:
        focusPlace(place, index + (gesture == KeyGesture::Left ? -1 : 1));
        return;
    case KeyGesture::Up:
        if (place == Place::Step)
            focusPlace(Place::MarkerPanel, index);
        return;
    case KeyGesture::Down:
        if (place == Place::Step)
            focusPlace(Place::TimeBox, index);
        else if (place == Place::MarkerPanel)
            focusPlace(Place::Step, index);
        return;
    }
}

void frmMain::pickUpTile(const TileRef &tile)
{
    putTileBack();
    m_carried = tile;
    DragTile *picture = tile.family == TileRef::Family::Palette ? m_picLed[tile.index]
                                                                : picLedA(tile.index);
    picture->setCarried(true);
    // Straight to where the tile goes, so a pupil does not Tab past the whole palette.
    if (tile.family == TileRef::Family::Light) {
        int cell = 0;
        while (cell < kLightSlotCount && !conditionCellDropRefusal(cell, tile).isEmpty())
            ++cell;
        focusPlace(Place::ConditionCell, cell < kLightSlotCount ? cell : 0);
    } else if (tile.index == kRepeatStartTile || tile.index == kRepeatEndTile) {
        focusPlace(Place::MarkerPanel, m_strip->cursor());
    } else {
        focusPlace(Place::Step, m_strip->cursor());
    }
    statusBar()->showMessage(kCarryingHint.arg(tileName(tile)));
    nameControls();
}

void frmMain::putTileBack()
{
    if (!m_carried)
        return;
    const TileRef tile = *m_carried;
    m_carried.reset();
    DragTile *picture = tile.family == TileRef::Family::Palette ? m_picLed[tile.index]
                                                                : picLedA(tile.index);
    picture->setCarried(false);
    statusBar()->clearMessage();
    nameControls();
    // Escape from where the tile was being taken returns to the tile.
    if (QWidget *focused = focusWidget();
        focused && focused != picture
        && (m_strip->isAncestorOf(focused) || isConditionCell(focused)))
        picture->setFocus(Qt::OtherFocusReason);
}

void frmMain::putTileDown(Place place, int index)
{
    const std::optional<TileRef> tile = m_carried;
    QString refusal;
    switch (place) {
    case Place::Step:
        refusal = stepDropRefusal(index, tile);
        break;
    case Place::MarkerPanel:
        refusal = repeatPanelDropRefusal(index, tile);
        break;
    case Place::ConditionCell:
        refusal = conditionCellDropRefusal(index, tile);
        break;
    default:
        return;
    }
    if (!refusal.isEmpty()) {
        // The tile stays in hand, so the pupil can take it on to a place that takes it.
        showDropVerdict(refusal);
        return;
    }
    m_carried.reset();
    (tile->family == TileRef::Family::Palette ? m_picLed[tile->index] : picLedA(tile->index))
        ->setCarried(false);
    statusBar()->clearMessage();
    switch (place) {
    case Place::Step:
        dropOnStep(index, tile);
        break;
    case Place::MarkerPanel:
        dropOnRepeatPanel(index, tile);
        break;
    default:
        dropOnConditionCell(index, tile);
        break;
    }
}

void frmMain::openMenuOf(Place place, int index)
{
    QWidget *widget = placeWidget(place, index);
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    switch (place) {
    case Place::Step:
        pressOnStep(index, Qt::RightButton, at);
        break;
    case Place::MarkerPanel:
        pressOnRepeatPanel(index, Qt::RightButton, at);
        break;
    case Place::ConditionCell:
        pressOnConditionCell(index, Qt::RightButton, at);
        break;
    default:
        break;
    }
}

void frmMain::nameControls()
{
    const QString carried = m_carried ? QStringLiteral("、持っています") : QString();
    for (int k = 0; k < int(m_picLed.size()); ++k) {
        const TileRef tile{TileRef::Family::Palette, k};
        m_picLed[k]->setAccessibleName(tileName(tile) + (m_carried == tile ? carried : QString()));
    }
    for (int t = 0; t < int(4); ++t) {
        const TileRef tile{TileRef::Family::Light, t};
        picLedA(t)->setAccessibleName(tileName(tile) + (m_carried == tile ? carried : QString()));
    }
    m_strip->nameSteps(m_program);
    m_sensors->nameSensors(m_program.sensors);

    m_picSendIcon->setAccessibleName(
        m_seatName.isEmpty() ? QStringLiteral("プログラム転送")
                             : QStringLiteral("プログラム転送（%1のライトへ）").arg(m_seatName));
    m_picReportIcon->setAccessibleName(QStringLiteral("テキスト表示とレポート"));
    m_picWarning->setAccessibleName(
        QStringLiteral("ライトがつながっていません。つながらないわけを調べる"));
    // The look of the device area, which otherwise only shows as pictures.
    const QString look = m_deviceLook == DeviceLook::Connected ? (
                             m_seatName.isEmpty()
                                 ? QStringLiteral("ライトとつながっています。")
                                 : QStringLiteral("%1のライトとつながっています。").arg(m_seatName))
                         : m_deviceLook == DeviceLook::Checking
                             ? QStringLiteral("ライトをさがしています。")
                             : kNoDeviceText;
    m_picSend->setAccessibleName(QStringLiteral("ライトとのつながり"));
    if (m_picSend->accessibleDescription() != look)
        announceToAssistiveTechnology(m_picSend, look);
}

} // namespace lumora
