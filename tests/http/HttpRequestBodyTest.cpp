// send(RequestBody): pieces on the wire in order, files streamed from disk,
// and files that are not what the body was assembled with.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <exception>
#include <random>
#include <thread>

#include "http/HttpRequest.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/PausingReceiver.h"

namespace {

using Kind = BodyFileError::Kind;

// The same seed gives the same bytes on every run, so a failure can be repeated. Varied content
// also makes a skipped, repeated or swapped chunk show up in a comparison, which a constant fill
// would hide.
QByteArray randomBytes(qsizetype n, unsigned seed) {
    QByteArray bytes(n, Qt::Uninitialized);
    std::mt19937 rng(seed);
    for (char& b : bytes) b = static_cast<char>(rng());
    return bytes;
}

// ASSERT_* needs a function returning void, and a failure leaves only this helper, not the calling
// test. The file is closed when f goes out of scope, so the bytes are on disk for whoever opens
// the path next.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

BodyPiece bytesPiece(const QByteArray& bytes) { return {bytes, QString(), 0}; }
// The size is what the caller claims and is not looked up here, which lets tests declare a length
// the file does not have.
BodyPiece filePiece(const QString& path, qint64 size) { return {QByteArray(), path, size}; }

// gtest builds a new fixture for each test, so the directory and the server's list of requests
// start empty. Checks on the number of requests rely on that.
class RequestBodyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString file(const char* name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        writeFile(path, bytes);
        return path;
    }

    QTemporaryDir m_dir;
    LoopbackServer m_server;
};

}  // namespace

TEST_F(RequestBodyTest, PiecesGoOutInOrderWithTheirTotalLength) {
    // The extra 3 bytes keep the length off any power-of-two buffer boundary, so the last read is
    // a short one.
    const QByteArray big = randomBytes(5 * 1024 * 1024 + 3, 1);  // several upload buffers
    const QString bigPath = file("big.bin", big);
    // The _qba literal keeps the NUL, giving 6 bytes, the size declared for this file below. Taken
    // as a plain C string it would end after 4.
    const QString smallPath = file("small.bin", "\r\n--\0x"_qba);
    const QString emptyPath = file("empty.bin", {});
    const struct {
        const char* what;
        const char* method;
        RequestBody body;
        QByteArray expected;
    } cases[] = {
        {"nothing", "POST", {}, {}},
        {"memory only", "POST", {{bytesPiece("a=1"), bytesPiece("&b=2")}}, "a=1&b=2"},
        {"files between bytes",
         "POST",
         {{bytesPiece("head"), filePiece(smallPath, 6), bytesPiece({}), filePiece(emptyPath, 0),
           filePiece(bigPath, big.size()), bytesPiece("tail")}},
         "head" + "\r\n--\0x"_qba + big + "tail"},
        {"the same file twice, another method",
         "PUT",
         {{filePiece(smallPath, 6), filePiece(smallPath, 6)}},
         "\r\n--\0x\r\n--\0x"_qba},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpRequest request(RequestContext{});
        request.open(QString::fromLatin1(c.method), QString::fromStdString(m_server.url("/in")));
        request.send(c.body);
        EXPECT_EQ(request.status(), 200);
        const LoopbackServer::Request got = m_server.lastRequest();
        EXPECT_EQ(got.method, c.method);
        // The length covers all pieces, empty ones adding nothing: the mixed case comes to 4 + 6 +
        // 0 + 0 + 5242883 + 4 = 5242897.
        EXPECT_EQ(got.header("Content-Length"), std::to_string(c.expected.size()));
        // EXPECT_TRUE on the comparison keeps a failure from printing megabytes of binary data, as
        // EXPECT_EQ would.
        EXPECT_TRUE(got.body == c.expected.toStdString());
    }
}

// A 307 sends the body again: curl rewinds it, files included.
TEST_F(RequestBodyTest, ARedirectThatKeepsThePostSendsTheWholeBodyAgain) {
    const QByteArray bytes = randomBytes(3 * 1024 * 1024, 2);
    const QString path = file("pic.bin", bytes);
    // Status 307 obliges the client to repeat the method and body at the new address, whereas
    // after a 301 or 302 clients commonly turn a POST into a GET without one.
    m_server.setReply("/start", {307, {{"Location", "/end"}}, "moved", false});
    HttpRequest request(RequestContext{});
    request.open("POST", QString::fromStdString(m_server.url("/start")));
    request.send(RequestBody{{bytesPiece("<"), filePiece(path, bytes.size()), bytesPiece(">")}});
    const auto all = m_server.requests();
    ASSERT_EQ(all.size(), 2u);
    // Not "<" + ...: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
    std::string expected(1, '<');
    expected += bytes.toStdString();
    expected += '>';
    EXPECT_TRUE(all[0].body == expected);
    EXPECT_EQ(all[1].target, "/end");
    EXPECT_TRUE(all[1].body == expected);
}

TEST_F(RequestBodyTest, AFileNotAsSizedSendsNothing) {
    // The file holds 5 bytes, so a declared 4 stands for a file that has grown since the body was
    // assembled and a declared 6 for one that has shrunk.
    const QString path = file("a.bin", "12345");
    const QString missing = m_dir.filePath("missing.bin");
    const struct {
        const char* what;
        BodyPiece piece;
        Kind kind;
        QString named;
    } cases[] = {
        {"missing", filePiece(missing, 5), Kind::Unreadable, missing},
        {"larger now", filePiece(path, 4), Kind::ChangedBeforeSending, path},
        {"smaller now", filePiece(path, 6), Kind::ChangedBeforeSending, path},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpRequest request(RequestContext{});
        request.open("POST", QString::fromStdString(m_server.url("/in")));
        try {
            // Valid bytes come before the bad file, so a sender that looked at each file only on
            // reaching it would already have sent something.
            request.send(RequestBody{{bytesPiece("before"), c.piece}});
            ADD_FAILURE() << "no error";
        } catch (const BodyFileError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.path(), c.named);
            EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
            EXPECT_FALSE(e.whileSending());
        }
    }
    // Checked once after all the cases: not even a request head may have reached the server.
    EXPECT_TRUE(m_server.requests().empty());
}

// The receiver stops reading after 1 MiB and the file changes meanwhile: the
// transfer must stop short of the declared length and say which file and why.
TEST_F(RequestBodyTest, AFileThatChangesWhileSentCutsTheTransferOff) {
    constexpr qint64 kSize = 48 * 1024 * 1024;  // far more than the socket buffers hold
    const QByteArray bytes = randomBytes(kSize, 3);
    const QString first = m_dir.filePath("first.bin");
    const QString second = m_dir.filePath("second.bin");
    // Sets access and modification time alike, to a whole second.
    const auto setModified = [](const QString& path, time_t seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    // Each change runs once the receiver has taken its first 1 MiB, while most of the first file
    // is still unsent. The lambdas capture the paths by reference and are called only within this
    // test.
    const struct {
        const char* what;
        std::function<void()> change;
        Kind kind;
        QString named;
    } cases[] = {
        {"shrinks", [&] { ASSERT_TRUE(QFile::resize(first, kSize / 2)); }, Kind::Shrank, first},
        {"grows",
         [&] {
             QFile f(first);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write("!");
         },
         Kind::Grew, first},
        {"changed in place",
         [&] {
             // ReadWrite does not truncate, so one byte at the start is overwritten and the size
             // stays the same. That byte has already been sent, which leaves the modification time
             // as the sign of the change.
             QFile f(first);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write("x");
             f.close();
             // The time is set by hand because a write so soon after the file's creation could
             // fall within the same clock tick. It must follow close(), since flushing the
             // buffered byte would update the time again.
             setModified(first, 1000000000);
         },
         Kind::Modified, first},
        {"next file replaced",
         [&] {
             const QString other = m_dir.filePath("other.bin");
             writeFile(other, "tiny");
             // The rename puts another file under the same path with the same 4 bytes, so neither
             // size nor content gives it away. The sender is still busy with the first file and
             // has yet to reach this one.
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(second).constData()),
                       0);
         },
         Kind::Replaced, second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are rewritten for every case, because the previous one left them changed.
        writeFile(first, bytes);
        writeFile(second, "tiny");
        PausingReceiver receiver(1 << 20, c.change);
        const RequestBody body{{bytesPiece("head"), filePiece(first, kSize), filePiece(second, 4),
                                bytesPiece("tail")}};
        HttpRequest request(RequestContext{});
        request.open("POST", QString::fromStdString(receiver.url()));
        try {
            request.send(body);
            ADD_FAILURE() << "no error";
        } catch (const BodyFileError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.path(), c.named);
            EXPECT_TRUE(e.message().contains(c.named)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("上传已中止")))
                << e.message().toStdString();
            EXPECT_TRUE(e.whileSending());
        }
        receiver.finish();
        // The declared length was fixed from the sizes in the body, 4 + 50331648 + 4 + 4 =
        // 50331660, and a later change to a file does not alter it. Receiving less is what tells
        // the server that the upload is incomplete.
        EXPECT_EQ(receiver.declaredLength(), static_cast<std::uint64_t>(body.size()));
        EXPECT_LT(receiver.receivedLength(), receiver.declaredLength());
    }
}

// /proc's files say they are empty and are not: what follows the size counts as growth.
TEST_F(RequestBodyTest, AFileWithMoreThanItsSizeIsNotSentWhole) {
    PausingReceiver receiver(0, {});
    HttpRequest request(RequestContext{});
    request.open("POST", QString::fromStdString(receiver.url()));
    try {
        // The declared size of 0 agrees with what the file system reports, so the check before
        // sending passes and the mismatch appears only when the file is read.
        request.send(RequestBody{{bytesPiece("x"), filePiece("/proc/self/status", 0)}});
        ADD_FAILURE() << "no error";
    } catch (const BodyFileError& e) {
        EXPECT_EQ(e.kind(), Kind::Grew);
        EXPECT_TRUE(e.whileSending());
    }
    receiver.finish();
    // The declared length is just 1, for the "x", so this demands that no body byte arrived at
    // all: the growth must be noticed before the last declared byte goes out.
    EXPECT_LT(receiver.receivedLength(), receiver.declaredLength());
}

namespace {

// Runs the transfer on a thread of its own, as the window's monitor does, and
// can ask for a cancel once the receiver has paused.
struct ThreadMonitor : TransferMonitor {
    // Set only while run() is active, since the progress object belongs to the caller. It is
    // atomic because the receiver's callback reads it to ask for the cancel.
    std::atomic<TransferProgress*> progress{nullptr};
    std::int64_t uploadTotal = -1, uploaded = -1;
    void run(const std::function<void()>& perform, TransferProgress& p, const QString&) override {
        progress = &p;
        std::exception_ptr error;
        std::thread worker([&] {
            try {
                perform();
            } catch (...) {
                // An exception that escaped the thread's function would terminate the program. It
                // is carried over and rethrown after the join, so that the code calling send() can
                // catch it as usual.
                error = std::current_exception();
            }
        });
        worker.join();
        // Copied after the join, when the counts are final, and before any rethrow, so they are
        // there for failed transfers too.
        uploadTotal = p.uploadTotal.load();
        uploaded = p.uploaded.load();
        progress = nullptr;
        if (error) std::rethrow_exception(error);
    }
};

}  // namespace

TEST_F(RequestBodyTest, StreamsFromAWorkerThreadWithProgressAndCancel) {
    constexpr qint64 kSize = 32 * 1024 * 1024;
    const QString path = file("pic.bin", randomBytes(kSize, 4));
    const RequestBody body{{bytesPiece("head"), filePiece(path, kSize)}};
    ThreadMonitor monitor;
    const RequestContext context{nullptr, &monitor};
    {
        HttpRequest request(context);
        request.open("POST", QString::fromStdString(m_server.url("/in")));
        request.send(body);
        EXPECT_EQ(m_server.lastRequest().body.size(), static_cast<size_t>(body.size()));
        EXPECT_EQ(monitor.uploadTotal, body.size());
        EXPECT_EQ(monitor.uploaded, body.size());
    }
    // The callback can use the pointer without a null check: run() stores it before starting the
    // worker, and the receiver pauses only when that worker's bytes arrive. It merely sets a flag,
    // and the transfer has to notice it and stop itself.
    PausingReceiver receiver(1 << 20,
                             [&] { monitor.progress.load()->cancelRequested.store(true); });
    HttpRequest request(context);
    request.open("POST", QString::fromStdString(receiver.url()));
    try {
        request.send(body);
        ADD_FAILURE() << "no error";
    } catch (const TransportError& e) {
        EXPECT_TRUE(e.cancelled());
    }
    receiver.finish();
    EXPECT_LT(receiver.receivedLength(), receiver.declaredLength());
}

namespace {

// Samples what the request reports as sent while the receiver has stopped
// reading; the receiver reads on once the sample is taken.
class SamplingMonitor : public TransferMonitor {
public:
    // The two flags form a handshake: the receiver raises paused and waits, the monitor takes its
    // sample and raises sampled. Both are held by reference, so they must outlive the monitor.
    SamplingMonitor(const std::atomic<bool>& paused, std::atomic<bool>& sampled,
                    std::int64_t readFirst)
        : m_paused(paused), m_sampled(sampled), m_readFirst(readFirst) {}
    void run(const std::function<void()>& perform, TransferProgress& progress,
             const QString&) override {
        std::thread worker(perform);
        // Until the receiver has paused and what it read is counted (30 s at most) ...
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Both conditions are needed, as the count may lag behind what the receiver has already
        // read. The deadline keeps a stalled transfer from hanging the test here.
        while ((!m_paused.load() || progress.uploaded.load() < m_readFirst) &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // ... and a moment more, in which the socket's queue fills up.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // The sample must be taken before m_sampled is set, because the receiver then reads on and
        // the count climbs towards the full size.
        reported = progress.uploaded.load();
        total = progress.uploadTotal.load();
        m_sampled = true;
        worker.join();
    }
    std::int64_t reported = -1;
    std::int64_t total = -1;

private:
    const std::atomic<bool>& m_paused;
    std::atomic<bool>& m_sampled;
    std::int64_t m_readFirst;
};

}  // namespace

TEST(RequestProgressTest, SentCountsWhatLeftTheMachineNotWhatTheSocketTook) {
    // Declared ahead of the receiver and the monitor, which refer to them, and therefore destroyed
    // after both.
    std::atomic<bool> paused{false};
    std::atomic<bool> sampled{false};
    constexpr std::uint64_t kReadFirst = 64 * 1024;
    PausingReceiver receiver(kReadFirst, [&] {
        paused = true;
        // The 60 s allowed here exceed the monitor's 30 s wait plus its half second, so the
        // receiver does not normally resume before the sample is taken.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!sampled.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    SamplingMonitor monitor(paused, sampled, kReadFirst);
    const QByteArray body = randomBytes(32 << 20, 7);
    HttpRequest request(RequestContext{nullptr, &monitor});
    request.open("POST", QString::fromStdString(receiver.url()));
    request.send(body);
    receiver.finish();
    // The pause must not cost any data: once reading resumes, all 32 MiB arrive.
    EXPECT_EQ(receiver.receivedLength(), std::uint64_t(body.size()));
    EXPECT_EQ(monitor.total, body.size());
    // The receiver had read 64 KiB and its kernel took some more (130-190 KiB
    // were counted here); counted as handed to the socket it was 4 MiB.
    EXPECT_GE(monitor.reported, std::int64_t(kReadFirst));
    // The 1 MiB bound lies well above the counts seen here and well below the 4 MiB of the other
    // way of counting, leaving room for kernels that buffer more.
    EXPECT_LE(monitor.reported, std::int64_t(1) << 20);
}
