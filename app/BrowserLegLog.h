#pragma once

#include <QWebEngineUrlRequestInterceptor>

class ExchangeLog;
class QWebEnginePage;

// Logs the top-level requests of one browser page (the login browser's):
// each page it loads, form it posts and redirect it follows becomes a row
// of the request log under the action "登录", so the authorization's browser
// leg stands in the log beside the token request that follows it.
class BrowserLegLog : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    // Watches page for as long as it lives, writing to log (not owned; nullptr logs nothing).
    static void watch(QWebEnginePage* page, ExchangeLog* log);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    BrowserLegLog(QObject* parent, ExchangeLog* log);

    ExchangeLog* m_log;
    bool m_postedForm = false;  // the last request was a form's POST
};
