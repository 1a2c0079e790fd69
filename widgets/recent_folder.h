#pragma once

#include <QString>

namespace lumora {

// The folder the pupil last opened or saved a file in, kept across runs, so that every file
// and print dialog starts where the pupil's work is; until there is one (or when it has gone
// since), the folder the school set for everyone (files/startFolder in the system's settings,
// see files/classroom_defaults.h), else the user's Documents folder (or home).
//
// A school folder that cannot be used is passed over for the usual one; the first time in this
// program that happens, `problemToTell` (when given) gets what to tell the pupil, in Japanese.
QString lastUsedFolder(QString *problemToTell = nullptr);
// Kept for the next dialogs; the school's folder itself is not written into the pupil's
// settings, so that the school can move it for everyone.
void rememberLastUsedFolder(const QString &folder);

// The title of the message about a school folder that cannot be used.
QString startFolderProblemTitle();

} // namespace lumora
