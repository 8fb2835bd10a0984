// A program killed while it writes leaves a sound file holding whole transactions only.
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
constexpr int kTrials = 30;
constexpr int kBaseRows = 3;  // the stock items of the ledger before the write

// A child with 10 000 new stock items pending; it writes a byte to `ready` just before it writes them
// to the file, and exits 0 when the write succeeded. No connection is open in the parent across the fork.
pid_t startWriter(const std::string& path, int& ready)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        int rc = 3;
        try {
            Ledger l(path);
            l.TStock.Open();
            for (int i = 0; i < kRows; ++i)
                appendStock(l.TStock, "Item " + std::to_string(i), i * 0.25, "K-" + std::to_string(i));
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
    ready = fds[0];
    return pid;
}

bool waitReady(int ready)
{
    char go = 0;
    const bool ok = read(ready, &go, 1) == 1 && go == 'g';
    close(ready);
    return ok;
}

class KilledWrite : public ::testing::Test {
protected:
    void SetUp() override { makeLedger(base, kLedgerRows); }

    TempDir dir;
    std::string base = dir.file("base.db3");
};

TEST_F(KilledWrite, FileHoldsWholeTransactionsOnly)
{
    // One undisturbed run gives the length of the write, so the kills fall across all of it.
    const std::string calibration = dir.file("calibration.db3");
    std::filesystem::copy_file(base, calibration);
    int ready = -1;
    pid_t pid = startWriter(calibration, ready);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(waitReady(ready));
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    ASSERT_EQ(Sql(calibration).count("stock"), kBaseRows + kRows);

    std::mt19937 rng(20091);
    std::uniform_int_distribution<long long> when(0, length.count() * 5 / 4);
    int partial = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string path = dir.file("trial-" + std::to_string(trial) + ".db3");
        std::filesystem::copy_file(base, path);
        pid = startWriter(path, ready);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(waitReady(ready));
        std::this_thread::sleep_for(std::chrono::microseconds(when(rng)));
        kill(pid, SIGKILL);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "status " << status;

        ASSERT_EQ(integrityCheck(path), "ok");
        Sql db(path);
        const long long written = db.count("stock") - kBaseRows;
        EXPECT_TRUE(written % kBatch == 0 || written == kRows) << written << " rows: a transaction was cut";
        EXPECT_EQ(db.one("SELECT count(DISTINCT ID) || ' ' || ifnull(max(ID), 0) FROM stock WHERE ID > 3"),
                  std::to_string(written) + " " + std::to_string(written ? kBaseRows + written : 0));
        EXPECT_EQ(db.one("SELECT group_concat(ID || ':' || item) FROM stock WHERE ID <= 3"), "1:Widget,2:Gadget,3:Gizmo");
        if (written > 0 && written < kRows)
            ++partial;

        Ledger l(path);
        l.TStock.Open();
        EXPECT_EQ(l.TStock.RecordCount(), kBaseRows + written);
        EXPECT_EQ(l.TStock.NextKey(), kBaseRows + written + 1);
    }
    RecordProperty("killed_between_batches", partial);
}

} // namespace
