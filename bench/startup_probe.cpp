// Loaded into the real program with LD_PRELOAD by the start-up measurement: notes when the
// application object exists and when the main window has been shown and painted, writes the times to
// $ORVANE_STARTUP_PROBE_OUT and ends the process. The program itself is not changed for it.
#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

// Milliseconds since the parent's CLOCK_MONOTONIC stamp, passed in $ORVANE_STARTUP_PROBE_T0 (ns).
double sinceStart()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    const char* t0 = std::getenv("ORVANE_STARTUP_PROBE_T0");
    double start = t0 ? std::strtod(t0, nullptr) : 0;
    return (static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec) - start) / 1e6;
}

double g_appAt = 0, g_shownAt = 0;

[[noreturn]] void finish(double paintedAt)
{
    if (const char* out = std::getenv("ORVANE_STARTUP_PROBE_OUT"))
        if (FILE* f = std::fopen(out, "w")) {
            std::fprintf(f, "app=%.3f shown=%.3f painted=%.3f\n", g_appAt, g_shownAt, paintedAt);
            std::fclose(f);
        }
    // Nothing was changed: ending here skips the closing question and writes nothing to the ledger.
    std::fflush(nullptr);
    _exit(0);
}

class Probe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        if (event->type() == QEvent::Show && !m_main && widget->isWindow() && qobject_cast<QMainWindow*>(widget)) {
            m_main = widget;
            g_shownAt = sinceStart();
        } else if (event->type() == QEvent::Paint && m_main && !m_painted && widget->window() == m_main) {
            // Let the whole first paint finish before taking the time.
            m_painted = true;
            QTimer::singleShot(0, [] { finish(sinceStart()); });
        }
        return false;
    }

private:
    QWidget* m_main = nullptr;
    bool m_painted = false;
};

void installProbe()
{
    g_appAt = sinceStart();
    QCoreApplication::instance()->installEventFilter(new Probe(QCoreApplication::instance()));
    // A start-up that never shows its window still ends.
    QTimer::singleShot(120000, [] { finish(-1); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
