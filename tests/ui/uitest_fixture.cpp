// The control tests' ledger.
#include "uitest_fixture.h"

#include <QCoreApplication>

void UiTest::SetUp()
{
    // The sales are detached from a master source, so they are not filtered by customer.
    dataSets = std::make_unique<LedgerDataSets>(path);
    dataSets->TSales.SetMasterSource(nullptr);
}

void UiTest::TearDown()
{
    dataSets.reset();
}

void UiTest::open()
{
    dataSets->TSales.Open();
    dataSets->TStock.Open();
}

void ProcessEvents()
{
    // Three passes also run the events posted while handling earlier ones.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}
