/*
 * Exercises the sandbox's API over HTTP the way a client would. The fixture fetches a token before
 * each test; the tests then create statuses and comments through the API and read them back
 * through other methods, so writing and reading check each other. The port test at the end stands
 * apart and starts its own servers.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <set>
#include <thread>

#include "sandbox/ApiErrors.h"
#include "sandbox/ApiMethods.h"
#include "sandbox/SandboxErrors.h"
#include "tests/support/SandboxFixture.h"

namespace {

class ApiMethods : public SandboxFixture {
protected:
    void SetUp() override {
        // The base set-up has to come first, because obtainToken already relies on what it
        // prepares.
        SandboxFixture::SetUp();
        m_token = obtainToken();
    }

    // The text goes into the form body as given, so a caller encodes whatever needs it beforehand.
    // The returned id is what later requests use to name the status.
    qint64 add(const std::string& text) const {
        const auto res = postForm("t/add", "status=" + text, m_token);
        EXPECT_EQ(res->status, 200) << res->body;
        return jsonOf(res).value("id").toInteger();
    }

    std::string m_token;
};

// Keeps the order of the array, so comparing the result with a vector also checks the sorting.
std::vector<qint64> idsOf(const QJsonArray& items) {
    std::vector<qint64> ids;
    for (const auto& item : items) ids.push_back(item.toObject().value("id").toInteger());
    return ids;
}

// Looping over the catalogue means that a method added there is covered without a change here. The
// requests carry neither token nor parameters, so the expected 401 also shows that the token is
// checked before the parameters are.
TEST_F(ApiMethods, EveryCatalogueMethodAnswersUnderBothNamesAndWantsAToken) {
    for (const ApiMethod& method : apiMethods()) {
        for (const std::string& suffix : {std::string(), std::string(".json")}) {
            const std::string target = "/2/" + method.path + suffix;
            SCOPED_TRACE(target);
            const auto res =
                method.submit == SubmitMethod::Get
                    ? client().Get(target.c_str())
                    : client().Post(target.c_str(), "", "application/x-www-form-urlencoded");
            // A result without a response must stop the test here, since the next lines
            // dereference it.
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, 401);
            EXPECT_EQ(jsonOf(res).value("error_code").toInt(), ApiErrors::kMissingToken);
            // The error echoes the path as it was requested, with the .json suffix if there was
            // one.
            EXPECT_EQ(jsonOf(res).value("request").toString().toStdString(), target);
        }
    }
    // A valid token is sent so that the missing method, not a missing token, decides the answer.
    const auto unknown = get("t/nothing_here", m_token);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(jsonOf(unknown).value("error_code").toInt(), ApiErrors::kNotFound);
}

TEST_F(ApiMethods, WrongHttpMethodIsRefused) {
    EXPECT_EQ(get("t/add?status=x", m_token)->status, 405);
    EXPECT_EQ(postForm("t/home_timeline", "", m_token)->status, 405);
    // The GET above carried a status and would have published it if the HTTP method were ignored.
    EXPECT_EQ(statusCount(m_token), 0);
}

TEST_F(ApiMethods, TimelineIsNewestFirstAndPages) {
    // Declarators in one declaration are evaluated left to right, so a is the oldest status and c
    // the newest.
    const qint64 a = add("one"), b = add("two"), c = add("three");
    const QJsonObject all = jsonOf(get("t/home_timeline", m_token));
    EXPECT_EQ(all.value("total_number").toInteger(), 3);
    EXPECT_EQ(idsOf(all.value("statuses").toArray()), (std::vector<qint64>{c, b, a}));
    // With three statuses and two to a page, page 1 holds c and b and page 2 only a. total_number
    // stays 3 on page 2, because it counts the whole timeline and not the page.
    const QJsonObject first = jsonOf(get("t/home_timeline?count=2&page=1", m_token));
    EXPECT_EQ(idsOf(first.value("statuses").toArray()), (std::vector<qint64>{c, b}));
    const QJsonObject second = jsonOf(get("t/home_timeline?count=2&page=2", m_token));
    EXPECT_EQ(idsOf(second.value("statuses").toArray()), (std::vector<qint64>{a}));
    EXPECT_EQ(second.value("total_number").toInteger(), 3);
    // Empty values, as the program's panel sends them, mean the defaults.
    EXPECT_EQ(
        jsonOf(get("t/home_timeline?count=&page=", m_token)).value("statuses").toArray().size(), 3);
    // Bad numbers are refused, not clamped to the nearest allowed one: 0 and 101 for count, 0 and
    // -1 for page, along with text and a leading plus.
    for (const char* bad : {"count=0", "count=101", "count=x", "page=0", "page=-1", "count=+5"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(get(std::string("t/home_timeline?") + bad, m_token)->status, 400);
    }
}

TEST_F(ApiMethods, TimelineIsWrittenAsQtWritesItsJson) {
    // The timeline is written as text; it must be what Qt's compact writer
    // makes of the same answer, escapes and key order included.
    add(programEncode(
        QString::fromUtf8("引号\" 反斜杠\\ 换行\n回车\r制表\t\x01\x1f\x7f \xf0\x9f\x98\x80 a&b")));
    // The same boundary has to go into the body and into the request, or the parts could not be
    // found.
    const std::string boundary = uploaderBoundary();
    const auto pic = postMultipart(
        "t/add_pic",
        uploaderBody(boundary, {{"pic", "\x89PNG\r\n\x1a\n....", "a.png", "image/png"},
                                {"status", "with picture", "", ""}}),
        boundary, m_token);
    ASSERT_EQ(pic->status, 200) << pic->body;
    const std::string commented = std::to_string(add("commented"));
    ASSERT_EQ(postForm("comments/create", "id=" + commented + "&comment=yes", m_token)->status,
              200);
    const auto res = get("t/home_timeline", m_token);
    ASSERT_EQ(res->status, 200);
    const QJsonDocument parsed = QJsonDocument::fromJson(QByteArray::fromStdString(res->body));
    ASSERT_TRUE(parsed.isObject()) << res->body;
    // Parsing the body and writing it again with Qt gives the reference text, so any difference in
    // escapes, spacing or key order shows up as a byte mismatch.
    EXPECT_EQ(parsed.toJson(QJsonDocument::Compact).toStdString(), res->body);
    const QJsonArray statuses = parsed.object().value("statuses").toArray();
    ASSERT_EQ(statuses.size(), 3);
    // The newest comes first, so index 0 is the commented status, 1 the one with the picture and 2
    // the one full of escapes. Together they cover the optional fields as well as the text.
    EXPECT_EQ(statuses[0].toObject().value("comments_count").toInt(), 1);
    EXPECT_TRUE(statuses[1].toObject().contains("original_pic"));
    EXPECT_EQ(
        statuses[2].toObject().value("text").toString(),
        QString::fromUtf8("引号\" 反斜杠\\ 换行\n回车\r制表\t\x01\x1f\x7f \xf0\x9f\x98\x80 a&b"));
}

TEST_F(ApiMethods, ShowAndDestroy) {
    const qint64 id = add("to be removed");
    EXPECT_EQ(get("t/show?id=" + std::to_string(id), m_token)->status, 200);
    // An id that is no number or is absent is a 400; a well-formed id that names nothing is a 404.
    EXPECT_EQ(get("t/show?id=abc", m_token)->status, 400);
    EXPECT_EQ(get("t/show", m_token)->status, 400);

    const auto destroyed = postForm("t/destroy", "id=" + std::to_string(id), m_token);
    ASSERT_EQ(destroyed->status, 200) << destroyed->body;
    // Destroying answers with the status it removed, so the caller can still see its text.
    EXPECT_EQ(jsonOf(destroyed).value("text").toString(), QStringLiteral("to be removed"));
    const auto gone = get("t/show?id=" + std::to_string(id), m_token);
    EXPECT_EQ(gone->status, 404);
    EXPECT_EQ(jsonOf(gone).value("error_code").toInt(), ApiErrors::kStatusNotFound);
    // A second destroy of the same id finds nothing and is refused, so a repeated request does not
    // pass for a success.
    EXPECT_EQ(postForm("t/destroy", "id=" + std::to_string(id), m_token)->status, 404);
    EXPECT_EQ(statusCount(m_token), 0);
}

TEST_F(ApiMethods, UsersShow) {
    // The account is known by this fixed uid, and it comes back both as a number and as a string.
    // Any other, such as 42 below, is a 404.
    add("one");
    const auto me = get("users/show?uid=1000000001", m_token);
    ASSERT_EQ(me->status, 200) << me->body;
    const QJsonObject user = jsonOf(me);
    EXPECT_EQ(user.value("id").toInteger(), 1000000001);
    EXPECT_EQ(user.value("idstr").toString(), QStringLiteral("1000000001"));
    EXPECT_FALSE(user.value("name").toString().isEmpty());
    // Depends on the status added at the start of the test; the count follows what was published.
    EXPECT_EQ(user.value("statuses_count").toInteger(), 1);
    EXPECT_EQ(get("users/show?uid=42", m_token)->status, 404);
    EXPECT_EQ(get("users/show", m_token)->status, 400);
}

TEST_F(ApiMethods, CommentsAreCreatedAndListed) {
    const qint64 id = add("commented");
    const auto first =
        postForm("comments/create",
                 "id=" + std::to_string(id) + "&comment=" + programEncode(QStringLiteral("好 a&b")),
                 m_token);
    ASSERT_EQ(first->status, 200) << first->body;
    EXPECT_EQ(jsonOf(first).value("text").toString(), QStringLiteral("好 a&b"));
    EXPECT_EQ(jsonOf(first).value("status").toObject().value("id").toInteger(), id);
    // The answer is not checked here; the list below must hold two comments, which covers it.
    postForm("comments/create", "id=" + std::to_string(id) + "&comment=second", m_token);

    const QJsonObject listed = jsonOf(get("comments/show?id=" + std::to_string(id), m_token));
    EXPECT_EQ(listed.value("total_number").toInteger(), 2);
    const QJsonArray comments = listed.value("comments").toArray();
    ASSERT_EQ(comments.size(), 2);
    // Comments are listed newest first, like the timeline.
    EXPECT_EQ(comments[0].toObject().value("text").toString(), QStringLiteral("second"));
    EXPECT_EQ(
        jsonOf(get("t/show?id=" + std::to_string(id), m_token)).value("comments_count").toInt(), 2);

    // An empty comment and one on a status that does not exist are both refused, and the final
    // count of 2 shows that neither was stored.
    EXPECT_EQ(
        postForm("comments/create", "id=" + std::to_string(id) + "&comment=", m_token)->status,
        400);
    EXPECT_EQ(postForm("comments/create", "id=1&comment=x", m_token)->status, 404);
    EXPECT_EQ(jsonOf(get("comments/show?id=" + std::to_string(id), m_token))
                  .value("total_number")
                  .toInteger(),
              2);
}

TEST_F(ApiMethods, ConcurrentPublishersLoseNothing) {
    constexpr int kThreads = 8, kEach = 15;
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, with each thread appending only to its own
    // inner vector, so no lock is needed.
    std::vector<std::vector<qint64>> ids(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run. The captures
        // by reference stay valid since all threads are joined before the function ends.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const auto res = postForm(
                    "t/add", "status=t" + std::to_string(t) + "-" + std::to_string(i), m_token);
                // A failed request adds no id, so it shows up as a shortfall in the totals below.
                if (res && res->status == 200)
                    ids[t].push_back(jsonOf(res).value("id").toInteger());
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<qint64> unique;
    for (const auto& list : ids) unique.insert(list.begin(), list.end());
    // A set drops duplicates, so 8 threads with 15 posts each reach 120 only if every post
    // succeeded and no id was handed out twice.
    EXPECT_EQ(unique.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_EQ(statusCount(m_token), kThreads * kEach);
}

}  // namespace

namespace {

// A second sandbox must not share a port that one already listens on.
TEST(SandboxPort, BusyPortIsRefused) {
    const SandboxConfig config{"1", "2", "http://127.0.0.1/cb", "a", "p"};
    SandboxServer first(config);
    // Port 0 lets the system choose a free port; the returned number is the one really in use.
    const int port = first.start(0);
    SandboxServer second(config);
    EXPECT_THROW(second.bind(port), ListenError);
    // The failed bind must also leave the first server answering.
    EXPECT_EQ(httplib::Client("127.0.0.1", port).Get("/wiki/")->status, 200);
}

}  // namespace
