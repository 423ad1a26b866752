#include "app/BrowserControl.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <functional>

namespace {

const QString kFrameScriptName = QStringLiteral("quillo-frame-complete");

bool isLocalPath(const QString& address) {
    if (address.startsWith(QLatin1Char('/'))) return true;
    const QUrl url(address);
    // "C:/..." parses with a one-letter scheme: a drive, not a scheme.
    return url.scheme().size() < 2;
}

}  // namespace

// Sub-frames have no load signal of their own in this engine: a script in an
// isolated world reports each frame's load event through the console.
class BrowserControl::Page : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, QObject* parent, QString marker,
         std::function<void()> onFrameLoaded)
        : QWebEnginePage(profile, parent),
          m_marker(std::move(marker)),
          m_onFrameLoaded(std::move(onFrameLoaded)) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override {
        if (message == m_marker && sourceID == QLatin1String("userscript:") + kFrameScriptName) {
            m_onFrameLoaded();
            return;
        }
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
    }

private:
    QString m_marker;
    std::function<void()> m_onFrameLoaded;
};

BrowserControl::BrowserControl(QWebEngineProfile* profile, QWidget* parent)
    : QWebEngineView(parent),
      m_frameMarker(QStringLiteral("quillo-frame-complete:") +
                    QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    auto* page = new Page(profile, this, m_frameMarker, [this] { emit documentComplete(); });
    setPage(page);

    QWebEngineScript frameScript;
    frameScript.setName(kFrameScriptName);
    frameScript.setWorldId(QWebEngineScript::ApplicationWorld);
    frameScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    frameScript.setRunsOnSubFrames(true);
    frameScript.setSourceCode(
        QStringLiteral("if (window !== window.top) window.addEventListener('load', function () "
                       "{ console.log(%1); });")
            .arg(QString::fromUtf8(
                     QJsonDocument(QJsonArray{m_frameMarker}).toJson(QJsonDocument::Compact)) +
                 QStringLiteral("[0]")));  // the marker is ours: letters, digits and hyphens
    page->scripts().insert(frameScript);

    connect(page, &QWebEnginePage::loadStarted, this, [this] { m_loading = true; });
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) { onLoadFinished(); });
}

void BrowserControl::navigate(const QString& address) {
    const QUrl url = isLocalPath(address)
                         ? QUrl::fromLocalFile(QFileInfo(address).absoluteFilePath())
                         : QUrl(address);
    m_loading = true;
    page()->load(url);
}

QString BrowserControl::currentAddress() const {
    return page()->url().toString(QUrl::FullyEncoded);
}

void BrowserControl::replaceBodyHtml(const QString& fragment) {
    if (m_loading) {
        m_pendingBody = fragment;
        return;
    }
    applyBody(fragment);
}

void BrowserControl::setJavaScriptEnabled(bool enabled) {
    page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

QString BrowserControl::bodyScript(const QString& fragment) {
    // A JSON array of one string is a valid script expression; its element is
    // the fragment as a string value whatever characters it holds.
    QString literal =
        QString::fromUtf8(QJsonDocument(QJsonArray{fragment}).toJson(QJsonDocument::Compact));
    // Line and paragraph separators are legal in JSON strings but ended
    // script string literals in older engines.
    literal.replace(QChar(0x2028), QLatin1String("\\u2028"));
    literal.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return QStringLiteral(
               "(function (html) {"
               " var body = document.body;"
               " if (!body) { body = document.createElement('body');"
               " document.documentElement.appendChild(body); }"
               " body.innerHTML = html; })(") +
           literal + QStringLiteral("[0]);");
}

void BrowserControl::applyBody(const QString& fragment) {
    page()->runJavaScript(bodyScript(fragment), QWebEngineScript::ApplicationWorld);
}

void BrowserControl::onLoadFinished() {
    m_loading = false;
    if (m_pendingBody) {
        const QString fragment = *m_pendingBody;
        m_pendingBody.reset();
        applyBody(fragment);
    }
    emit documentComplete();
}
