// The program's message box over QMessageBox.
#include "messagedlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <array>

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpCtx*/)
{
    struct Kind {
        QMessageBox::Icon icon;
        const char* caption;
    };
    // Indexed by TMsgDlgType, so the rows keep its order.
    static constexpr std::array<Kind, 5> kinds{{
        {QMessageBox::Warning, "Warning"},
        {QMessageBox::Critical, "Error"},
        {QMessageBox::Information, "Information"},
        {QMessageBox::Question, "Confirmation"},
        {QMessageBox::NoIcon, ""},
    }};
    struct Choice {
        TMsgDlgBtn flag;
        QMessageBox::StandardButton button;
        int result;
    };
    static constexpr std::array<Choice, 4> choices{{
        {mbYes, QMessageBox::Yes, mrYes},
        {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},
        {mbCancel, QMessageBox::Cancel, mrCancel},
    }};

    // A type outside the table, such as 7, takes the mtCustom entry: no icon and an empty caption.
    const Kind& kind = kinds[static_cast<std::size_t>(type) < kinds.size() ? type : mtCustom];
    // No buttons at all shows OK alone.
    if (buttons == 0)
        buttons = mbOK;
    QMessageBox::StandardButtons standard;
    // Each known flag adds its standard button; other bits add none.
    for (const Choice& c : choices)
        if (buttons & c.flag)
            standard |= c.button;

    QMessageBox box(kind.icon, QString::fromLatin1(kind.caption), text, standard, QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageDlg"));
    // A box closed without a button must never read as Yes.
    int dismissed = mrOk;
    // Escape goes to Cancel first, then No, then OK, the same order that picks the result of a box
    // closed without a button.
    if (buttons & mbCancel) {
        box.setEscapeButton(QMessageBox::Cancel);
        dismissed = mrCancel;
    } else if (buttons & mbNo) {
        box.setEscapeButton(QMessageBox::No);
        dismissed = mrNo;
    } else if (buttons & mbOK) {
        box.setEscapeButton(QMessageBox::Ok);
    }
    box.exec();

    QAbstractButton* clicked = box.clickedButton();
    // The pressed button is matched back to its modal result; with none pressed, the escape result
    // stands.
    for (const Choice& c : choices)
        if (clicked && clicked == box.button(c.button))
            return c.result;
    return dismissed;
}
