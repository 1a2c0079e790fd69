#pragma once

// What a school's IT sets once for every pupil, in the system-wide settings file: the first
// Lumora/Lumora.conf in the folders of XDG_CONFIG_DIRS (/etc/xdg when unset), as on locked-down
// PCs whose profiles are wiped at logoff:
//
//   [files]    startFolder=/srv/klasse/%USER%   where the open and save dialogs start
//   [report]   year=5  class=2                  the report's year and class
//   [printing] printer=Room3                    the printer the worksheet goes to
//   [classroom] seatsFile=seats.conf            the room's seat names (see device/seats.h)
//
// A pupil's own settings (XDG_CONFIG_HOME/Lumora/Lumora.conf) go before these wherever the
// pupil changed something; a value the pupil left as the school set it is not copied into the
// pupil's file, so a change made by IT reaches everyone.

#include <QString>
#include <QStringList>

#include <optional>

namespace lumora {

// The system's settings folders, most important first: the absolute folders of
// XDG_CONFIG_DIRS (XDG says to ignore relative ones), /etc/xdg when there are none.
QStringList systemConfigFolders();

// The settings files of the system, most important first: <dir>/Lumora/Lumora.conf for each
// absolute folder of XDG_CONFIG_DIRS (or /etc/xdg), those that exist.
QStringList systemSettingsFiles();

// `key` ("report/year") as the system's files set it, the first that does; nothing when none.
std::optional<QString> systemSetting(const QString &key);

// `pattern` with %USER% (and Windows' %USERNAME%) replaced by the login name and %HOME% by the
// home folder; other text, and a placeholder we do not know, is left as it stands.
QString expandFolderPlaceholders(const QString &pattern,
                                 const QString &loginName,
                                 const QString &homeFolder);
// The login name of the user this program runs as.
QString loginName();

// The start folder IT set, placeholders expanded; empty when none is set.
QString schoolStartFolder();

// Why `folder` cannot be where a pupil's files go (it is not there, is no folder, or cannot be
// written), in Japanese, for the pupil and a teacher; empty when it can.
QString folderProblem(const QString &folder);

// Keys of the settings above, shared by the pupil's file and the system's.
inline constexpr char kSettingStartFolder[] = "files/startFolder";
inline constexpr char kSettingReportYear[] = "report/year";
inline constexpr char kSettingReportClass[] = "report/class";
inline constexpr char kSettingPrinter[] = "printing/printer";

} // namespace lumora
