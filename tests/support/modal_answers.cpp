// Scripted answers to modal windows, polled from a timer.
#include "modal_answers.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Removes every '&', so "&Yes" matches "Yes". A doubled "&&" loses both characters.
QString withoutAccelerator(QString text) { return text.remove(QLatin1Char('&')); }

// In the order they were made.
std::vector<ModalAnswers*>& liveAnswers()
{
    // Live instances in construction order. The constructor appends and the destructor erases, so
    // the last entry is always the newest.
    static std::vector<ModalAnswers*> live;
    return live;
}

// Takes a snapshot before the window is answered. Text, icon and buttons are filled only for a
// QMessageBox; every window also records whether any main window is visible.
SeenModal describe(QWidget* modal)
{
    SeenModal seen;
    seen.objectName = modal->objectName();
    seen.title = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* b : box->buttons())
            seen.buttons << withoutAccelerator(b->text());
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            seen.mainWindowVisible = true;
    return seen;
}

} // namespace

ModalAnswers::ModalAnswers(Beyond beyond) : m_beyond(beyond)
{
    liveAnswers().push_back(this);
    // Every instance polls every 5 ms. Whichever polls first records the window for all instances,
    // and m_handling keeps the others from handling it again.
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

ModalAnswers::~ModalAnswers()
{
    auto& live = liveAnswers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

ModalAnswers& ModalAnswers::then(Action action)
{
    m_script.push_back(std::move(action));
    return *this;
}

ModalAnswers& ModalAnswers::thenClick(const QString& text)
{
    return then([text](QWidget* w) { clickButton(w, text); });
}

ModalAnswers& ModalAnswers::thenPress(QMessageBox::StandardButton button)
{
    // A wrong kind of window or a missing button is recorded as a failure and the window is
    // closed, so the test goes on instead of waiting on it.
    return then([button](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) {
            ADD_FAILURE() << w->objectName().toStdString() << " is no message box";
            w->close();
        } else if (button == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else if (QAbstractButton* b = box->button(button)) {
            b->click();
        } else {
            ADD_FAILURE() << "the box \"" << box->text().toStdString() << "\" has no such button";
            box->close();
        }
    });
}

ModalAnswers& ModalAnswers::thenDismiss()
{
    return then([](QWidget* w) { w->close(); });
}

void ModalAnswers::clickButton(QWidget* window, const QString& text)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        // Takes the first visible button among all descendants whose text matches, ignoring case.
        // Hidden buttons are passed over.
        if (b->isVisible() && withoutAccelerator(b->text()).compare(text, Qt::CaseInsensitive) == 0) {
            b->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString() << " in " << window->objectName().toStdString();
    window->close();
}

bool ModalAnswers::watches(QWidget* window) const
{
    // With Fail, every modal window is watched; with PressDefault, only message boxes are.
    return m_beyond == Beyond::Fail || qobject_cast<QMessageBox*>(window);
}

void ModalAnswers::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // When no modal window is shown, m_handling is cleared, so a reused dialog that is shown again
    // is answered anew.
    if (!modal || !modal->isVisible()) {
        m_handling = nullptr;
        return;
    }
    // Answered already and still closing; the dialogs are reused, so a later showing counts anew.
    if (modal == m_handling || !watches(modal))
        return;
    // Every live instance that watches the window and has not yet recorded it records it now. The
    // last of these, the newest, answers. For example, with A made before B, both record the box
    // and B runs its next action.
    ModalAnswers* newest = nullptr;
    const SeenModal seen = describe(modal);
    for (ModalAnswers* answers : liveAnswers()) {
        if (answers->m_handling == modal || !answers->watches(modal))
            continue;
        answers->m_handling = modal;
        answers->m_seen.push_back(seen);
        newest = answers;
    }
    if (newest)
        newest->answer(modal);
}

void ModalAnswers::answer(QWidget* modal)
{
    // QPointer becomes null if the action deletes the window.
    const QPointer<QWidget> answered = modal;
    if (!m_script.empty()) {
        Action action = std::move(m_script.front());
        m_script.pop_front();
        action(modal);
    } else if (m_beyond == Beyond::Fail) {
        ++m_unexpected;
        modal->close();
    } else {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // This branch only runs under PressDefault, where watches admits only message boxes, so
        // box is not null.
        QAbstractButton* button = box->defaultButton();
        if (!button)
            button = box->buttons().value(0);
        if (button)
            button->click();
        else
            box->reject();
    }
    // If the window is gone or hidden, m_handling is cleared in every instance so the next showing
    // is answered. A window still visible keeps m_handling, so it is not answered twice.
    if (!answered || !answered->isVisible())
        for (ModalAnswers* answers : liveAnswers())
            if (answers->m_handling == answered)
                answers->m_handling = nullptr;
}
