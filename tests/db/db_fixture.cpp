// The shared fixture of the data set tests.
#include "db_fixture.h"

void DbTest::SetUp()
{
    m_ledger = std::make_unique<TempLedger>();
    dir = m_ledger->root();
    path = m_ledger->dbPath();
    m_sql = std::make_unique<Sql>(path);
    db = m_sql->handle();
}

void DbTest::TearDown()
{
    m_sql.reset();
    db = nullptr;
    m_ledger.reset();
}
