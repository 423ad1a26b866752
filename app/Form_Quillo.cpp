#include "app/Form_Quillo.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineProfile>

#include "app/ApiTab.h"
#include "app/AuthTab.h"
#include "app/BrowserControl.h"
#include "app/BusyTransferMonitor.h"
#include "app/Controls.h"
#include "app/DockPlacement.h"
#include "app/ExternalBrowser.h"
#include "app/FileChooser.h"
#include "app/FirstStepLine.h"
#include "app/FocusWalk.h"
#include "app/LimitedPlainTextEdit.h"
#include "app/MessageSink.h"
#include "app/PageLogTabs.h"
#include "app/PublishTab.h"
#include "app/RequestLogDock.h"
#include "app/RequestLogPanel.h"
#include "app/RequestLogTools.h"
#include "app/ResultBox.h"
#include "app/TestHistoryPanel.h"
#include "app/TokenStatusLine.h"
#include "app/WheelPassOn.h"
#include "app/WindowKeys.h"
#include "client/TokenState.h"
#include "client/clsQuillo.h"
#include "http/ExchangeLog.h"
#include "settings/FileFunctions.h"
#include "settings/Module_ini.h"
#include "settings/SettingsNotices.h"

QString Form_Quillo::title() { return QStringLiteral("Quillo 开放平台测试台"); }

Form_Quillo::Form_Quillo() : Form_Quillo(Options{}) {}

Form_Quillo::Form_Quillo(const Options& options)
    : QMainWindow(nullptr),
      // No storage name: cookies and cache of the login pages stay in memory.
      m_profile(std::make_unique<QWebEngineProfile>()),
      m_settingsNotices(std::make_unique<SettingsNotices>()),
      m_log(std::make_unique<ExchangeLog>()),
      m_monitor(std::make_unique<BusyTransferMonitor>(this)),
      m_requests{m_log.get(), m_monitor.get()},
      m_quillo(std::make_unique<clsQuillo>(m_requests)) {
    setWindowTitle(title());
    MessageSink* messages = options.messages;
    if (!messages) {
        m_ownMessages = std::make_unique<MessageBoxSink>(this, title());
        messages = m_ownMessages.get();
    }
    FileChooser* files = options.files;
    if (!files) {
        m_ownFiles = std::make_unique<DialogFileChooser>(this);
        files = m_ownFiles.get();
    }
    ExternalBrowser* browser = options.browser;
    if (!browser) {
        m_ownBrowser = std::make_unique<ExternalBrowser>();
        browser = m_ownBrowser.get();
    }
    const QString folder =
        options.programFolder.isEmpty() ? Module_func::GetAppPath() : options.programFolder;
    m_messages = std::make_unique<WhileOpenMessages>(*messages);
    m_ctx.reset(new TabContext{*m_quillo, *m_messages, *files, *browser, *m_profile,
                               *m_settingsNotices, folder});

    createControls();
    createLogAndKeys();
    Form_Load();
    tokenLine->show(TokenState::fromClient(*m_quillo));
    firstStepLine->refresh();
    createFocusWalk();
    // The keyboard starts on the page's tabs, in whichever arrangement the
    // window takes (a hidden tab bar of the central area takes no focus,
    // which left the window with none).
    SSTab1->setFocus(Qt::OtherFocusReason);
}

Form_Quillo::~Form_Quillo() {
    // Its model follows the log, which goes first; the log may be a tab of the central area.
    delete logDock->Tab_Log;
    delete logDock;
    // The views' pages must go before the profile they use.
    delete SSTab1;
}

void Form_Quillo::closeEvent(QCloseEvent* event) {
    m_messages->windowClosed();
    m_monitor->abandon();
    dockPlacement->save();
    event->accept();
}

void Form_Quillo::createControls() {
    Form_Area = new QScrollArea(this);
    Form_Area->setObjectName(QStringLiteral("Form_Area"));
    Form_Area->setFrameShape(QFrame::NoFrame);
    Form_Area->setWidgetResizable(false);  // the page keeps its designed size
    Form_Area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The page scrolls to whatever control has the focus (FocusWalk); the area
    // itself, with no mark of its own, would be the window's first stop.
    Form_Area->setFocusPolicy(Qt::NoFocus);
    Form_Page = new QWidget;
    Form_Page->setObjectName(QStringLiteral("Form_Page"));
    // Frame captions sit on the frame's line, so that the designed offsets of
    // the controls inside (from 240 twips down) clear the caption. On the page
    // only, where the frames are: on the window it would put the dock, the
    // menus and the status bar under the slower style-sheet style as well.
    Form_Page->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 7px; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 8px; padding: 0px 2px; }"));
    Controls::place(Form_Page, {0, 0, 16200, 10710});
    Form_Area->setWidget(Form_Page);
    pageAndLog = new PageLogTabs(Form_Area, this);
    setCentralWidget(pageAndLog);
    // The designed size, and no position: the window manager places it.
    resize(Form_Page->size());

    SSTab1 = new QTabWidget(Form_Page);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    Controls::place(SSTab1, {120, 120, 15375, 10095});
    publishTab = new PublishTab(*m_ctx, SSTab1);
    authTab = new AuthTab(*m_ctx, SSTab1);
    apiTab = new ApiTab(*m_ctx, SSTab1);
    SSTab1->addTab(publishTab, QStringLiteral("发Quillo"));
    SSTab1->addTab(authTab, QStringLiteral("演示授权过程"));
    SSTab1->addTab(apiTab, QStringLiteral("演示API接口"));
    SSTab1->setCurrentIndex(2);
}

void Form_Quillo::createLogAndKeys() {
    logDock = new RequestLogDock(m_requests, apiTab->history(), this);
    // Beside setting.ini, whose keys are fixed: a file of the window's own.
    dockPlacement =
        new DockPlacement(this, logDock, pageAndLog, Form_Page->size(), logDock->logPanel->Grid_Log,
                          m_ctx->programFolder + QStringLiteral("/window-layout.ini"));
    logTools = new RequestLogTools(*logDock->logPanel, *m_log, m_ctx->files);
    logDock->logPanel->setSecrets([this](const QString& name) {
        if (name == u"access_token") return m_quillo->c_access_Token;
        if (name == u"client_secret") return m_quillo->c_App_Secret;
        if (name == u"code") return m_quillo->c_code;
        return QString();
    });
    tokenLine = new TokenStatusLine(statusBar());
    statusBar()->addWidget(tokenLine, 1);
    firstStepLine = new FirstStepLine(*m_quillo, *m_log, statusBar());
    statusBar()->addWidget(firstStepLine, 2);
    connect(authTab, &AuthTab::tokenAnswered, this, [this](const QString& answer) {
        tokenLine->show(TokenState::afterAnswer(tokenLine->state(), *m_quillo, answer,
                                                QDateTime::currentDateTime()));
    });
    connect(apiTab, &ApiTab::testCallRecorded, logDock->historyPanel, &TestHistoryPanel::refresh);
    connect(logDock->historyPanel, &TestHistoryPanel::restoreRequested, this,
            [this](const TestCallHistory::Entry& entry) {
                pageAndLog->showPage();
                SSTab1->setCurrentWidget(apiTab);
                apiTab->restoreTestCall(entry);
            });
    WindowKeys::install(*this, logDock);
}

void Form_Quillo::createFocusWalk() {
    FocusWalk::letTabLeaveTextBoxes(Form_Page);
    FocusWalk::keepFocusInView(Form_Area);
    auto* wheel = new WheelPassOn(Form_Area);
    // The tabs keep their controls to themselves: the views by their object names.
    const QList<BrowserControl*> views{
        publishTab->findChild<BrowserControl*>(QStringLiteral("Web")),
        authTab->findChild<BrowserControl*>(QStringLiteral("Web2")),
        apiTab->findChild<BrowserControl*>(QStringLiteral("Web3"))};
    for (BrowserControl* view : views) {
        // A view takes Tab before its first page too (the login view until 登录).
        view->setFocusPolicy(Qt::StrongFocus);
        wheel->watch(view);
    }
    FocusWalk::markFocusOf({views[0], views[1], views[2]});
    FocusWalk::followFocusInViews(Form_Area, {views[0], views[1], views[2]});
    // The control table's order, tab by tab.
    publishTab->orderFocus();
    authTab->orderFocus();
    apiTab->orderFocus();
}

void Form_Quillo::Form_Load() {
    Module_ini::SetSettingsPath(m_ctx->programFolder + QStringLiteral("/setting.ini"));
    // A write that made the settings file private tells the user, once the window is up.
    m_settingsNotices->setHandler([this](const QString& text) {
        QTimer::singleShot(
            0, this, [this, text] { m_ctx->messages.show(text, MessageSink::Icon::Warning); });
    });

    publishTab->showBlankPage();
    apiTab->showBlankPage();
    // Only now: setting the state makes the native window, and the views'
    // first navigation adds GL surfaces that make it anew, which drops a
    // maximized state given to the first one before the window manager sees it.
    setWindowState(windowState() | Qt::WindowMaximized);

    // Read in this order: on a first run it is the order of the new file's lines.
    const auto read = [this](const char* key) {
        return Module_ini::ReadIniValue(QStringLiteral("Quillo"), QString::fromLatin1(key),
                                        QString(), m_settingsNotices.get());
    };
    const QString baseUrl = read("baseUrl");
    const QString authorizeUrl = read("authorizeUrl");
    const QString tokenUrl = read("tokenUrl");
    const QString appKey = read("App_Key");
    const QString appSecret = read("App_Secret");
    const QString redirectUri = read("redirect_uri");
    const QString code = read("code");
    const QString accessToken = read("access_Token");
    const QString expires = read("expires");
    const QString remind = read("remind");
    const QString uid = read("uid");

    clsQuillo& q = *m_quillo;
    q.c_baseUrl = baseUrl;
    q.c_authorizeUrl = authorizeUrl;
    q.c_tokenUrl = tokenUrl;
    q.c_App_Key = appKey;
    q.c_App_Secret = appSecret;
    q.c_redirect_uri = redirectUri;
    q.c_code = code;
    q.c_access_Token = accessToken;
    q.c_expires_in = expires;
    q.c_remind_in = remind;
    q.c_uid = uid;

    authTab->showAppKey(q.c_App_Key, q.c_App_Secret);
}
