#pragma once

class QFileDialog;

namespace lumora {

// Makes everything Qt draws for the editor speak Japanese whatever the system's language is:
// the Japanese locale, Qt's own translations (file and print dialogs, message box buttons) and
// one face for all of them under every locale (applicationFont()). The user interface is
// Japanese only, so an English system must not give a pupil English dialogs. Call once the application object exists; false when Qt's translations are not
// installed (the dialogs then stay in Qt's English).
bool installJapaneseUserInterface();

// Widens the columns of Qt's file dialog to what they show in Japanese: its default widths
// suit "7 bytes" and "Dec 13", not "7 バイト", "平文テキストドキュメント" or a date in full.
void fitFileDialogColumns(QFileDialog &dialog);

} // namespace lumora
