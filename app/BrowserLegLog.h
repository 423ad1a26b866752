#pragma once

#include <QWebEngineUrlRequestInterceptor>

class QWebEnginePage;

// Logs the top-level requests of one browser page (the login browser's):
// each page it loads, form it posts and redirect it follows becomes a row
// of the request log under the action "登录", so the authorization's browser
// leg stands in the log beside the token request that follows it.
class BrowserLegLog : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    // Watches page for as long as it lives.
    static void watch(QWebEnginePage* page);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    explicit BrowserLegLog(QObject* parent);

    bool m_postedForm = false;  // the last request was a form's POST
};
