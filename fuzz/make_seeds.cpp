// Writes the fuzz target's seed files: a ledger (from the given .sql files, or the schema with a few rows),
// the same ledger with odd values, and the bad files of the fault tests.
// Usage: orvane_fuzz_seeds OUTDIR [ledger.sql ...]
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>


namespace {

// An unopenable or missing file yields an empty string rather than an error, which is how main
// detects an unreadable schema.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // Truncates, so rerunning the tool replaces each seed instead of appending to it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A database made by running `sql`, returned as its bytes.
std::string database(const std::filesystem::path& scratch, const std::string& sql)
{
    // Starts from no file so each seed holds only what `sql` creates, never tables left by the
    // previous seed built at the same scratch path.
    std::filesystem::remove(scratch);
    sqlite3* db = nullptr;
    // Any failure, in opening or in any statement of `sql`, ends the whole tool with status 1, so
    // no partial seed set is left looking complete.
    if (sqlite3_open(scratch.string().c_str(), &db) != SQLITE_OK
        || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "seed: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    // Closed before reading back, so the bytes read are the finished file.
    sqlite3_close(db);
    std::string bytes = readFile(scratch);
    std::filesystem::remove(scratch);
    return bytes;
}

// Appended after the schema text, so the schema must create cust, sales and stock taking 6, 7 and
// 4 values per row.
constexpr const char* kRows =
    "INSERT INTO cust VALUES (1,'Ann','1 Hill St','Ashby','3000','VIC'),(2,'Bob','2 Dale Rd','Burnie','7320','TAS');"
    "INSERT INTO sales VALUES ('AB-10',1,1,40066,40067,'Widget',12.5),('CD-20',2,1,40070,NULL,'Gadget',3.25),"
    " ('EF-30',3,2,40080,40081,'Gizmo',99);"
    "INSERT INTO stock VALUES (1,'Widget',12.5,'AB-10'),(2,'Gadget',3.25,'CD-20'),(3,'Gizmo',99,'EF-30');";

} // namespace

int main(int argc, char** argv)
{
    // Usage errors return 2; seed failures return 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [ledger.sql ...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);
    const std::filesystem::path scratch = out / ".scratch.db3";

    // ORVANE_SCHEMA_SQL comes from the build; an empty read means the file could not be read.
    const std::string schema = readFile(ORVANE_SCHEMA_SQL);
    if (schema.empty()) {
        std::fprintf(stderr, "seed: cannot read %s\n", ORVANE_SCHEMA_SQL);
        return 1;
    }
    std::string ledgerSql;
    // Listed files are joined in argument order, each followed by a newline; only when none are
    // given does the built-in schema with kRows become the ledger.
    for (int i = 2; i < argc; ++i)
        ledgerSql += readFile(argv[i]) + "\n";
    if (ledgerSql.empty())
        ledgerSql = schema + kRows;
    const std::string ledger = database(scratch, ledgerSql);
    writeFile(out / "ledger.db3", ledger);

    // Values a reader must survive: quotes and a comment marker in a name, all-NULL rows, a
    // 9000-character name, text where dates and numbers go, a negative date, 1e308, and the
    // largest 32-bit signed key.
    writeFile(out / "odd-values.db3",
              database(scratch, schema + kRows +
                                    "INSERT INTO cust VALUES (3,'O''Brien \"x\"; --',NULL,NULL,NULL,NULL),"
                                    " (NULL,NULL,NULL,NULL,NULL,NULL), (4, printf('%.*c', 9000, 'a'), '', '', '', '');"
                                    "INSERT INTO sales VALUES ('ZZ',4,1,'2009-09-10','x',NULL,'abc'),"
                                    " (NULL,NULL,1,NULL,NULL,NULL,NULL), ('YY',5,3,40000.5,-1,'\xF0\x9F\xA7\xBE',1e308);"
                                    "INSERT INTO stock VALUES (4,'Big',12,'BG-1'),(2147483647,'Max',1,'MX-1');"));
    // A key beyond the 32-bit range.
    writeFile(out / "key-too-big.db3",
              database(scratch, schema + kRows + "INSERT INTO stock VALUES (5000000000,'x',1,'X');"));
    // The trigger aborts every stock update, so a write of stock fails.
    writeFile(out / "unique-index.db3",
              database(scratch, schema + kRows +
                                    "CREATE UNIQUE INDEX sales_id ON sales(ID);"
                                    "CREATE TRIGGER refuse BEFORE UPDATE ON stock BEGIN SELECT RAISE(ABORT,'no'); END;"));
    // The checkpoint empties the write-ahead log into the main file, so the bytes read back hold
    // the rows.
    writeFile(out / "wal-mode.db3",
              database(scratch, "PRAGMA journal_mode=WAL;" + schema + kRows +
                                    "PRAGMA wal_checkpoint(TRUNCATE);"));

    // A fixed seed makes random-bytes identical on every run.
    std::mt19937 rng(6);
    std::string random(4096, '\0');
    for (char& b : random)
        b = static_cast<char>(rng() & 0xFF);
    writeFile(out / "random-bytes", random);
    writeFile(out / "empty", "");
    writeFile(out / "text", "CustName,Addr,Suburb\nAnn,1 Hill St,Ashby\nBob,2 Dale Rd,Burnie\n");
    writeFile(out / "truncated.db3", ledger.substr(0, ledger.size() / 2));
    std::string corrupted = ledger;
    // Only a ledger of at least 8192 bytes is changed: bytes 4096 to 4111 become 0xFF; a smaller
    // one is written unchanged.
    if (corrupted.size() >= 2 * 4096)
        corrupted.replace(4096, 16, std::string(16, '\xFF'));
    writeFile(out / "corrupted-page.db3", corrupted);
    return 0;
}
