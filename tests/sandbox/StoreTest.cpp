// The store behind the real server: far more statuses than a page walk could
// bear, kept across a restart, and kept through a kill during publishing.
#include <signal.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>

#include "sandbox/SandboxErrors.h"
#include "sandbox/SandboxUser.h"
#include "sandbox/StatusStore.h"
#include "tests/support/SandboxFixture.h"
#include "tests/support/SandboxLoginFlow.h"

namespace {

// Keeps the order of the answer, which the page checks compare. An answer without a statuses array
// gives an empty list.
std::vector<qint64> idsOf(const httplib::Result& res) {
    std::vector<qint64> ids;
    for (const QJsonValue& status : jsonOf(res).value("statuses").toArray())
        ids.push_back(status.toObject().value("id").toInteger());
    return ids;
}

using Store = SandboxFixture;

TEST_F(Store, HoldsMoreThanTenThousandStatusesAndPagesThemAtAnyDepth) {
    const std::string token = obtainToken();
    httplib::Client cli = client();
    const std::string target = "/2/t/add.json?access_token=" + token;
    std::vector<qint64> ids;  // oldest first
    // The requests go out one after another, so ids fills in the order of publishing.
    for (int i = 0; i < 10050; ++i) {
        const auto res = cli.Post(target.c_str(), "status=s" + std::to_string(i),
                                  "application/x-www-form-urlencoded");
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200) << i << " " << res->body;
        ids.push_back(jsonOf(res).value("id").toInteger());
    }
    // Gaps in the middle and at both ends change which statuses each page holds.
    for (const size_t at : {size_t(0), size_t(5000), size_t(5001), ids.size() - 1}) {
        const auto res = postForm("t/destroy", "id=" + std::to_string(ids[at]), token);
        ASSERT_EQ(res->status, 200) << res->body;
    }
    // From the highest index down, because each erase moves everything behind it: erasing 0 first
    // would make 5000 point at the wrong status.
    for (const size_t at : {ids.size() - 1, size_t(5001), size_t(5000), size_t(0)})
        ids.erase(ids.begin() + std::ptrdiff_t(at));
    std::reverse(ids.begin(), ids.end());  // newest first, as the timeline reads

    const int count = 100;
    // Rounds up: 10046 statuses are left, and (10046 + 99) / 100 gives 101 pages.
    const int last = int((ids.size() + count - 1) / count);
    // Page 51 holds the gap in the middle, page 101 the last 46 statuses, and page 102 lies past
    // the end.
    for (const int page : {1, 2, 50, 51, last - 1, last, last + 1}) {
        SCOPED_TRACE(page);
        const auto res = get("t/home_timeline?count=100&page=" + std::to_string(page), token);
        ASSERT_EQ(res->status, 200);
        EXPECT_EQ(jsonOf(res).value("total_number").toInteger(), qint64(ids.size()));
        // Both ends are held to the size. Page 102 would start at 10100, so from and to both
        // become 10046 and the expected page is empty.
        const size_t from = std::min(ids.size(), size_t(page - 1) * count);
        const size_t to = std::min(ids.size(), from + count);
        EXPECT_EQ(idsOf(res), std::vector<qint64>(ids.begin() + std::ptrdiff_t(from),
                                                  ids.begin() + std::ptrdiff_t(to)));
    }
}

// Shared by the servers in this process, the started program's config file and the logins, so that
// both sides of a login agree.
const SandboxConfig kConfig{"4440003333", "7a1c9e0b2d4f48a6b3e5d7c9f1a3b5d7",
                            "http://127.0.0.1:8460/oauth2/default.html", "keeper@quillo.local",
                            "pw-keeper"};

// A server in this process over the database file at path. It holds the file as long as it lives,
// so one on the same path has to be gone before the next is made.
struct OnDisk {
    explicit OnDisk(const std::string& path) {
        SandboxOptions options;
        options.databasePath = path;
        server = std::make_unique<SandboxServer>(kConfig, systemSeconds, options);
        // Port 0 lets the system choose a free one, and start returns the port chosen.
        port = server->start(0);
    }
    httplib::Client client() const { return httplib::Client("127.0.0.1", port); }

    std::unique_ptr<SandboxServer> server;
    int port = 0;
};

TEST(StoreOnDisk, ARestartKeepsGrantsStatusesCommentsAndPictures) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("sandbox.db").toStdString();
    // The length is given because of the zero bytes, at which a plain literal would end: 8 bytes
    // of signature, 2 zeros and 5 letters make 15.
    const std::string picture("\x89PNG\r\n\x1a\n\0\0bytes", 15);
    // The two QChars are a surrogate pair, one character outside the basic plane, which takes four
    // bytes in UTF-8. It has to come through the form, the database and JSON in one piece.
    const QString text = QStringLiteral("重启之后还在 ") + QChar(0xD83D) + QChar(0xDE00);
    std::string token, pictureId;
    qint64 kept = 0, dropped = 0;
    {
        OnDisk first(path);
        token = sandboxToken(first.port, kConfig);
        ASSERT_FALSE(token.empty());
        const std::string boundary = uploaderBoundary();
        const auto added =
            first.client().Post(("/2/t/add_pic.json?access_token=" + token).c_str(),
                                uploaderBody(boundary, {{"pic", picture, "a.png", "image/png"},
                                                        {"status", text.toStdString(), "", ""}}),
                                "multipart/form-data; boundary=" + boundary);
        ASSERT_EQ(added->status, 200) << added->body;
        kept = jsonOf(added).value("id").toInteger();
        pictureId = jsonOf(added).value("pic_id").toString().toStdString();
        const auto commented = first.client().Post(
            ("/2/comments/create.json?access_token=" + token).c_str(),
            "id=" + std::to_string(kept) + "&comment=c1", "application/x-www-form-urlencoded");
        ASSERT_EQ(commented->status, 200) << commented->body;
        const auto newest = first.client().Post(("/2/t/add.json?access_token=" + token).c_str(),
                                                "status=gone", "application/x-www-form-urlencoded");
        // Published last, so it has the highest status id when it is destroyed. The id check at
        // the end of the test relies on that.
        dropped = jsonOf(newest).value("id").toInteger();
        const auto destroyed = first.client().Post(
            ("/2/t/destroy.json?access_token=" + token).c_str(), "id=" + std::to_string(dropped),
            "application/x-www-form-urlencoded");
        ASSERT_EQ(destroyed->status, 200);
        // Stops the server before the block destroys it and with it lets go of the database file,
        // which the second server then opens.
        first.server->stop();
    }
    OnDisk second(path);
    const auto query = [&](const std::string& what) {
        // "t/home_timeline" gets a question mark before the token, "t/show?id=5" an ampersand.
        const char joiner = what.find('?') == std::string::npos ? '?' : '&';
        return second.client().Get(("/2/" + what + joiner + "access_token=" + token).c_str());
    };
    const auto shown = query("t/show?id=" + std::to_string(kept));
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->status, 200) << shown->body;  // the old token still works
    EXPECT_EQ(jsonOf(shown).value("text").toString(), text);
    EXPECT_EQ(jsonOf(shown).value("comments_count").toInt(), 1);
    EXPECT_EQ(query("t/show?id=" + std::to_string(dropped))->status, 404);
    // Only the kept status counts; the destroyed one must not come back with the restart.
    EXPECT_EQ(jsonOf(query("t/home_timeline")).value("total_number").toInteger(), 1);
    const auto comments = query("comments/show?id=" + std::to_string(kept));
    EXPECT_EQ(jsonOf(comments).value("comments").toArray().first().toObject().value("text"),
              QStringLiteral("c1"));
    const auto served = second.client().Get(("/pic/" + pictureId).c_str());
    ASSERT_EQ(served->status, 200);
    // Compared inside EXPECT_TRUE, so a mismatch does not print the raw bytes.
    EXPECT_TRUE(served->body == picture);
    // Ids go on growing: none of a destroyed status comes back.
    const auto again = second.client().Post(("/2/t/add.json?access_token=" + token).c_str(),
                                            "status=new", "application/x-www-form-urlencoded");
    EXPECT_GT(jsonOf(again).value("id").toInteger(), dropped);
}

// A disk that fills up: the database may grow no further than a few pages.
TEST(StoreOnDisk, AFullDiskRefusesWithTheFullStoreErrorAndChangesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto db = std::make_shared<SandboxDatabase>(dir.filePath("sandbox.db").toStdString());
    StatusStore store(db, systemSeconds);
    // Set after the store has been built on this database, so its setup is not cut short. SQLite
    // holds this limit per connection and fails a write that needs more pages, so it must be set
    // on the connection the store writes through.
    db->exec("PRAGMA max_page_count = 40");
    // Each character takes three bytes in UTF-8, about 6000 bytes a status, so a few dozen pages
    // fill up soon.
    const QString text(2000, QChar(u'满'));
    size_t stored = 0;
    bool full = false;
    // The bound of 1000 ends the loop if the limit has no effect, and the test then fails on full.
    for (int i = 0; i < 1000 && !full; ++i) {
        try {
            // A picture with every tenth status: the one that does not fit
            // must leave no status behind either.
            std::optional<Picture> picture;
            if (i % 10 == 9)
                picture = Picture{{}, "image/png", std::make_shared<const std::string>(9000, 'p')};
            store.addStatus(SandboxUser::kUid, text, picture);
            // Reached only when addStatus returned, so stored counts exactly the statuses the
            // store accepted.
            ++stored;
        } catch (const ApiError& e) {
            EXPECT_EQ(e.httpStatus(), 507);
            EXPECT_EQ(e.error(), "storage_full");
            full = true;
        }
    }
    ASSERT_TRUE(full);
    ASSERT_GT(stored, 0u);
    // A refused status that stayed behind in memory or in the rows would make the count, the page
    // or its total larger than what was accepted.
    EXPECT_EQ(store.statusCount(), stored);
    size_t total = 0;
    EXPECT_EQ(store.timeline(1, 100, &total).size(), std::min<size_t>(stored, 100));
    EXPECT_EQ(total, stored);
    // Room again: the store goes on where it stopped.
    db->exec("PRAGMA max_page_count = 100000");
    const Status next = store.addStatus(SandboxUser::kUid, QStringLiteral("又有空间了"));
    EXPECT_EQ(store.status(next.id)->text, QStringLiteral("又有空间了"));
    EXPECT_EQ(store.statusCount(), stored + 1);
}

// The sandbox program itself, on a free port and a database file.
class SandboxProgram {
public:
    // Writes the config, starts the program and waits for its first line of output, which names
    // the port. True means the program has reported that it is listening, so callers may connect
    // at once. Each wait gives up after ten seconds.
    bool start(const QString& folder) {
        const QString config = folder + "/sandbox.ini";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the program reads it.
        std::ofstream(config.toStdString())
            << "[sandbox]\napp_key=" << kConfig.appKey << "\napp_secret=" << kConfig.appSecret
            << "\nredirect_uri=" << kConfig.redirectUri << "\naccount=" << kConfig.account
            << "\npassword=" << kConfig.password << "\n";
        m_process.setProgram(QUILLO_SANDBOX_PROGRAM);
        // The database lies in the same folder on each start, so a second program started there
        // opens what the first one left behind.
        m_process.setArguments(
            {"--config", config, "--port", "0", "--database", folder + "/sandbox.db"});
        // Keeps error output apart from the line read below; it goes to the null device.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(10000)) return false;
        // Output may arrive in pieces, so being ready to read is not enough: the loop goes on
        // until a whole line is there.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000)) return false;
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        // Takes what follows the last colon, so a line ending in ":8460" gives 8460. Anything that
        // is not a number gives 0 and fails the check below.
        port = line.section(':', -1).toInt();
        return line.startsWith("listening on ") && port > 0;
    }
    // SIGKILL cannot be caught, so the program gets no chance to write or close anything. Waiting
    // for its end matters before a restart, as a program still alive would hold the database. The
    // leading :: picks the system call over this method.
    void kill() {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }
    ~SandboxProgram() {
        // A failed ASSERT leaves the test early, and the program must not outlive it.
        if (m_process.state() != QProcess::NotRunning) kill();
    }

    int port = 0;

private:
    QProcess m_process;
};

TEST(StoreOnDisk, AKillDuringPublishingLosesNoAcknowledgedStatus) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::pair<qint64, std::string>> acknowledged;
    {
        SandboxProgram program;
        ASSERT_TRUE(program.start(dir.path()));
        const std::string token = sandboxToken(program.port, kConfig);
        ASSERT_FALSE(token.empty());
        // Guards acknowledged, which all publishers append to and the waiting loop reads.
        std::mutex mutex;
        std::atomic<bool> stop{false};
        std::vector<std::thread> publishers;
        for (int t = 0; t < 8; ++t) {
            publishers.emplace_back([&, t] {
                httplib::Client cli("127.0.0.1", program.port);
                cli.set_read_timeout(5, 0);
                const std::string target = "/2/t/add.json?access_token=" + token;
                // Up to 40000 requests in all, far more than the 1000 waited for, so the
                // publishers still have work when the kill comes.
                for (int i = 0; i < 5000 && !stop; ++i) {
                    // Built by appending: GCC 12 at -O3 warns falsely on the chained +.
                    std::string text = "p";
                    text += std::to_string(t);
                    text += '-';
                    text += std::to_string(i);
                    const auto res = cli.Post(target.c_str(), "status=" + text,
                                              "application/x-www-form-urlencoded");
                    // No answer, as after the kill. Whether that status was stored is open, so it
                    // is not recorded; only a 200 is a promise to keep.
                    if (!res) break;
                    if (res->status != 200) continue;
                    std::lock_guard lock(mutex);
                    acknowledged.emplace_back(jsonOf(res).value("id").toInteger(), text);
                }
            });
        }
        // Kill once a good number went out, while all are still publishing.
        for (int waited = 0; waited < 1000; ++waited) {
            {
                std::lock_guard lock(mutex);
                if (acknowledged.size() >= 1000) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The kill comes before stop, so that it strikes while requests are under way. The joins
        // must follow inside this block, since the publishers use its locals.
        program.kill();
        stop = true;
        for (std::thread& publisher : publishers) publisher.join();
    }
    ASSERT_GE(acknowledged.size(), 1000u);

    SandboxProgram restarted;
    ASSERT_TRUE(restarted.start(dir.path()));
    // Logs in anew, so the check does not depend on the earlier token having survived.
    const std::string token = sandboxToken(restarted.port, kConfig);
    httplib::Client cli("127.0.0.1", restarted.port);
    size_t missing = 0;
    for (const auto& [id, text] : acknowledged) {
        const auto res =
            cli.Get(("/2/t/show.json?id=" + std::to_string(id) + "&access_token=" + token).c_str());
        // The text is compared too, since an id alone could belong to another status.
        if (!res || res->status != 200 ||
            jsonOf(res).value("text").toString().toStdString() != text)
            ++missing;
    }
    EXPECT_EQ(missing, 0u) << "of " << acknowledged.size();
    restarted.kill();
}

}  // namespace
