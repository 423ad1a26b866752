// Many clients at once, and clients that send or read slowly: none of them
// may cost another client its answer.
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/RawExchange.h"
#include "tests/support/SandboxFixture.h"

namespace {

constexpr int kClients = 1500;

class ManyClients : public SandboxFixture {
protected:
    void SetUp() override {
        // A socket on each side of every connection, all in this process.
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        const rlim_t wanted = 2 * kClients + 512;
        if (files.rlim_cur < wanted && files.rlim_max >= wanted) {
            files.rlim_cur = wanted;
            setrlimit(RLIMIT_NOFILE, &files);
        }
        getrlimit(RLIMIT_NOFILE, &files);
        if (files.rlim_cur < wanted) GTEST_SKIP() << "only " << files.rlim_cur << " descriptors";
        SandboxFixture::SetUp();
        m_token = obtainToken();
    }

    std::string request(const std::string& target) const {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }

    std::string m_token;
};

bool isOk(const std::string& answer) { return answer.rfind("HTTP/1.1 200 ", 0) == 0; }

TEST_F(ManyClients, EveryRequestOfFifteenHundredKeptAliveConnectionsIsAnswered) {
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RawConnection>(m_server->port(), 10000));
        ASSERT_TRUE(clients.back()->connected()) << i;
    }
    const std::string timeline = "/2/t/home_timeline.json?access_token=" + m_token;
    // All requests sent before any answer is read, then again on the same
    // connections once every one of them waits for its next request.
    for (const std::string& target : {timeline, std::string("/oauth2/default.html")}) {
        SCOPED_TRACE(target);
        for (auto& client : clients) ASSERT_TRUE(client->send(request(target)));
        int answered = 0;
        for (auto& client : clients) answered += isOk(client->readAnswer());
        EXPECT_EQ(answered, kClients);
    }
}

TEST_F(ManyClients, SlowUploadsAndSlowReadersHoldUpNoOneElse) {
    // A picture that neither side's socket buffers can take whole.
    std::string picture = "\x89PNG\r\n\x1a\n";
    picture.resize(19u * 1024 * 1024, 'p');
    const std::string boundary = uploaderBoundary();
    const auto uploaded = postMultipart(
        "t/upload_pic", uploaderBody(boundary, {{"pic", picture, "big.png", "image/png"}}),
        boundary, m_token);
    ASSERT_TRUE(uploaded);
    ASSERT_EQ(uploaded->status, 200) << uploaded->body;
    const std::string picId = jsonOf(uploaded).value("pic_id").toString().toStdString();

    std::vector<std::unique_ptr<RawConnection>> slow;
    // Readers that ask for the picture and take nothing of it.
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<RawConnection>(m_server->port()));
        ASSERT_TRUE(slow.back()->send(request("/pic/" + picId)));
    }
    // Uploads that send the start of their body and then wait.
    const std::string body = uploaderBody(boundary, {{"pic", picture, "big.png", "image/png"}});
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawConnection>(m_server->port()));
        ASSERT_TRUE(slow.back()->send(
            "POST /2/t/upload_pic.json?access_token=" + m_token +
            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
            boundary + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
            body.substr(0, 4096)));
    }
    // The first slow reader has its answer under way.
    ASSERT_EQ(slow.front()->readSome().rfind("HTTP/1.1 200 ", 0), 0u);

    httplib::Client other("127.0.0.1", m_server->port());
    other.set_read_timeout(5, 0);
    other.set_write_timeout(5, 0);
    const std::string small = "\x89PNG\r\n\x1a\n" + std::string(30000, 's');
    const std::string target = "/2/t/upload_pic.json?access_token=" + m_token;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto page = other.Get("/");
        ASSERT_TRUE(page) << httplib::to_string(page.error());
        EXPECT_EQ(page->status, 200);
        const auto upload = other.Post(
            target.c_str(), uploaderBody(boundary, {{"pic", small, "small.png", "image/png"}}),
            ("multipart/form-data; boundary=" + boundary).c_str());
        ASSERT_TRUE(upload) << httplib::to_string(upload.error());
        ASSERT_EQ(upload->status, 200) << upload->body;
        const auto back =
            other.Get(("/pic/" + jsonOf(upload).value("pic_id").toString().toStdString()).c_str());
        ASSERT_TRUE(back) << httplib::to_string(back.error());
        EXPECT_EQ(back->body, small);
    }
}

}  // namespace
