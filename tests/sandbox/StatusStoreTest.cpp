// The store's shared commits and its newest statuses kept in memory: what a
// timeline page shows is what the database holds, whichever threads wrote it.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>
#include <set>
#include <thread>

#include "sandbox/ApiErrors.h"
#include "sandbox/ApiJson.h"
#include "sandbox/AtOnceRequests.h"
#include "sandbox/StatusStore.h"

namespace {

// Every status gets the same second, so no test here can lean on creation times to tell statuses
// apart or to order them.
qint64 fixedClock() { return 1767225600; }

// Reads pages from 1 upwards until one comes back empty and copies each status out. With 1440
// statuses and a count of 70, page 21 holds the last 40 and page 22 ends the walk. Nothing may
// write meanwhile: a new status would shift the pages and show one status twice.
std::vector<Status> wholeTimeline(const StatusStore& store, int count) {
    std::vector<Status> all;
    size_t total = 0;
    for (int page = 1;; ++page) {
        const auto statuses = store.timeline(page, count, &total);
        if (statuses.empty()) return all;
        for (const auto& status : statuses) all.push_back(*status);
    }
}

void expectSame(const std::vector<Status>& a, const std::vector<Status>& b) {
    // Leaves this helper at once when the sizes differ, so the loop cannot index past the end of
    // the shorter list. The calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].id, b[i].id);
        EXPECT_EQ(a[i].text, b[i].text);
        EXPECT_EQ(a[i].createdAt, b[i].createdAt);
        EXPECT_EQ(a[i].uid, b[i].uid);
        EXPECT_EQ(a[i].pictureId, b[i].pictureId);
        EXPECT_EQ(a[i].commentsCount, b[i].commentsCount);
    }
}

TEST(StatusStoreTest, PublishesFromManyThreadsAreAllStoredOnceInIdOrder) {
    auto db = std::make_shared<SandboxDatabase>("");
    StatusStore store(db, fixedClock);
    // 1600 calls in all. Each thread has 20 refused (i = 9, 19, ... 199), which leaves 1440
    // statuses stored.
    constexpr int kThreads = 8, kEach = 200;
    // Both vectors get their full size before the first thread starts, and thread t touches only
    // slot t, so they need no lock. They are read again only after the joins.
    std::vector<std::vector<qint64>> acknowledged(kThreads);
    std::vector<int> refused(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const QString text = QString("t%1 #%2").arg(t).arg(i);
                // Every tenth names a picture that is not there: refused alone,
                // whatever shared its commit.
                try {
                    const Status s = store.addStatus("u", text, std::nullopt,
                                                     i % 10 == 9 ? "nosuchpicture" : "");
                    // The status handed back must be this thread's own, even when other threads'
                    // statuses went into the same commit.
                    EXPECT_EQ(s.text, text);
                    acknowledged[t].push_back(s.id);
                } catch (const ApiError&) {
                    ++refused[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::set<qint64> expected;
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(refused[t], kEach / 10);
        // One thread's statuses come in the order it published them.
        EXPECT_TRUE(std::is_sorted(acknowledged[t].begin(), acknowledged[t].end()));
        expected.insert(acknowledged[t].begin(), acknowledged[t].end());
    }
    // A set drops duplicates, so an id handed out twice would make it smaller than 1440.
    ASSERT_EQ(expected.size(), size_t(kThreads * kEach * 9 / 10));
    EXPECT_EQ(store.statusCount(), expected.size());

    // More than the store keeps in memory: the walk crosses into the database.
    static_assert(kThreads * kEach * 9 / 10 > StatusStore::kRecentStatuses);
    const std::vector<Status> walked = wholeTimeline(store, 70);
    std::vector<qint64> ids;
    for (const Status& s : walked) ids.push_back(s.id);
    // Rising when read backwards means newest first. Equal neighbours would still pass as sorted,
    // so the size check below is what rules out a status shown on two pages.
    EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));
    EXPECT_EQ(std::set<qint64>(ids.begin(), ids.end()), expected);
    EXPECT_EQ(ids.size(), expected.size());
    // Looks each status up by its id as well, so the page walk and the single lookup must agree on
    // the text.
    for (const Status& s : walked) ASSERT_EQ(store.status(s.id)->text, s.text);
}

// Comments that share a commit each count, in memory as in the database.
TEST(StatusStoreTest, CommentsCommittedTogetherAllCount) {
    auto db = std::make_shared<SandboxDatabase>("");
    StatusStore store(db, fixedClock);
    const qint64 id = store.addStatus("u", "commented").id;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) store.addComment(id, "u", "c");
        });
    for (std::thread& thread : threads) thread.join();
    size_t total = 0;
    // 8 threads with 25 comments each make 200. An increment lost between two threads would show
    // as a smaller number, on the page or in the single lookup.
    EXPECT_EQ(store.timeline(1, 1, &total).at(0)->commentsCount, 200);
    EXPECT_EQ(store.status(id)->commentsCount, 200);
}

TEST(StatusStoreTest, PagesFromMemoryShowWhatTheDatabaseHolds) {
    auto db = std::make_shared<SandboxDatabase>("");
    StatusStore store(db, fixedClock);
    std::vector<qint64> ids;
    // Every third status, from index 0, belongs to v and the rest to u. The destroys below name
    // the owner accordingly: 1101 is divisible by 3 and so is v's, while 1199 and 5 are u's.
    for (int i = 0; i < 1200; ++i)
        ids.push_back(store.addStatus(i % 3 ? "u" : "v", QString("s%1").arg(i)).id);
    // Changes to statuses inside and outside what memory holds.
    store.addComment(ids[1190], "u", "first");
    store.addComment(ids[1190], "v", "second");
    store.addComment(ids[10], "u", "old");
    store.destroy(ids[1199], "u");
    store.destroy(ids[1101], "v");
    store.destroy(ids[5], "u");
    EXPECT_THROW(store.addComment(ids[1199], "u", "gone"), ApiError);

    // A second store on the same database reads its newest statuses back
    // from the rows.
    const StatusStore reread(db, fixedClock);
    // Different page sizes put the edge between memory and database at different places within a
    // page, and a count of 1 makes every status a page of its own.
    for (const int count : {1, 20, 100}) {
        SCOPED_TRACE(count);
        expectSame(wholeTimeline(store, count), wholeTimeline(reread, count));
    }
    size_t total = 0;
    const auto first = store.timeline(1, 20, &total);
    // 1200 published less the three destroyed.
    EXPECT_EQ(total, 1197u);
    ASSERT_FALSE(first.empty());
    // ids[1199] was destroyed, so the next older one leads. Eight places further down lies
    // ids[1190], as nothing between them was destroyed.
    EXPECT_EQ(first.front()->id, ids[1198]);
    EXPECT_EQ(store.timeline(1, 20, &total).at(8)->commentsCount, 2);  // ids[1190]
}

TEST(StatusStoreTest, ARestartHandsOutNoIdTwice) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("store.db").toStdString();
    qint64 destroyed = 0, kept = 0;
    {
        // The block ends the store and its database before the file is opened again, since a file
        // still held by one sandbox refuses a second opening.
        StatusStore store(std::make_shared<SandboxDatabase>(path), fixedClock);
        kept = store.addStatus("u", "kept").id;
        destroyed = store.addStatus("u", "newest, destroyed").id;
        // The highest id now has no row left. A store that went on from the largest id among its
        // statuses would hand this one out again after the restart.
        store.destroy(destroyed, "u");
    }
    {
        StatusStore store(std::make_shared<SandboxDatabase>(path), fixedClock);
        const qint64 next = store.addStatus("u", "after the restart").id;
        EXPECT_GT(next, destroyed);
        const qint64 comment = store.addComment(next, "u", "a comment").id;
        // Comments draw their ids from the same rising sequence as statuses.
        EXPECT_GT(comment, next);
        kept = next;
        // From here on destroyed holds the comment's id, though nothing destroys it: the last
        // check needs the highest id handed out, of whichever kind.
        destroyed = comment;
    }
    StatusStore store(std::make_shared<SandboxDatabase>(path), fixedClock);
    EXPECT_GT(store.addStatus("u", "again").id, std::max(kept, destroyed));
}

TEST(StatusStoreTest, UserTextIsTheUserObjectAsText) {
    // The last count does not fit into 32 bits, so a narrowing on the way to the text would show.
    for (const qint64 count : {qint64(0), qint64(7), qint64(1234567890123)}) {
        for (const std::string uid : {"1000000001", "42"}) {
            SCOPED_TRACE(uid + " " + std::to_string(count));
            EXPECT_EQ(ApiJson::userText(uid, count), ApiJson::text(ApiJson::user(uid, count)));
        }
    }
}

TEST(StatusStoreTest, StatusTextIsTheStatusObjectAsTextAfterEveryChange) {
    const std::string user = ApiJson::userText("1000000001", 3);
    const QJsonObject userObject = ApiJson::user("1000000001", 3);
    // Quotes, a line end and characters outside ASCII make the text pass through JSON escaping,
    // which both ways of writing must do alike.
    Status status{4700000000000001,
                  QString::fromUtf8("第一条 \"quoted\"\n"),
                  1767225600,
                  "1000000001",
                  "",
                  0};
    // Holds status by reference, so each call sees the changes made to it since the last one.
    const auto expectSameText = [&](const std::string& rootUrl) {
        EXPECT_EQ(ApiJson::statusText(status, rootUrl, user),
                  ApiJson::text(ApiJson::status(status, rootUrl, userObject)));
    };
    // Twice each: the second is written from what the first kept.
    for (int i = 0; i < 2; ++i) expectSameText("http://127.0.0.1:1");
    status.commentsCount = 2;
    for (int i = 0; i < 2; ++i) expectSameText("http://127.0.0.1:1");
    status.pictureId = "abc123";
    for (int i = 0; i < 2; ++i) expectSameText("http://127.0.0.1:1");
    // Only the root address differs from the call before, so text kept for one root must not be
    // passed off as another's.
    expectSameText("http://127.0.0.1:2");
    // The id stays the same: text kept by id alone would now be out of date.
    status.text = QString::fromUtf8("another text, same id");
    expectSameText("http://127.0.0.1:2");
    status.createdAt += 3600;
    expectSameText("http://127.0.0.1:2");
}

TEST(StatusStoreTest, OnlyReadsThatWaitOnNothingAreAnsweredAtOnce) {
    const struct {
        const char* method;
        const char* target;
        bool atOnce;
    } cases[] = {
        {"GET", "/", true},
        {"GET", "/wiki", true},
        {"GET", "/wiki/t/add", true},
        {"GET", "/2/t/home_timeline.json?access_token=x", true},
        {"GET", "/2/t/home_timeline.json?page=50000&count=20", true},
        {"POST", "/2/t/home_timeline.json", false},
        {"HEAD", "/", false},
        {"GET", "/wikipedia", false},
        {"GET", "/2/t/add.json?status=x", false},
        {"GET", "/2/t/show.json?id=1", false},
        {"GET", "/2/comments/show.json?id=1", false},
        {"GET", "/pic/abc", false},
        {"GET", "/oauth2/authorize", false},
        {"POST", "/oauth2/access_token", false},
        {"POST", "/", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        SandboxRequest req;
        req.method = c.method;
        req.target = c.target;
        // Without a question mark find gives npos, and substr then takes the whole target.
        req.path = req.target.substr(0, req.target.find('?'));
        EXPECT_EQ(AtOnceRequests::answersAtOnce(req), c.atOnce);
    }
}

}  // namespace
