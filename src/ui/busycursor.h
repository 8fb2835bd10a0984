// The busy cursor while a data set waits for another program's lock on the file.
#pragma once

#include "busy_wait.h"

// Installs itself as the data sets' busy-wait observer for its lifetime and shows Qt's override cursor
// Qt::WaitCursor from the first wait of an operation to the operation's end.
class BusyCursor : public orvane::db::BusyWaitObserver {
public:
    BusyCursor();
    ~BusyCursor() override;
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void waitBegins() noexcept override;
    void waitEnds() noexcept override;

private:
    orvane::db::BusyWaitObserver* m_replaced;
    int m_shown = 0; // override cursors set and not yet restored
};
