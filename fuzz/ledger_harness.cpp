// Drives the data sets over a file of arbitrary bytes the way a user would: open, browse, search, edit, save.
#include "ledger_harness.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "ledgerdatasets.h"

namespace {

void removeFiles(const std::string& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
}

// Runs one step; a data set error is a told failure, the run goes on as the program would.
template <typename Step>
void attempt(Step step)
{
    try {
        step();
    } catch (const EDatabaseError&) {
    }
}

// Reads every field of every row, as grids and edits do, then walks back.
void browse(TSqliteTable& t)
{
    if (!t.Active())
        return;
    attempt([&] {
        t.First();
        for (int i = 0; i < 200 && !t.Eof(); ++i) {
            for (TField* f : t.Fields()) {
                (void)f->AsString();
                (void)f->AsNumber();
                (void)f->IsNull();
            }
            for (int c = 0; c < t.ColumnCount(); ++c)
                (void)t.ValueAt(t.CurrentRow(), c);
            t.Next();
        }
        t.Last();
        t.Prior();
    });
}

void editFirst(TSqliteTable& t, const char* field, const char* text)
{
    if (!t.Active())
        return;
    attempt([&] {
        t.First();
        t.Edit();
        t.FieldByName(field)->SetAsString(text);
        t.Post();
    });
}

} // namespace

void runLedgerOnBytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    removeFiles(path);
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        LedgerDataSets l(path);
        // As at start-up, the sales are opened only once the customers are; the stock is tried on its own
        // so that a broken customer table does not hide the rest of the file.
        bool customers = false;
        attempt([&] {
            l.TCust.Open();
            customers = true;
        });
        if (customers)
            attempt([&] { l.TSales.Open(); });
        attempt([&] { l.TStock.Open(); });
        for (TSqliteTable* t : l.TableDataSets())
            t->SetBusyTimeout(0);

        browse(l.TCust);
        browse(l.TStock);
        if (l.TCust.Active()) {
            // Each move of the customer reloads the sales, writing what is pending first.
            attempt([&] {
                l.TCust.First();
                for (int i = 0; i < 6 && !l.TCust.Eof(); ++i) {
                    browse(l.TSales);
                    l.TCust.Next();
                }
            });
            attempt([&] { l.TCust.Locate("CustName", "a'; --%", loCaseInsensitive | loPartialKey); });
        }
        if (l.TSales.Active()) {
            attempt([&] {
                l.TSales.Append();
                l.TSales.FieldByName("itemNum")->SetAsString("FZ-1");
                l.TSales.FieldByName("price")->SetAsFloat(1.25);
                l.TSales.Post();
            });
            editFirst(l.TSales, "item", "edited 'sale'");
            attempt([&] { l.TSales.ApplyUpdates(); });
            attempt([&] {
                l.TSales.First();
                l.TSales.Delete();
            });
            attempt([&] { l.TSales.ApplyUpdates(); });
        }
        editFirst(l.TCust, "CustName", "edited \"customer\"");
        editFirst(l.TStock, "item", "edited; item --");
        attempt([&] { l.TStock.Locate("itemNum", "%_", loCaseInsensitive | loPartialKey); });
        attempt([&] {
            if (l.TStock.Active() && !l.TStock.IsEmpty()) {
                l.TStock.Last();
                l.TStock.Delete();
            }
        });
        // Writing the customers settles their edit first, which reloads the sales: a sales error is raised
        // after the customers are written, for the program to show.
        for (TSqliteTable* t : {&l.TStock, &l.TCust}) {
            if (t->Active())
                attempt([&] { t->ApplyUpdates(); });
        }
        // The rest is written as the data sets close, in component order.
    }
    removeFiles(path);
}
