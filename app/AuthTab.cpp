#include "app/AuthTab.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/BrowserControl.h"
#include "app/BrowserLegLog.h"
#include "app/Controls.h"
#include "app/FocusWalk.h"
#include "app/MessageSink.h"
#include "app/RequestGuard.h"
#include "client/CodeCapture.h"
#include "client/clsQuillo.h"
#include "http/ExchangeLog.h"

using Controls::makeControl;

AuthTab::AuthTab(TabContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    // The handlers are connected to the controls made here, so this call has to come first.
    createControls();
    connectHandlers();
}

// ---- Controls -------------------------------------------------------------

void AuthTab::createControls() {
    Frame8 = makeControl<QGroupBox>(this, "Frame8", {120, 420, 5400, 1980},
                                    QStringLiteral("初始APPKEY"));
    Label4 = makeControl<QLabel>(Frame8, "Label4", {240, 435, 1080, 300}, QStringLiteral("APPKEY"));
    Txt_AppKey = makeControl<QLineEdit>(Frame8, "Txt_AppKey", {1320, 420, 3840, 330});
    Label5 =
        makeControl<QLabel>(Frame8, "Label5", {240, 915, 1080, 300}, QStringLiteral("AppSecret"));
    Txt_AppSecret = makeControl<QLineEdit>(Frame8, "Txt_AppSecret", {1320, 900, 3840, 330});
    Txt_AppSecret->setEchoMode(QLineEdit::Password);
    Cmd_SaveAppkey = makeControl<QPushButton>(Frame8, "Cmd_SaveAppkey", {3960, 1410, 1200, 420},
                                              QStringLiteral("保存"));

    Text_Log = makeControl<ResultBox>(this, "Text_Log", {5640, 525, 9615, 1875}, m_ctx.files,
                                      m_ctx.messages);
    Text_Log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text_Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Frame9 =
        makeControl<QGroupBox>(this, "Frame9", {120, 2520, 15135, 6360}, QStringLiteral("登录"));
    Text_Location = makeControl<QLineEdit>(Frame9, "Text_Location", {120, 300, 14895, 330});
    Web2 = makeControl<BrowserControl>(Frame9, "Web2", {120, 720, 14895, 5520}, &m_ctx.profile);
    BrowserLegLog::watch(
        Web2->page(), m_ctx.quillo.requests().log);  // the login's pages as rows of the request log

    // Screen readers hear each input by the label beside it, not by the frame around it.
    Txt_AppKey->setAccessibleName(Label4->text());
    Txt_AppSecret->setAccessibleName(Label5->text());
    Text_Log->setAccessibleName(QStringLiteral("授权结果"));
    Text_Location->setAccessibleName(QStringLiteral("登录页地址"));
    Web2->setAccessibleName(QStringLiteral("登录页"));

    Cmd_Login =
        makeControl<QPushButton>(this, "Cmd_Login", {120, 9000, 1200, 420}, QStringLiteral("登录"));
    Cmd_GetAccess_token = makeControl<QPushButton>(this, "Cmd_GetAccess_token",
                                                   {1440, 9000, 1200, 420}, QStringLiteral("授权"));
    Cmd_RefreshToken = makeControl<QPushButton>(this, "Cmd_RefreshToken", {2760, 9000, 1200, 420},
                                                QStringLiteral("刷新授权"));
}

// ---- Handlers -------------------------------------------------------------

void AuthTab::connectHandlers() {
    connect(Cmd_SaveAppkey, &QPushButton::clicked, this, &AuthTab::Cmd_SaveAppkey_Click);
    connect(Cmd_Login, &QPushButton::clicked, this, &AuthTab::Cmd_Login_Click);
    // The signal comes for frames and failed loads as well, so the handler may run several times
    // for one page and has to bear repetition.
    connect(Web2, &BrowserControl::documentComplete, this, &AuthTab::Web2_DocumentComplete);
    connect(Cmd_GetAccess_token, &QPushButton::clicked, this, &AuthTab::Cmd_GetAccess_token_Click);
    connect(Cmd_RefreshToken, &QPushButton::clicked, this, &AuthTab::Cmd_RefreshToken_Click);
}

void AuthTab::orderFocus() {
    FocusWalk::order({Txt_AppKey, Txt_AppSecret, Cmd_SaveAppkey, Text_Log, Text_Location, Web2,
                      Cmd_Login, Cmd_GetAccess_token, Cmd_RefreshToken});
}

void AuthTab::showAppKey(const QString& appKey, const QString& appSecret) {
    Txt_AppKey->setText(appKey);
    Txt_AppSecret->setText(appSecret);
}

void AuthTab::Cmd_SaveAppkey_Click() {
    // Taken exactly as typed, without trimming or checking; an empty box sets an empty key.
    m_ctx.quillo.c_App_Key = Txt_AppKey->text();
    m_ctx.quillo.c_App_Secret = Txt_AppSecret->text();
    m_ctx.messages.show(QStringLiteral("保存成功！"));
}

// Returns before the page has loaded; the flow goes on in Web2_DocumentComplete(). The address is
// asked of the client on each click rather than stored.
void AuthTab::Cmd_Login_Click() { Web2->navigate(m_ctx.quillo.authorizePageUrl()); }

// Frames raise this too; the address read is always the top-level one. The
// box is the login browser's address bar, so it shows the code by design.
void AuthTab::Web2_DocumentComplete() {
    Text_Location->setText(Web2->currentAddress());
    const QString address = Text_Location->text();
    clsQuillo& quillo = m_ctx.quillo;
    const QString before = quillo.c_code;
    RequestGuard::run(m_ctx.messages,
                      [&] { quillo.c_code = CodeCapture::codeAfterPage(address, quillo.c_code); });
    // The request log shows where a code came from (or where a stale one was dropped).
    if (quillo.c_code != before) {
        const ExchangeAction action(QStringLiteral("登录"));
        Exchange::noteCodeCapture(quillo.requests().log, address,
                                  quillo.c_code.isEmpty() ? QStringLiteral("授权码已清除")
                                                          : QStringLiteral("已取得授权码"));
    }
}

void AuthTab::Cmd_GetAccess_token_Click() {
    // The two token buttons differ only in the client method they name and in their texts, so a
    // change to the common steps belongs in requestToken().
    requestToken(&clsQuillo::Get_oauth_token, QStringLiteral("授权"), QStringLiteral("授权成功！"));
}

void AuthTab::Cmd_RefreshToken_Click() {
    requestToken(&clsQuillo::Get_refresh_token, QStringLiteral("刷新授权"),
                 QStringLiteral("刷新授权成功！"));
}

void AuthTab::requestToken(QString (clsQuillo::*request)(), const QString& action,
                           const QString& success) {
    clsQuillo& quillo = m_ctx.quillo;
    // Without an answer, or with one that brought no token, the fields still
    // hold an earlier token: that is no success.
    QString answer;
    const bool answered = RequestGuard::run(m_ctx.messages, [&] {
        const ExchangeAction scope(action);
        answer = (quillo.*request)();
        Text_Log->setPlainText(answer);
    });
    if (answered) emit tokenAnswered(answer);
    if (answered && quillo.lastTokenAnswerHadToken())
        m_ctx.messages.show(success, MessageSink::Icon::Information);
}
