#pragma once

#include <QString>
#include <QWebEngineView>
#include <optional>

class QWebEngineProfile;

// An embedded browser as the window uses it: navigate, read the top-level
// address, hear of every finished document, and replace the body's content.
class BrowserControl : public QWebEngineView {
    Q_OBJECT

public:
    // The profile is shared by the window's views and must outlive them.
    BrowserControl(QWebEngineProfile* profile, QWidget* parent);

    // A local file path is shown as a file; any other address goes as given.
    // Returns at once; documentComplete follows when the page has loaded.
    void navigate(const QString& address);

    // The address of the top-level document now shown, after redirects; the
    // empty text before the first navigation.
    QString currentAddress() const;

    // The fragment becomes the body's inner HTML. It is handed to the page as
    // a string value, never spliced into script text, so nothing in it can
    // run as script of ours. Works with the page's JavaScript off. While a
    // navigation is under way the last fragment waits for its document.
    void replaceBodyHtml(const QString& fragment);

    void setJavaScriptEnabled(bool enabled);

    // The script replaceBodyHtml runs (in an isolated world of the page).
    static QString bodyScript(const QString& fragment);

signals:
    // Once for every document that has finished loading: the top-level one
    // (also when its load failed) and each frame that loads a document.
    void documentComplete();

private:
    class Page;

    void applyBody(const QString& fragment);
    void onLoadFinished();

    QString m_frameMarker;
    bool m_loading = false;
    std::optional<QString> m_pendingBody;
};
