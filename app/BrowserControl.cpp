#include "app/BrowserControl.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <functional>

#include "app/BrowserControlContent.h"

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
    Page(QWebEngineProfile* profile, BrowserControl* view, QString marker)
        : QWebEnginePage(profile, view), m_view(view), m_marker(std::move(marker)) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override {
        if (message == m_marker && sourceID == QLatin1String("userscript:") + kFrameScriptName) {
            emit m_view->documentComplete();
            return;
        }
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
    }

    bool acceptNavigationRequest(const QUrl&, NavigationType type, bool isMainFrame) override {
        return m_view->allowsNavigation(type, isMainFrame);
    }

private:
    BrowserControl* m_view;
    QString m_marker;
};

BrowserControl::BrowserControl(QWebEngineProfile* profile, QWidget* parent)
    : QWebEngineView(parent),
      m_frameMarker(QStringLiteral("quillo-frame-complete:") +
                    QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    auto* page = new Page(profile, this, m_frameMarker);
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

    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) { emit documentComplete(); });
}

BrowserControl::~BrowserControl() { BrowserControlContent::of(page()->profile())->forget(this); }

void BrowserControl::navigate(const QString& address) {
    load(isLocalPath(address) ? QUrl::fromLocalFile(QFileInfo(address).absoluteFilePath())
                              : QUrl(address));
}

QString BrowserControl::currentAddress() const {
    return page()->url().toString(QUrl::FullyEncoded);
}

void BrowserControl::replaceBodyHtml(const QString& fragment) {
    load(BrowserControlContent::of(page()->profile())->publishFragment(this, fragment));
}

void BrowserControl::showPicture(const QString& path) {
    load(BrowserControlContent::of(page()->profile())->publishPicture(this, path));
}

void BrowserControl::setJavaScriptEnabled(bool enabled) {
    page()->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, enabled);
}

void BrowserControl::setOnlyProgramNavigations(bool on) { m_onlyProgramNavigations = on; }

void BrowserControl::load(const QUrl& url) {
    ++m_programLoadsPending;
    // Stops whatever the page is loading, however long it has waited.
    page()->load(url);
}

bool BrowserControl::allowsNavigation(QWebEnginePage::NavigationType type, bool isMainFrame) {
    if (!m_onlyProgramNavigations) return true;
    // Only the program's own load() is "typed"; a page's refresh, link, form,
    // redirect or frame never is. Each load lets one navigation through.
    if (isMainFrame && type == QWebEnginePage::NavigationTypeTyped && m_programLoadsPending > 0) {
        --m_programLoadsPending;
        return true;
    }
    return false;
}
