#pragma once

#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineProfile;

// An embedded browser as the window uses it: navigate, read the top-level
// address, hear of every finished document, replace the body's content, and
// show a picture file.
class BrowserControl : public QWebEngineView {
    Q_OBJECT

public:
    // The profile is shared by the window's views and must outlive them.
    BrowserControl(QWebEngineProfile* profile, QWidget* parent);
    ~BrowserControl() override;

    // A local file path is shown as a file; any other address goes as given.
    // Returns at once; documentComplete follows when the page has loaded.
    void navigate(const QString& address);

    // The address of the top-level document now shown, after redirects; the
    // empty text before the first navigation.
    QString currentAddress() const;

    // The fragment becomes the body of a new document of the program's own,
    // which the view loads in place of whatever it shows or is loading (a page
    // that never answers included), and paints as it parses, so the top of a
    // long table shows at once (see BrowserControlContent::publishFragment). The fragment is
    // markup, never script: no script in it runs, whatever the view's settings, and its forms and
    // frames are refused; its pictures and style sheets load.
    void replaceBodyHtml(const QString& fragment);

    // Shows the file as a picture in a document of the program's own: no
    // script runs and nothing is read but that one file, whatever it holds (a
    // file that is not a picture shows as a broken one).
    void showPicture(const QString& path);

    void setJavaScriptEnabled(bool enabled);

    // On: the view goes only where the program sends it. Every navigation it
    // did not start (a refresh, a clicked link, a form, back or forward, a
    // frame's document) is refused before anything is requested.
    void setOnlyProgramNavigations(bool on);

signals:
    // Once for every document that has finished loading: the top-level one
    // (also when its load failed) and each frame that loads a document.
    void documentComplete();

private:
    class Page;

    void load(const QUrl& url);
    bool allowsNavigation(QWebEnginePage::NavigationType type, bool isMainFrame);

    QString m_frameMarker;
    bool m_onlyProgramNavigations = false;
    // Loads started by load() that have not yet asked to go.
    int m_programLoadsPending = 0;
};
