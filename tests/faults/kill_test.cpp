// A program killed while it writes leaves a sound file holding whole transactions only.
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "fault_fixture.h"

namespace {

constexpr int kRows = 10000;
constexpr int kBatch = 400;
constexpr int kBatches = kRows / kBatch;
constexpr int kTrials = 30;
// Kills that must land while the write is under way; fewer, and the trials tested next to nothing.
constexpr int kMinKillsDuringWrite = kTrials * 2 / 3;
constexpr int kBaseRows = 3;  // the stock items of the ledger before the write

// Tells the parent that a transaction begins to commit; 0 lets the commit go on.
int reportCommit(void* fd)
{
    const char commit = 'c';
    [[maybe_unused]] const auto sent = write(*static_cast<int*>(fd), &commit, 1);
    return 0;
}

// A child with 10 000 new stock items pending. It writes 'g' to the pipe just before it writes them to the
// file and 'c' as each transaction begins to commit, and exits 0 when the write succeeded. No connection is
// open in the parent across the fork.
struct Writer {
    pid_t pid = -1;
    int pipe = -1;  // the parent's end; kept open until the child is reaped, so no write of it fails

    bool start(const std::string& path)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int rc = 3;
            try {
                LedgerDataSets l(path);
                l.TStock.Open();
                for (int i = 0; i < kRows; ++i)
                    appendStock(l.TStock, "Item " + std::to_string(i), i * 0.25, "K-" + std::to_string(i));
                sqlite3_commit_hook(l.TStock.Handle(), reportCommit, &fds[1]);
                const char go = 'g';
                if (write(fds[1], &go, 1) != 1)
                    _exit(4);
                rc = l.TStock.ApplyUpdates() ? 0 : 1;
            } catch (...) {
                rc = 2;
            }
            _exit(rc);
        }
        close(fds[1]);
        pipe = fds[0];
        return pid > 0;
    }

    // Waits for the byte `expected`; false when the child ended first.
    bool await(char expected)
    {
        char got = 0;
        return read(pipe, &got, 1) == 1 && got == expected;
    }

    int reap()
    {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            status = -1;
        close(pipe);
        return status;
    }
};

struct KillCase {
    const char* name;
    const char* journalMode;
};

class KilledWrite : public ::testing::TestWithParam<KillCase> {
protected:
    void SetUp() override
    {
        makeLedger(base, kLedgerRows);
        Sql(base).rows(std::string("PRAGMA journal_mode=") + GetParam().journalMode);
    }

    TempDir dir;
    std::string base = dir.file("base.db3");
};

TEST_P(KilledWrite, FileHoldsWholeTransactionsOnly)
{
    // One undisturbed run gives the length of a transaction, so that the kills fall anywhere in one.
    const std::string calibration = dir.file("calibration.db3");
    std::filesystem::copy_file(base, calibration);
    Writer writer;
    ASSERT_TRUE(writer.start(calibration));
    ASSERT_TRUE(writer.await('g'));
    const auto start = std::chrono::steady_clock::now();
    const int calibrated = writer.reap();
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_TRUE(WIFEXITED(calibrated) && WEXITSTATUS(calibrated) == 0) << "status " << calibrated;
    ASSERT_EQ(Sql(calibration).count("stock"), kBaseRows + kRows);

    // Each kill waits for a random number of commits to begin, then for a random part of a transaction.
    std::mt19937 rng(20091);
    std::uniform_int_distribution<int> commits(0, kBatches - 2);
    std::uniform_int_distribution<long long> within(0, length.count() / kBatches);
    int duringWrite = 0;
    int partial = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string path = dir.file("trial-" + std::to_string(trial) + ".db3");
        std::filesystem::copy_file(base, path);
        ASSERT_TRUE(writer.start(path));
        ASSERT_TRUE(writer.await('g'));
        bool running = true;
        for (int k = commits(rng); k > 0 && running; --k)
            running = writer.await('c');
        std::this_thread::sleep_for(std::chrono::microseconds(within(rng)));
        kill(writer.pid, SIGKILL);
        const int status = writer.reap();
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "status " << status;

        ASSERT_EQ(integrityCheck(path), "ok");
        Sql db(path);
        const long long written = db.count("stock") - kBaseRows;
        EXPECT_TRUE(written % kBatch == 0 || written == kRows) << written << " rows: a transaction was cut";
        EXPECT_EQ(db.scalar("SELECT count(DISTINCT ID) || ' ' || ifnull(max(ID), 0) FROM stock WHERE ID > 3"),
                  std::to_string(written) + " " + std::to_string(written ? kBaseRows + written : 0));
        EXPECT_EQ(db.scalar("SELECT group_concat(ID || ':' || item) FROM stock WHERE ID <= 3"), "1:Widget,2:Gadget,3:Gizmo");
        if (WIFSIGNALED(status) && written < kRows)
            ++duringWrite;
        if (written > 0 && written < kRows)
            ++partial;

        LedgerDataSets l(path);
        l.TStock.Open();
        EXPECT_EQ(l.TStock.RecordCount(), kBaseRows + written);
        EXPECT_EQ(l.TStock.NextKey(), kBaseRows + written + 1);
    }
    RecordProperty("killed_during_write", duringWrite);
    RecordProperty("killed_between_batches", partial);
    EXPECT_GE(duringWrite, kMinKillsDuringWrite) << "too few kills landed while the write was under way";
}

INSTANTIATE_TEST_SUITE_P(Faults, KilledWrite,
                         ::testing::Values(KillCase{"RollbackJournal", "delete"}, KillCase{"Wal", "wal"}),
                         [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
