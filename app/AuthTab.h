#pragma once

#include <QWidget>

#include "app/ResultBox.h"
#include "app/TabContext.h"

class BrowserControl;
class clsQuillo;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Tab 1, "演示授权过程": the credentials box, the login browser, the token
// buttons and their log. Handlers go in the "Handlers" section of
// AuthTab.cpp and are connected in connectHandlers(). Controls and handlers
// are the tab's own: from outside, controls are found by their object names.
class AuthTab : public QWidget {
    Q_OBJECT

public:
    AuthTab(TabContext& ctx, QWidget* parent);

    // Form_Load: the key and secret read from the settings file into their boxes.
    void showAppKey(const QString& appKey, const QString& appSecret);
    // Tab's way through the tab in the control table's order.
    void orderFocus();

signals:
    // A token request got an answer (the token fields now hold what it said).
    void tokenAnswered(const QString& answer);

private:
    QGroupBox* Frame8;
    QLabel* Label4;
    QLineEdit* Txt_AppKey;
    QLabel* Label5;
    QLineEdit* Txt_AppSecret;
    QPushButton* Cmd_SaveAppkey;

    ResultBox* Text_Log;

    QGroupBox* Frame9;
    QLineEdit* Text_Location;
    BrowserControl* Web2;

    QPushButton* Cmd_Login;
    QPushButton* Cmd_GetAccess_token;
    QPushButton* Cmd_RefreshToken;

    // The key and secret typed here go into the client only, never into the file.
    void Cmd_SaveAppkey_Click();

    // The authorization flow, one handler per step.
    void Cmd_Login_Click();
    void Web2_DocumentComplete();
    void Cmd_GetAccess_token_Click();
    void Cmd_RefreshToken_Click();

    void createControls();
    void connectHandlers();
    // A token request: the answer into the log, success shown only when a token came back.
    void requestToken(QString (clsQuillo::*request)(), const QString& action,
                      const QString& success);

    TabContext& m_ctx;
};
