// The busy cursor over Qt's override cursor stack.
#include "busycursor.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace {

// Cursors belong to the GUI thread; a wait on any other thread shows nothing.
bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() && qobject_cast<const QGuiApplication*>(app);
}

} // namespace

BusyCursor::BusyCursor() : m_replaced(orvane::db::setBusyWaitObserver(this)) {}

BusyCursor::~BusyCursor()
{
    orvane::db::setBusyWaitObserver(m_replaced);
    for (; m_shown > 0; --m_shown)
        QGuiApplication::restoreOverrideCursor();
}

void BusyCursor::waitBegins() noexcept
{
    if (!onGuiThread())
        return;
    // No events are handled here: the user must not act in the middle of a write.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++m_shown;
}

void BusyCursor::waitEnds() noexcept
{
    if (m_shown == 0 || !onGuiThread())
        return;
    QGuiApplication::restoreOverrideCursor();
    --m_shown;
}
