#pragma once

#include <QMainWindow>
#include <QString>
#include <memory>

#include "app/TabContext.h"
#include "http/RequestContext.h"

class ApiTab;
class AuthTab;
class BusyTransferMonitor;
class DockPlacement;
class ExchangeLog;
class ExternalBrowser;
class FileChooser;
class FirstStepLine;
class MessageSink;
class PageLogTabs;
class WhileOpenMessages;
class PublishTab;
class QScrollArea;
class QTabWidget;
class QWebEngineProfile;
class RequestLogDock;
class RequestLogTools;
class SettingsNotices;
class TokenStatusLine;
class clsQuillo;

// The program's one window: three tabs, one class each, around the one
// platform client. Start-up runs in the constructor, before the first show.
// The controls sit at their designed places on a page of the designed size;
// the page scrolls when the screen is smaller than the window.
class Form_Quillo : public QMainWindow {
    Q_OBJECT

public:
    struct Options {
        QString programFolder;               // empty: the executable's folder
        MessageSink* messages = nullptr;     // not owned; empty: modal message boxes
        FileChooser* files = nullptr;        // not owned; empty: the file dialog
        ExternalBrowser* browser = nullptr;  // not owned; empty: the desktop's browser
    };

    static QString title();

    Form_Quillo();
    explicit Form_Quillo(const Options& options);
    ~Form_Quillo() override;

    clsQuillo& quillo() { return *m_quillo; }
    const TabContext& context() const { return *m_ctx; }

    QScrollArea* Form_Area;   // the page's view, in the central widget
    QWidget* Form_Page;       // the designed-size page inside it
    PageLogTabs* pageAndLog;  // the central widget: the page, and the log where they take turns
    QTabWidget* SSTab1;
    PublishTab* publishTab;
    AuthTab* authTab;
    ApiTab* apiTab;
    RequestLogDock* logDock;       // the request log and the test-call history
    DockPlacement* dockPlacement;  // where the log sits, from the screen or the user's choice
    RequestLogTools* logTools;     // compare, import curl, export HAR
    TokenStatusLine* tokenLine;    // in the status bar
    FirstStepLine* firstStepLine;  // in the status bar: the next step on a local platform

    ExchangeLog& exchangeLog() { return *m_log; }
    const RequestContext& requests() const { return m_requests; }

protected:
    // Never refused: a request under way is cancelled, its outcome unsaid.
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createLogAndKeys();
    void createFocusWalk();
    void Form_Load();

    // Declared before the controls' pointers: these outlive every tab.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<MessageSink> m_ownMessages;
    std::unique_ptr<WhileOpenMessages> m_messages;
    std::unique_ptr<FileChooser> m_ownFiles;
    std::unique_ptr<ExternalBrowser> m_ownBrowser;
    std::unique_ptr<SettingsNotices> m_settingsNotices;
    std::unique_ptr<ExchangeLog> m_log;  // every exchange of this window, in memory only
    std::unique_ptr<BusyTransferMonitor> m_monitor;
    RequestContext m_requests;  // handed down to the client and on to every request
    std::unique_ptr<clsQuillo> m_quillo;
    std::unique_ptr<TabContext> m_ctx;
};
