// The database file: one sandbox at a time, and a write-ahead log that stays
// within its bound however long the writes go on.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxErrors.h"

namespace {

qint64 valueOf(SandboxDatabase& db, const char* sql) {
    std::lock_guard lock(db.lock());
    SandboxDatabase::Statement query(db, sql);
    return query.step() ? query.integer(0) : -1;
}

qint64 rowsIn(SandboxDatabase& db) { return valueOf(db, "SELECT count(*) FROM rows"); }

}  // namespace

TEST(SandboxDatabase, ASecondOpeningOfTheSameFileIsRefusedUntilTheFirstCloses) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("sandbox.db").toStdString();
    {
        SandboxDatabase first(path);
        try {
            SandboxDatabase second(path);
            FAIL() << "a second sandbox opened the same database";
        } catch (const DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("another sandbox holds it"), std::string::npos)
                << e.what();
        }
        // In memory, nothing is shared.
        SandboxDatabase apart("");
    }
    SandboxDatabase again(path);
}

// Checkpoints in the background are never woken here: only the writer's own,
// past the bound, keep the log from growing with every commit.
TEST(SandboxDatabase, TheLogStaysWithinItsBoundUnderEndlessCommitsAndLosesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("sandbox.db").toStdString();
    const WalCheckpointer::Frames frames{1 << 30, 200};
    constexpr int kCommits = 2000;  // ten bounds' worth, a page or more each
    {
        SandboxDatabase db(path, frames);
        {
            std::lock_guard lock(db.lock());
            db.exec("CREATE TABLE rows (id INTEGER PRIMARY KEY, bytes BLOB)");
        }
        const std::string bytes(3000, 'x');
        for (int i = 0; i < kCommits; ++i) {
            db.commitTogether(
                [&] {
                    SandboxDatabase::Statement(db, "INSERT INTO rows (bytes) VALUES (?)")
                        .bindBlob(1, bytes)
                        .run();
                },
                [] {});
        }
        const auto logBytes = std::filesystem::file_size(path + "-wal");
        // A frame is a page and its header; two bounds leave room for the
        // commits made past the bound before the copy.
        const auto frameBytes = static_cast<uintmax_t>(valueOf(db, "PRAGMA page_size") + 24);
        EXPECT_LT(logBytes, 2u * frames.bound * frameBytes)
            << "log of " << logBytes << " bytes after " << kCommits << " commits";
        EXPECT_EQ(rowsIn(db), kCommits);
    }
    SandboxDatabase reopened(path);
    EXPECT_EQ(rowsIn(reopened), kCommits);
}
