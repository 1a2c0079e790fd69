// lumora-screenshots: draws the editor's windows with a pupil's program in them and saves them
// as the PNG pictures the package ships, so that the pictures always show the editor as built.
//
// Everything is drawn on Qt's offscreen platform: no X server, no window manager, no clock and
// no user settings take part, so the same build makes the same pictures.

#include "editor/main_window.h"
#include "model/light_program.h"
#include "sim/light_window.h"
#include "sim/virtual_light.h"
#include "widgets/fonts.h"
#include "widgets/japanese_ui.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace {

// A pupil's program as one is seen in a lesson: a counted block of colours, a long last step,
// and the light sensor switching the LED on in the dark.
lumora::LightProgram lessonProgram()
{
    using lumora::LedColour;
    using lumora::LightTile;
    constexpr LedColour colours[] = {LedColour::Red,
                                     LedColour::Yellow,
                                     LedColour::Green,
                                     LedColour::LightBlue,
                                     LedColour::Blue,
                                     LedColour::Purple,
                                     LedColour::White};
    // Indices into the time list: 1.0 s for each colour of the block, then "固定".
    constexpr int kOneSecond = 2;
    lumora::LightProgram program;
    int step = 0;
    for (const LedColour colour : colours) {
        (void) program.setColour(step, colour);
        (void) program.setTime(step, kOneSecond);
        ++step;
    }
    (void) program.setTime(step - 1, lumora::kFixedTimeIndex);
    (void) program.placeRepeatStart(0);
    (void) program.placeRepeatEnd(5);
    (void) program.setRepeatEnd(5, lumora::RepeatMark::end(3));
    (void) program.setLightTile(0, LightTile::B);
    (void) program.setLightTile(1, LightTile::C);
    program.setSoundShown(true);
    (void) program.setSoundOn(true);
    program.changed = false;
    return program;
}

bool save(QWidget &window, const QDir &folder, const QString &name)
{
    window.show();
    QApplication::processEvents();
    const QString path = folder.filePath(name);
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull() || !image.save(path, "PNG")) {
        std::fprintf(stderr, "lumora-screenshots: could not save %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fputs("usage: lumora-screenshots FOLDER\n", stderr);
        return 2;
    }
    // The build's own settings and recovery copies stay out of the pictures, and the pictures
    // out of the user's folders.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fputs("lumora-screenshots: no temporary folder\n", stderr);
        return 1;
    }
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QDir(home.path()).filePath(QString::fromLatin1(variable)).toUtf8());
    // Qt wants a runtime folder only its user can enter, as a temporary folder is.
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumora"));
    lumora::registerFontSubstitutions();
    lumora::installJapaneseUserInterface();

    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "lumora-screenshots: could not make %s\n", argv[1]);
        return 1;
    }

    lumora::frmMain editor;
    editor.program() = lessonProgram();
    editor.refreshFromModel();
    editor.showDeviceLook(lumora::frmMain::DeviceLook::Connected);
    if (!save(editor, folder, QStringLiteral("main-window.png")))
        return 1;

    // The virtual light a teacher without the light at hand starts the editor with; it is
    // drawn unplugged, so that no device name of this machine ends up in the picture.
    lumora::sim::VirtualLight light;
    lumora::sim::frmLight lightWindow(&light);
    if (!save(lightWindow, folder, QStringLiteral("virtual-light.png")))
        return 1;
    return 0;
}
