// The status bar's automatic hint: an application event filter that follows the pointer and menus.
#include "autohint.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QVariant>

namespace {

// The property wins over the tips, even when it is false. For example, a button with a toolTip but
// showHint=false is skipped, and HintFor moves on to its parent.
bool showsHints(const QWidget* widget)
{
    const QVariant flag = widget->property("showHint");
    if (flag.isValid())
        return flag.toBool();
    return !widget->statusTip().isEmpty() || !widget->toolTip().isEmpty();
}

QString hintOf(const QWidget* widget)
{
    return widget->statusTip().isEmpty() ? widget->toolTip() : widget->statusTip();
}

bool isMenu(const QObject* object)
{
    return qobject_cast<const QMenu*>(object) || qobject_cast<const QMenuBar*>(object);
}

class AutoHint : public QObject {
public:
    // The filter is a child of the bar, so it dies with it. Installed on qApp, it sees Enter,
    // Leave and StatusTip events for every widget in every window.
    explicit AutoHint(QStatusBar* bar) : QObject(bar), m_bar(bar) { qApp->installEventFilter(this); }
    ~AutoHint() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Enter:
            // Menus are left out here; their hints arrive as StatusTip events instead.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && !isMenu(widget))
                show(HintFor(widget));
            break;
        case QEvent::Leave:
            // Back onto the parent; an Enter that follows for another widget overrides this.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && !isMenu(widget))
                show(widget->isWindow() ? QString() : HintFor(widget->parentWidget()));
            break;
        case QEvent::StatusTip:
            // Menus announce their highlighted action this way; the widgets' own status tips
            // would undo the nearest-parent rule, so only menus get through.
            if (isMenu(watched)) {
                show(static_cast<QStatusTipEvent*>(event)->tip());
                return true;
            }
            // Status tips from widgets in the bar's own window are swallowed, so Qt cannot
            // overwrite the nearest-parent hint. Tips from other windows pass through.
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->window() == m_bar->window())
                return true;
            break;
        default:
            break;
        }
        return false;
    }

private:
    void show(const QString& hint)
    {
        // The QPointer reads null once the bar is destroyed, so a late event does nothing.
        if (!m_bar)
            return;
        if (hint.isEmpty())
            m_bar->clearMessage();
        else
            m_bar->showMessage(hint);
    }

    QPointer<QStatusBar> m_bar;
};

} // namespace

QString HintFor(const QWidget* widget)
{
    // The walk climbs parents but stops at the window. For a button in a group box in a dialog, it
    // tries the button, then the group box, then the dialog, and never the dialog's owner.
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        if (showsHints(widget))
            return hintOf(widget);
    return QString();
}

void InstallAutoHint(QStatusBar* statusBar)
{
    // The object-name lookup among direct children makes a repeated call for the same bar a no-op,
    // so one bar never gets two filters.
    if (statusBar && !statusBar->findChild<QObject*>(QStringLiteral("AutoHint"), Qt::FindDirectChildrenOnly)) {
        auto* hint = new AutoHint(statusBar);
        hint->setObjectName(QStringLiteral("AutoHint"));
    }
}
