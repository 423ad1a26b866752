#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

// What the program itself puts into a view, served from memory (or from the
// one file chosen) under a scheme of its own, so that the view loads it as it
// loads any page: it parses and paints as the bytes come, and a new document
// replaces whatever the view was doing. Each address is a fresh random one;
// a view keeps at most one document (and its picture) here at a time.
class BrowserControlContent : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    static constexpr const char* Scheme = "quillo-view";

    // Registers the scheme with the engine; must come before the engine starts
    // (done at application start).
    static void registerScheme();

    // The profile's one instance, made and installed on first use and owned by
    // the profile.
    static BrowserControlContent* of(QWebEngineProfile* profile);

    // A new address serving the fragment as the body of a document of its own:
    // UTF-8, no script, forms and frames refused by its policy; pictures and
    // style sheets from anywhere. A long fragment (64 KiB and more) is followed
    // in the body by one style element of ours that only reverts a rule of
    // ours, and goes out as its first screenful, then the rest a moment
    // later, so that the view paints early. Replaces whatever the owner
    // published before.
    QUrl publishFragment(const QObject* owner, const QString& fragment);
    // A new address of a document that shows the file as a picture, and only
    // that: the file is read when the view asks for it, and nothing else.
    QUrl publishPicture(const QObject* owner, const QString& path);
    // Drops what the owner published.
    void forget(const QObject* owner);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // The document that shows one picture from pictureUrl, and may load nothing else.
    static QByteArray pictureDocument(const QUrl& pictureUrl);
    // What a picture file is served as: its type by content when that is an
    // image, else a type no view renders.
    static QByteArray pictureContentType(const QString& path);

private:
    explicit BrowserControlContent(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

    struct Entry {
        const QObject* owner = nullptr;
        // An HTML document: head, then the fragment as UTF-8 (encoded as the
        // view reads it), then tail. Empty for a picture.
        QByteArray head;
        QString fragment;
        QByteArray tail;
        QString pictureFile;
        bool holdsFirstScreen = false;
    };

    QUrl add(Entry entry);

    QHash<QString, Entry> m_entries;  // by the address's path
};
