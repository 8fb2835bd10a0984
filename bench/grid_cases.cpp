// The grids are virtual: scrolling the stock grid and painting what comes into view must cost the same
// over 1 000 000 rows as over 100. Only the project runs it; it needs the widgets layer.
#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <memory>

#include "datasource.h"
#include "dbgrid.h"
#include "ledger.h"
#include "ledgerdatasets.h"
#include "sqlitetable.h"
#include "suite.h"

namespace bench {
namespace {

void registerScroll(int rows, const LedgerShape& shape)
{
    addCase({names::kScrollGrid, rows, Subject::Project}, Timing::Auto, [shape](benchmark::State& state) {
        // The program's stock settings, with the default fields of a data set that has no persistent ones.
        TSqliteTable stock("TStock");
        LedgerDataSets::SetUpTable(stock, "stock");
        stock.SetFileName(ledgerFile(shape).string());
        stock.SetSaveOnClose(false);
        stock.Open();
        TDataSource source(&stock);
        {
            TDBGrid grid;
            grid.SetDataSource(&source);
            grid.resize(640, 480);
            grid.show();
            QApplication::processEvents();
            QScrollBar* bar = grid.verticalScrollBar();
            int step = 0;
            for (auto _ : state) {
                // A page down and its paint, wrapping at the end of what the grid can scroll.
                bar->setValue((++step * 20) % (bar->maximum() + 1));
                grid.viewport()->repaint();
            }
        }
        stock.Close();
    });
}

}  // namespace

void registerGridCases(const Plan& plan)
{
    registerScroll(100, LedgerShape{10, 0, 100, Layout::Plain});
    int largest = 0;
    for (int rows : plan.sizes)
        largest = std::max(largest, rows);
    if (largest > 100)
        registerScroll(largest, shapeForSize(largest, Layout::Plain));
}

}  // namespace bench
