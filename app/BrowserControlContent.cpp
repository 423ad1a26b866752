#include "app/BrowserControlContent.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimer>
#include <QUuid>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "app/BrowserControlDocument.h"

namespace {

// No script of any kind, no plug-ins, frames, workers or form posts, and no
// <base> to move the fragment's addresses; pictures, style sheets, fonts may
// come from anywhere. Set by the document itself, so it holds whatever the
// view's settings are.
const QByteArray kFragmentHead = QByteArrayLiteral(
    "<html><head><meta charset=\"utf-8\">"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src "
    "'none'; frame-src 'none'; child-src 'none'; worker-src 'none'; manifest-src 'none'; "
    "form-action 'none'; base-uri 'none'\"></head><body>");

// A long table drawn while it streams in is laid out again on every frame, so
// its time grows with the square of its length. Past its first rows (a screen
// and more) rows stay out of layout until the last byte is parsed: a rule at
// the end, the one element the body holds beyond the fragment, reverts that
// (in a layer of its own, so the fragment's own styles decide as before).
// Taking the two rules out afterwards would cost a second layout of it all.
// Short fragments get neither.
constexpr qsizetype kLongFragment = 64 * 1024;
// Marks the two rules, so that they can be told from the fragment's own.
const QByteArray& rowsMarker() {
    static const QByteArray marker = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return marker;
}
QByteArray rowsRule(const char* display) {
    return QByteArrayLiteral("<style data-quillo-rows=\"") + rowsMarker() +
           QByteArrayLiteral("\">@layer quillo-rows{tr:nth-child(n+501){display:") + display +
           QByteArrayLiteral("}}</style>");
}

// A view that has the rest of a long document at hand keeps parsing it and
// paints nothing for a while (here 0.15-0.2 s); one that runs out of bytes
// paints what it has. So a long fragment's first screenful (a hundred rows of
// a usual table) goes out alone, and the rest a moment later: time enough for
// the view to take the document and paint that much (here 60-90 ms after
// the request), and little against what the whole table takes to lay out.
constexpr qint64 kFirstScreenBytes = 16 * 1024;
constexpr int kHoldMs = 100;

// The picture document may load its one picture, from this scheme, and nothing else.
const QByteArray kPictureHead = QByteArrayLiteral(
    "<html><head><meta charset=\"utf-8\">"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src "
    "quillo-view:; style-src 'unsafe-inline'; form-action 'none'; base-uri 'none'\">"
    "<style>body{margin:0}img{display:block;max-width:100%;max-height:100vh}</style>"
    "</head><body>");

}  // namespace

void BrowserControlContent::registerScheme() {
    QWebEngineUrlScheme scheme(Scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Every document gets an origin of its own: none can reach another's.
    scheme.setFlags(QWebEngineUrlScheme::NoAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

// The engine reads registrations when it starts, which is after the
// application object exists and before any view does.
namespace {
void registerContentScheme() { BrowserControlContent::registerScheme(); }
}  // namespace
Q_COREAPP_STARTUP_FUNCTION(registerContentScheme)

BrowserControlContent* BrowserControlContent::of(QWebEngineProfile* profile) {
    auto* installed = qobject_cast<BrowserControlContent*>(
        const_cast<QWebEngineUrlSchemeHandler*>(profile->urlSchemeHandler(Scheme)));
    if (installed) return installed;
    auto* content = new BrowserControlContent(profile);
    profile->installUrlSchemeHandler(Scheme, content);
    return content;
}

QUrl BrowserControlContent::add(Entry entry) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_entries.insert(id, std::move(entry));
    QUrl url;
    url.setScheme(QString::fromLatin1(Scheme));
    url.setPath(id);
    return url;
}

QUrl BrowserControlContent::publishFragment(const QObject* owner, const QString& fragment) {
    forget(owner);
    Entry entry{owner, kFragmentHead, fragment, QByteArray(), QString()};
    if (fragment.size() >= kLongFragment) {
        entry.head.insert(entry.head.size() - qsizetype(sizeof("</head><body>") - 1),
                          rowsRule("none"));
        entry.tail = rowsRule("revert-layer");
        entry.holdsFirstScreen = true;
    }
    return add(std::move(entry));
}

QUrl BrowserControlContent::publishPicture(const QObject* owner, const QString& path) {
    forget(owner);
    const QUrl picture =
        add({owner, QByteArray(), QString(), QByteArray(), QFileInfo(path).absoluteFilePath()});
    return add({owner, pictureDocument(picture), QString(), QByteArray(), QString()});
}

void BrowserControlContent::forget(const QObject* owner) {
    m_entries.removeIf([owner](const auto& item) { return item.value().owner == owner; });
}

void BrowserControlContent::requestStarted(QWebEngineUrlRequestJob* job) {
    const auto it = m_entries.constFind(job->requestUrl().path());
    if (it == m_entries.constEnd() || job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (it->pictureFile.isEmpty()) {
        // Shares the texts, copies nothing up front: the view starts on the
        // first bytes while the rest is still to be encoded.
        auto* document = new BrowserControlDocument(it->head, it->fragment, it->tail, job);
        if (it->holdsFirstScreen) {
            document->holdAfter(it->head.size() + kFirstScreenBytes);
            QTimer::singleShot(kHoldMs, document, &BrowserControlDocument::release);
        }
        document->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        job->reply(QByteArrayLiteral("text/html"), document);
        return;
    }
    // A regular file only: a device or a pipe could stream without end.
    auto* file = new QFile(it->pictureFile, job);
    if (!QFileInfo(it->pictureFile).isFile() || !file->open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    job->reply(pictureContentType(it->pictureFile), file);
}

QByteArray BrowserControlContent::pictureDocument(const QUrl& pictureUrl) {
    return kPictureHead + QByteArrayLiteral("<img src=\"") +
           pictureUrl.toString(QUrl::FullyEncoded).toHtmlEscaped().toUtf8() +
           QByteArrayLiteral("\"></body></html>");
}

QByteArray BrowserControlContent::pictureContentType(const QString& path) {
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchContent).name();
    // An image shows in an <img> whatever it holds, and an SVG there runs no
    // script and loads nothing; anything else is left undisplayed.
    return type.startsWith(QLatin1String("image/")) ? type.toLatin1()
                                                    : QByteArrayLiteral("application/octet-stream");
}
