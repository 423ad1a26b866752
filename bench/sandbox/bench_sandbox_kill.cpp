// The sandbox program on a database file under a publishing load (16 clients
// posting t/add), killed with SIGKILL mid-load and started again on the same
// file: every status whose 200 went out must be there, with its text.
//   bench_sandbox_kill [--seconds=S] [--reps=N]
#include <signal.h>
#include <unistd.h>

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "SandboxLogin.h"

namespace {

// Finds the program by this executable's own folder, so the current directory does not matter.
std::string programBeside(const char* name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// The sandbox program on a free port; 0 when it did not start.
int startSandbox(QProcess& process, const QString& folder) {
    const SandboxConfig config = benchConfig();
    const QString ini = folder + "/sandbox.ini";
    // Closed at the end of the statement, before the program starts. A restart writes the same
    // settings again and names the same sandbox.db.
    std::ofstream(ini.toStdString())
        << "[sandbox]\napp_key=" << config.appKey << "\napp_secret=" << config.appSecret
        << "\nredirect_uri=" << config.redirectUri << "\naccount=" << config.account
        << "\npassword=" << config.password << "\n";
    process.setProgram(QString::fromStdString(programBeside("quillo-sandbox")));
    process.setArguments({"--config", ini, "--port", "0", "--database", folder + "/sandbox.db"});
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(10000)) return 0;
    // Waits for one whole line, as output may arrive in pieces; 10 s without new output, or an
    // exit, counts as not started.
    while (!process.canReadLine())
        if (!process.waitForReadyRead(10000)) return 0;
    const QString line = QString::fromUtf8(process.readLine()).trimmed();
    // The part after the last colon is the port; text that is no number gives 0.
    return line.startsWith("listening on ") ? line.section(':', -1).toInt() : 0;
}

// SIGKILL cannot be caught, so the sandbox gets no chance to write anything out or close its
// database. The wait lets the process go before another one opens the same file.
void killSandbox(QProcess& process) {
    ::kill(pid_t(process.processId()), SIGKILL);
    process.waitForFinished(10000);
}

QJsonObject jsonOf(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 2.0;
    int reps = 3;
    // Arguments that match neither prefix are ignored; --reps=0 or a non-number becomes 1.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) seconds = std::atof(argv[i] + 10);
        if (std::strncmp(argv[i], "--reps=", 7) == 0) reps = std::max(1, std::atoi(argv[i] + 7));
    }
    size_t acknowledgedAll = 0, presentAll = 0;
    for (int rep = 0; rep < reps; ++rep) {
        // A new folder for each round, so a round begins without a database file and both of its
        // starts share one.
        QTemporaryDir dir;
        // Ids and texts whose 200 arrived; the clients add to it under the mutex, and it is read
        // only after they are joined.
        std::vector<std::pair<qint64, std::string>> acknowledged;
        {
            QProcess sandbox;
            const int port = startSandbox(sandbox, dir.path());
            const std::string token = port ? sandboxToken(port, benchConfig()) : std::string();
            if (token.empty()) {
                std::printf("the sandbox did not start or log in\n");
                return 1;
            }
            std::mutex mutex;
            std::vector<std::thread> clients;
            for (int t = 0; t < 16; ++t) {
                clients.emplace_back([&, t] {
                    httplib::Client cli("127.0.0.1", port);
                    cli.set_read_timeout(5, 0);
                    const std::string target = "/2/t/add.json?access_token=" + token;
                    for (int i = 0; i < 1000000; ++i) {
                        // Appended, not "k" + ...: GCC 12 at -O3 takes that for an
                        // overlapping copy (a false -Wrestrict).
                        std::string text(1, 'k');
                        // Unique within the round: client 3's fifth post is "k3-4".
                        text += std::to_string(t);
                        text += '-';
                        text += std::to_string(i);
                        const auto res = cli.Post(target.c_str(), "status=" + text,
                                                  "application/x-www-form-urlencoded");
                        // No answer, as after the kill: the status may or may not be stored, so it
                        // is not counted and the client stops.
                        if (!res) break;
                        if (res->status != 200) continue;
                        const qint64 id = jsonOf(res->body).value("id").toInteger();
                        std::lock_guard lock(mutex);
                        acknowledged.emplace_back(id, text);
                    }
                });
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            // Killed while the clients still post, and before the joins, because a client normally
            // leaves its loop only when a request fails.
            killSandbox(sandbox);
            for (std::thread& client : clients) client.join();
        }
        QProcess sandbox;
        const int port = startSandbox(sandbox, dir.path());
        const std::string token = port ? sandboxToken(port, benchConfig()) : std::string();
        size_t present = 0;
        httplib::Client cli("127.0.0.1", port);
        for (const auto& [id, text] : acknowledged) {
            const auto res = cli.Get(
                ("/2/t/show.json?id=" + std::to_string(id) + "&access_token=" + token).c_str());
            // Found by id and compared by text, so a status that came back with other content is
            // not counted as present.
            if (res && res->status == 200 &&
                jsonOf(res->body).value("text").toString().toStdString() == text)
                ++present;
        }
        killSandbox(sandbox);
        std::printf("round %d: %zu acknowledged in %.1f s, %zu present after the restart\n",
                    rep + 1, acknowledged.size(), seconds, present);
        acknowledgedAll += acknowledged.size();
        presentAll += present;
    }
    // Equal figures mean no acknowledged status was lost in any round.
    std::printf("RESULT sandbox_kill_acknowledged_present %zu %zu\n", presentAll, acknowledgedAll);
    return 0;
}
