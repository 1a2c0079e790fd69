#pragma once

// The pictures of the windows: SVG files compiled into the resource ":/lumora", rendered to
// pixmaps at the size a window shows them.

#include <QPixmap>
#include <QSize>
#include <QString>

#include <array>

namespace lumora {

// One picture: its resource name (":/lumora/<name>.svg") and its size in pixels at 96 dpi.
struct ArtworkEntry
{
    const char *name;
    int width;
    int height;
};

// Every picture the windows show, with the size it is drawn for. assets/README.md says where
// each one appears.
inline constexpr auto kArtworkTable = std::to_array<ArtworkEntry>({
    // main window: palette
    {"tile_white", 46, 46},
    {"tile_red", 46, 46},
    {"tile_yellow", 46, 46},
    {"tile_green", 46, 46},
    {"tile_light_blue", 46, 46},
    {"tile_blue", 46, 46},
    {"tile_purple", 46, 46},
    {"tile_off", 46, 46},
    {"tile_repeat_start", 46, 46},
    {"tile_repeat_end", 46, 46},
    // main window: step strip
    {"step_white", 46, 46},
    {"step_red", 46, 46},
    {"step_yellow", 46, 46},
    {"step_green", 46, 46},
    {"step_light_blue", 46, 46},
    {"step_blue", 46, 46},
    {"step_purple", 46, 46},
    {"step_off", 46, 46},
    {"step_blank", 46, 46},
    {"marker_start", 20, 20},
    {"marker_end", 20, 20},
    {"led_decoration", 26, 36},
    // main window: sensor controls
    {"light_bright", 46, 46},
    {"light_dark", 46, 46},
    {"light_on", 46, 46},
    {"light_off", 46, 46},
    {"cell_detection_empty", 46, 46},
    {"cell_reaction_empty", 46, 46},
    {"switch_on_raised", 60, 17},
    {"switch_on_pressed", 60, 17},
    {"switch_off_raised", 60, 17},
    {"switch_off_pressed", 60, 17},
    {"indicator_selected", 13, 13},
    {"indicator_unselected", 13, 13},
    {"slider_rail_vertical", 36, 79},
    {"slider_rail_horizontal", 113, 36},
    {"slider_thumb", 32, 32},
    // main window: device and report areas, logo
    {"device_area_background", 309, 73},
    {"transfer_button", 100, 44},
    {"warning", 30, 25},
    {"report_button", 100, 44},
    {"logo", 86, 103},
    {"app_icon", 64, 64},
    // small windows
    {"transfer_window_background", 298, 215},
    {"info_symbol", 35, 33},
    {"about_artwork", 393, 241},
    {"print_button", 58, 29},
});

// Colour tiles and step pictures in palette order: white, red, yellow, green, light blue, blue,
// purple, and the unlit LED of "消灯".
inline constexpr std::array<const char *, 8> kColourTileArtwork{"tile_white",
                                                                "tile_red",
                                                                "tile_yellow",
                                                                "tile_green",
                                                                "tile_light_blue",
                                                                "tile_blue",
                                                                "tile_purple",
                                                                "tile_off"};
inline constexpr std::array<const char *, 8> kStepArtwork{"step_white",
                                                          "step_red",
                                                          "step_yellow",
                                                          "step_green",
                                                          "step_light_blue",
                                                          "step_blue",
                                                          "step_purple",
                                                          "step_off"};

// ":/lumora/<name>.svg"
QString artworkPath(const QString &name);

// The picture's own size (its SVG width and height); an invalid size when there is no such
// picture.
QSize artworkSize(const QString &name);

// The picture rendered to exactly `size` device-independent pixels (stretched if the aspect
// differs), sharp at the application's device pixel ratio. Cached; a null pixmap when there is
// no such picture or the size is empty.
QPixmap artworkPixmap(const QString &name, const QSize &size);
QPixmap artworkPixmap(const QString &name, const QSize &size, qreal devicePixelRatio);

// The picture at its own size.
QPixmap artworkPixmap(const QString &name);

// Whether picture `name` at `size` and `devicePixelRatio` was drawn at build time (and so is
// not drawn from its SVG file when asked for).
bool artworkPrerendered(const QString &name, const QSize &size, qreal devicePixelRatio);

} // namespace lumora
