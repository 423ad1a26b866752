/*
 * Tells a launcher over stdout when all watched web views have loaded, or that one failed, then
 * keeps the program alive until stdin closes. Views must be registered before the first one
 * finishes, or "ready" goes out too early.
 */
#include "ReadyLatch.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWebEngineView>
#include <cstring>

ReadyLatch::ReadyLatch(QObject* parent) : QObject(parent) {}

void ReadyLatch::watch(QWebEngineView* view) {
    m_pending.insert(view);
    connect(view, &QWebEngineView::loadFinished, this,
            [this, view](bool ok) { onLoadFinished(view, ok); });
}

void ReadyLatch::onLoadFinished(QWebEngineView* view, bool ok) {
    // One line at most is written; later loads change nothing.
    if (m_announced) return;
    if (!ok) {
        announce("failed\n");
        return;
    }
    m_pending.remove(view);
    if (m_pending.isEmpty()) announce("ready\n");
}

void ReadyLatch::announce(const char* line) {
    m_announced = true;
    // Unbuffered: the launcher stops its clock on this line.
    if (::write(STDOUT_FILENO, line, std::strlen(line)) < 0) QCoreApplication::exit(1);
    m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_input, &QSocketNotifier::activated, this, [this] {
        char buffer[64];
        // Input is read and discarded; end of file or an error quits.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            m_input->setEnabled(false);
            QCoreApplication::quit();
        }
    });
}
