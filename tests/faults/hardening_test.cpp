// What each connection does so that other programs and read-only files do not cost the user data:
// a short lock waits, a read-only file is told as such, a quoted name never turns into a text.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "fault_fixture.h"

namespace {

class Hardening : public ::testing::Test {
protected:
    void SetUp() override { makeLedger(path, kLedgerRows); }

    TempDir dir;
    std::string path = dir.file("ov.db3");
};

TEST_F(Hardening, EveryConnectionWaitsSecondsForALock)
{
    LedgerDataSets l(path);
    l.OpenDataSets();
    for (TSqliteTable* t : {&l.TCust, &l.TSales, &l.TStock}) {
        // The connection's busy handler is the data set's own, so SQLite's busy_timeout pragma reads 0.
        const int ms = t->BusyTimeout();
        EXPECT_GE(ms, 1000) << t->Name();
        EXPECT_LE(ms, 30000) << t->Name() << ": a lock held for good would hang the window this long";
    }
}

// The other program's lock is released well inside the default wait, whenever the write begins.
TEST_F(Hardening, ShortLockByAnotherProgramWaitsInsteadOfFailing)
{
    LedgerDataSets l(path);
    l.OpenDataSets();
    appendSale(l.TSales, "GH-40", 7.5);
    Sql other(path);
    other.exec("BEGIN EXCLUSIVE");
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.exec("COMMIT");
    });
    const bool written = l.TSales.ApplyUpdates();
    release.join();
    EXPECT_TRUE(written) << l.TSales.LastError();
    EXPECT_EQ(other.scalar("SELECT itemNum FROM sales WHERE ID = 4"), "GH-40");
}

// A quoted name that is no column must fail on every connection, never become the text "NoSuchColumn".
TEST_F(Hardening, QuotedNameThatIsNoColumnIsAnError)
{
    LedgerDataSets l(path);
    l.OpenDataSets();
    for (TSqliteTable* t : {&l.TCust, &l.TSales, &l.TStock}) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(t->Handle(), "SELECT \"NoSuchColumn\" FROM cust", -1, &stmt, nullptr);
        sqlite3_finalize(stmt);
        EXPECT_EQ(rc, SQLITE_ERROR) << t->Name();
        EXPECT_STREQ(sqlite3_errmsg(t->Handle()), "no such column: NoSuchColumn") << t->Name();
    }
}

// The file is 0444 and the program runs as a user who may not write it. Root may write anything, so a
// root run drops to 'nobody' in a child; the child reports what it saw through a pipe.
TEST_F(Hardening, ReadOnlyFileIsToldAtWriteAndKeepsTheChange)
{
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody)
            GTEST_SKIP() << "no user 'nobody' to drop to";
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        // The folder must let that user in, but not write in it (no journal can be made there either).
        ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string before = dumpLedger(path);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        std::string report;
        auto check = [&report](bool ok, const std::string& what) {
            if (!ok)
                report += what + "\n";
        };
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(77);
        if (access(path.c_str(), R_OK) != 0 || access(path.c_str(), W_OK) == 0)
            _exit(77);
        try {
            LedgerDataSets l(path);
            l.OpenDataSets();
            check(l.TStock.ReadOnly(), "the read-only file was not recognised at open");
            l.TStock.First();
            l.TStock.Edit();
            l.TStock.FieldByName("price")->SetAsFloat(13.75);
            l.TStock.Post();
            check(!l.TStock.ApplyUpdates(), "a write to a read-only file reported success");
            check(l.TStock.LastError() == "TStock : SQLITE_READONLY - attempt to write a readonly database",
                  "message: " + l.TStock.LastError());
            check(l.TStock.PendingUpdates() == 1, "the change left the pending list");
            check(l.TStock.FieldByName("price")->AsFloat() == 13.75, "the row no longer shows the change");
            l.TStock.SetSaveOnClose(false);
        } catch (const std::exception& e) {
            report += std::string("raised: ") + e.what() + "\n";
        }
        if (!report.empty() && write(fds[1], report.data(), report.size()) < 0)
            _exit(2);
        _exit(report.empty() ? 0 : 1);
    }
    close(fds[1]);
    std::string report;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        report.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "could not become a user who may read but not write the file";
    EXPECT_EQ(WEXITSTATUS(status), 0) << report;

    chmod(path.c_str(), 0644);
    EXPECT_EQ(dumpLedger(path), before);
    EXPECT_EQ(integrityCheck(path), "ok");
}

} // namespace
