// Answers modal windows from a timer, so that a test drives the real windows without a person.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

// What a modal window showed when it was answered.
struct SeenModal {
    QString objectName;
    QString title;
    QString text;          // a message box's text; empty for other windows
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;   // a message box's button texts, '&' removed
    bool mainWindowVisible = false;  // was any main window shown at that moment
};

// Answers the modal windows that open while it lives, one scripted action each, in order. It polls, so the
// outcome does not depend on when a window appears. Several may live at once: each sees every window it
// watches, and the one made last answers it.
class ModalAnswers {
public:
    // What becomes of a window that opens once the script is done.
    enum class Beyond {
        // Closed and counted as unexpected, so that a wrong path fails instead of hanging.
        Fail,
        // For tests that show a dialog themselves: only message boxes are watched, and those beyond the
        // script are answered with their default button, or else their first.
        PressDefault,
    };
    using Action = std::function<void(QWidget*)>;

    explicit ModalAnswers(Beyond beyond = Beyond::Fail);
    ~ModalAnswers();
    ModalAnswers(const ModalAnswers&) = delete;
    ModalAnswers& operator=(const ModalAnswers&) = delete;

    ModalAnswers& then(Action action);
    // Clicks the button whose text, without '&', is `text` (e.g. "Yes", "OK", "Cancel").
    ModalAnswers& thenClick(const QString& text);
    // Presses a message box's standard button; NoButton presses Escape.
    ModalAnswers& thenPress(QMessageBox::StandardButton button);
    // Closes the window without choosing a button, as its close box does.
    ModalAnswers& thenDismiss();

    const std::vector<SeenModal>& seen() const { return m_seen; }
    int unexpected() const { return m_unexpected; }
    bool scriptDone() const { return m_script.empty(); }

    static void clickButton(QWidget* window, const QString& text);

private:
    void poll();
    bool watches(QWidget* window) const;
    void answer(QWidget* window);

    Beyond m_beyond;
    QTimer m_timer;
    std::deque<Action> m_script;
    std::vector<SeenModal> m_seen;
    QPointer<QWidget> m_handling;
    int m_unexpected = 0;
};
