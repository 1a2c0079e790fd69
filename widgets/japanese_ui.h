#pragma once

namespace lumora {

// Makes everything Qt draws for the editor speak Japanese whatever the system's language is:
// the Japanese locale and Qt's own translations (file and print dialogs, message box buttons).
// The user interface is Japanese only, so an English system must not give a pupil English
// dialogs. Call once the application object exists; false when Qt's translations are not
// installed (the dialogs then stay in Qt's English).
bool installJapaneseUserInterface();

} // namespace lumora
