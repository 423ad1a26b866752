#include "app/BrowserLegLog.h"

#include <QWebEnginePage>

#include "http/ExchangeLog.h"

namespace {

QString noteOf(const QWebEngineUrlRequestInfo& info) {
    switch (info.navigationType()) {
        case QWebEngineUrlRequestInfo::NavigationTypeFormSubmitted:
            return QStringLiteral("提交表单");
        case QWebEngineUrlRequestInfo::NavigationTypeRedirect:
            return QStringLiteral("跟随重定向");
        case QWebEngineUrlRequestInfo::NavigationTypeReload:
            return QStringLiteral("重新载入");
        case QWebEngineUrlRequestInfo::NavigationTypeBackForward:
            return QStringLiteral("后退或前进");
        case QWebEngineUrlRequestInfo::NavigationTypeLink:
            return QStringLiteral("点击链接");
        default:
            return QStringLiteral("载入页面");
    }
}

}  // namespace

BrowserLegLog::BrowserLegLog(QObject* parent, ExchangeLog* log)
    : QWebEngineUrlRequestInterceptor(parent), m_log(log) {}

void BrowserLegLog::watch(QWebEnginePage* page, ExchangeLog* log) {
    page->setUrlRequestInterceptor(new BrowserLegLog(page, log));
}

void BrowserLegLog::interceptRequest(QWebEngineUrlRequestInfo& info) {
    // Only what the page navigates to; its pictures and scripts would bury the leg.
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame) return;
    const QUrl url = info.requestUrl();
    // The program's own content (fragments, pictures) is not the platform's.
    if (url.scheme() != u"http" && url.scheme() != u"https") return;
    const QString method = QString::fromLatin1(info.requestMethod());
    QString note = noteOf(info);
    // The engine gives a redirect the type of the navigation it ends: a posted
    // form's answer redirecting to a page comes as a submitted form with GET.
    const bool submitted =
        info.navigationType() == QWebEngineUrlRequestInfo::NavigationTypeFormSubmitted;
    if (submitted && m_postedForm && method == u"GET") note = QStringLiteral("跟随重定向");
    m_postedForm = submitted && method == u"POST";
    const ExchangeAction action(QStringLiteral("登录"));
    Exchange::noteBrowserRequest(m_log, method, url.toString(QUrl::FullyEncoded), note);
}
