/*
 * A process-wide socket pair joins the signal handler to the event loop: the constructor opens it
 * before installing the handler, readSignal() drains it, and the destructor restores the default
 * actions before closing it.
 */
#include "app/QuitOnSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int g_pipe[2] = {-1, -1};  // [0] read by the loop, [1] written by the handler

void onSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

QuitOnSignals::QuitOnSignals(QObject* parent) : QObject(parent) {
    if (g_pipe[0] >= 0) return;  // one at a time: the handler has one place to write
    // Non-blocking at both ends: readSignal()'s loop stops once the socket is empty, and the
    // handler cannot hang on a full one.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitOnSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals) sigaction(number, &action, nullptr);
}

QuitOnSignals::~QuitOnSignals() {
    if (!m_notifier) return;
    for (const int number : kSignals) signal(number, SIG_DFL);
    delete m_notifier;
    close(g_pipe[0]);
    close(g_pipe[1]);
    // Back to -1, so that a later instance can set itself up.
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitOnSignals::readSignal() {
    unsigned char byte = 0;
    while (read(g_pipe[0], &byte, 1) == 1) emit received(byte);
}
