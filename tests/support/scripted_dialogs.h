#pragma once

#include "editor/user_dialogs.h"

#include <QString>
#include <QStringList>

namespace lumora::test {

// Answers the file commands' questions as the test says, and remembers what was asked.
class ScriptedDialogs : public UserDialogs
{
public:
    QString openPath;
    QString savePath;
    Answer answer = Answer::Cancel;
    int questions = 0;
    QStringList errors; // the texts shown
    QStringList errorTitles;

    QString chooseFileToOpen(QWidget *) override { return openPath; }
    QString chooseFileToSave(QWidget *) override { return savePath; }
    Answer askToSave(QWidget *) override
    {
        ++questions;
        return answer;
    }
    void showFileError(QWidget *, const DialogMessage &message) override
    {
        errors << message.text;
        errorTitles << message.title;
    }
};

} // namespace lumora::test
