#pragma once

#include <httplib.h>

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/ApiTab.h"
#include "app/BrowserControl.h"
#include "client/clsQuillo.h"
#include "explorer/Twips.h"
#include "sandbox/SandboxServer.h"
#include "tests/support/BrowserProbe.h"
#include "tests/support/Control.h"
#include "tests/support/SandboxLogin.h"
#include "tests/support/SandboxLoginFlow.h"
#include "tests/support/WindowHarness.h"

// The API explorer tab of a real window, run from a temporary program folder,
// with an in-process sandbox on a free port as its documentation site and
// platform. The sandbox logs every request, so a test can count what the
// window asked for.
class ApiHarness {
public:
    ApiHarness() {
        m_sandbox.setLog([this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        });
        m_port = m_sandbox.start(0);
        Form_Quillo& form = m_window.open();
        tab = form.apiTab;
        tab->setDocSiteRoot(root());
        form.quillo().c_baseUrl = root() + QStringLiteral("/2/{0}");
        form.show();
    }
    ~ApiHarness() {
        m_window.form.reset();
        m_sandbox.stop();
    }

    // The window is on screen and Web3 holds its blank start page.
    bool ready() {
        return waitUntilShown(m_window.form.get()) &&
               waitUntilLoaded(control<BrowserControl>(tab, "Web3"));
    }

    QString root() const { return QString::fromStdString(m_sandbox.rootUrl()); }
    int port() const { return m_port; }
    QString folder() const { return m_window.folder.path(); }
    QString cataloguePath() const { return folder() + QStringLiteral("/quilloapi.txt"); }
    Form_Quillo& form() { return *m_window.form; }
    RecordingMessages& messages() { return m_window.messages; }
    RecordingBrowser& browser() { return m_window.browser; }

    bool writeCatalogue(const QByteArray& bytes) const {
        QFile file(cataloguePath());
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(bytes) == bytes.size();
    }

    // Presses "载入API接口" and returns what the list shows.
    QStringList load() {
        QTest::mouseClick(control<QPushButton>(tab, "Cmd_LoadAPI"), Qt::LeftButton);
        return entries();
    }
    QStringList entries() const {
        QStringList texts;
        for (int i = 0; i < control<QListWidget>(tab, "List_API")->count(); ++i)
            texts << control<QListWidget>(tab, "List_API")->item(i)->text();
        return texts;
    }

    // A real mouse click on the list's line.
    void clickLine(int row) {
        QListWidget* list = control<QListWidget>(tab, "List_API");
        list->scrollToItem(list->item(row));
        const QRect at = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    }

    QString web3Body() {
        return evaluate(control<BrowserControl>(tab, "Web3"),
                        QStringLiteral("document.body ? document.body.innerHTML : null"))
            .toString();
    }

    // Requests the sandbox has served whose log line starts so ("GET /wiki/", "POST /2/").
    int requestsStartingWith(const std::string& prefix) const {
        std::lock_guard lock(m_logMutex);
        int n = 0;
        for (const std::string& line : m_log)
            if (line.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    int documentationFetches() const { return requestsStartingWith("GET /wiki/"); }
    int apiCalls() const {
        return requestsStartingWith("GET /2/") + requestsStartingWith("POST /2/");
    }

    // Logs in through the sandbox's form as a browser would, exchanges the
    // code and hands the token to the window's client.
    bool authorize() {
        const QString token = QString::fromStdString(sandboxToken(m_port, kConfig));
        form().quillo().c_access_Token = token;
        return !token.isEmpty();
    }

    // GET of a path on the sandbox, straight, as bytes.
    std::string fetch(const std::string& path) const {
        httplib::Client cli("127.0.0.1", m_port);
        const auto res = cli.Get(path.c_str());
        return res && res->status == 200 ? res->body : std::string();
    }

    ApiTab* tab = nullptr;

private:
    static inline const SandboxConfig kConfig{"7770002222", "5e2c9a0d4b1f48e7a6c3d5b7f9e1a3c5",
                                              "http://127.0.0.1:8460/oauth2/default.html",
                                              "explorer@quillo.local", "pw-explorer-test"};

    SandboxServer m_sandbox{kConfig};
    int m_port = 0;
    WindowHarness m_window;
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_log;
};

// Where a control stands, in pixels, for a place in twips: as the window
// converts it, at the control's logical DPI.
inline QRect pixelsOf(const QWidget* widget, const TwipsRect& at) {
    const qreal x = widget->logicalDpiX();
    const qreal y = widget->logicalDpiY();
    return QRect(Twips::toPixels(at.left, x), Twips::toPixels(at.top, y),
                 Twips::toPixels(at.width, x), Twips::toPixels(at.height, y));
}

// Types text into a box as a user does: ASCII by key clicks, everything else
// as an input method's commit.
inline void typeInto(QWidget* box, const QString& text) {
    qsizetype i = 0;
    while (i < text.size()) {
        const bool ascii = text.at(i).unicode() < 0x80;
        qsizetype end = i;
        while (end < text.size() && (text.at(end).unicode() < 0x80) == ascii) ++end;
        const QString run = text.mid(i, end - i);
        if (ascii) {
            QTest::keyClicks(box, run);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(run);
            QApplication::sendEvent(box, &commit);
        }
        i = end;
    }
}
