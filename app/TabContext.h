#pragma once

#include <QString>

class clsQuillo;
class ExternalBrowser;
class FileChooser;
class MessageSink;
class QWebEngineProfile;
class SettingsNotices;

// What every tab's handlers share, owned by the window. Handlers use these
// and nothing global: tests hand in their own seams and program folder.
struct TabContext {
    clsQuillo& quillo;                 // the one platform client of the window
    MessageSink& messages;             // every message box
    FileChooser& files;                // the file-open dialog
    ExternalBrowser& browser;          // the desktop's browser (help button)
    QWebEngineProfile& profile;        // off the record, shared by the three views
    SettingsNotices& settingsNotices;  // what a settings write tells the user
    QString programFolder;             // where setting.ini and quilloapi.txt live
};
