// Centring by the frame: before a window is first shown only the frames of other windows are known.
#include "screencentre.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

namespace {

// The frame around the client area of a window that has been shown; null before.
QMargins ownFrame(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// Windows are mostly framed alike, so a frame already shown stands for one still to come.
QMargins frameOfAnotherWindow(const QWidget* window)
{
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || other->windowType() == Qt::Popup
            || other->windowType() == Qt::ToolTip)
            continue;
        if (const QMargins frame = ownFrame(other); !frame.isNull())
            return frame;
    }
    return QMargins();
}

void moveFrameToCentre(QWidget* window, const QMargins& frame)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect outer(QPoint(), window->size().grownBy(frame));
    outer.moveCenter(screen->availableGeometry().center());
    // A window's position is that of its frame.
    window->move(outer.topLeft());
}

// Centres the window again once its own frame is known, which X11 window managers tell only after
// the window is mapped; then leaves, so the user's own moves stay.
class CentreWhenFramed : public QObject {
public:
    static constexpr const char* kName = "CentreWhenFramed";

    CentreWhenFramed(QWidget* window, const QMargins& assumed) : QObject(window), m_window(window), m_assumed(assumed)
    {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Move)) {
            const QMargins frame = ownFrame(m_window);
            if (!frame.isNull()) {
                m_window->removeEventFilter(this);
                if (frame != m_assumed)
                    moveFrameToCentre(m_window, frame);
                deleteLater();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window; // the parent: it outlives this
    QMargins m_assumed;
};

} // namespace

void CentreOnScreen(QWidget* window)
{
    if (!window)
        return;
    QMargins frame = ownFrame(window);
    const bool known = !frame.isNull();
    if (!known)
        frame = frameOfAnotherWindow(window);
    moveFrameToCentre(window, frame);
    if (!known && !window->findChild<QObject*>(QLatin1String(CentreWhenFramed::kName), Qt::FindDirectChildrenOnly))
        new CentreWhenFramed(window, frame);
}
