#pragma once

#include <QString>

namespace lumora {

// The folder the pupil last opened or saved a file in, kept across runs, so that every file
// and print dialog starts where the pupil's work is; the user's Documents folder (or home)
// until there is one, or when it has gone since.
QString lastUsedFolder();
void rememberLastUsedFolder(const QString &folder);

} // namespace lumora
