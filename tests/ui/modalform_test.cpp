// Modal showing: results from buttons, code and the close box; Enter and Escape press nothing.
#include "modalform.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "uitest_fixture.h"

namespace {

// A dialog like the program's search dialogs: an edit, OK (1) and Cancel (2).
class Dialog : public TForm {
public:
    // OK and Cancel carry modalResult 1 and 2, and the Search button carries none;
    // BindModalButtons runs last, once all the buttons exist.
    Dialog()
    {
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("okBtn"));
        ok->setProperty("modalResult", 1);
        cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancelBtn"));
        cancel->setProperty("modalResult", 2);
        plain = new QPushButton(QStringLiteral("Search"), this);
        layout->addWidget(edit);
        layout->addWidget(ok);
        layout->addWidget(cancel);
        layout->addWidget(plain);
        BindModalButtons();
    }
    QLineEdit* edit;
    QPushButton* ok;
    QPushButton* cancel;
    QPushButton* plain;
};

// Runs `step` inside the modal loop once the dialog shows.
void whenShown(Dialog& dialog, std::function<void()> step)
{
    // The function lives in a shared object that it captures itself, so every copy handed to a
    // timer reaches the same state.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [&dialog, step, poll] {
        // The dialog is not yet shown when this is queued, so the check is posted again on each
        // pass until ShowModal has made it the active modal widget.
        if (QApplication::activeModalWidget() != &dialog) {
            QTimer::singleShot(0, *poll);
            return;
        }
        *poll = nullptr;  // the function holds itself; let it go once done
        // The function running here is the copy the timer took, so clearing the shared one above
        // leaves `step` intact.
        step();
    };
    QTimer::singleShot(0, *poll);
}

struct CloseCase {
    const char* name;
    std::function<void(Dialog&)> close;
    int result;
};

TEST(TForm, ShowModalReturnsHowTheDialogClosed)
{
    // Closing with the close box counts as Cancel.
    const CloseCase cases[] = {
        {"ok_button", [](Dialog& d) { QTest::mouseClick(d.ok, Qt::LeftButton); }, mrOk},
        {"cancel_button", [](Dialog& d) { QTest::mouseClick(d.cancel, Qt::LeftButton); }, mrCancel},
        {"close_box", [](Dialog& d) { d.close(); }, mrCancel},
        {"code", [](Dialog& d) { d.SetModalResult(mrOk); }, mrOk},
    };
    // A single dialog serves every case, so each ShowModal must also work again after the dialog
    // was closed before.
    Dialog dialog;
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        whenShown(dialog, [&dialog, &c] { c.close(dialog); });
        EXPECT_EQ(dialog.ShowModal(), c.result);
        EXPECT_EQ(dialog.ModalResult(), c.result);
        // However it closed, the dialog is hidden once ShowModal returns.
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(TForm, EnterAndEscapePressNoButtonAndAZeroResultKeepsItOpen)
{
    Dialog dialog;
    bool stillOpen = false;
    whenShown(dialog, [&] {
        dialog.edit->setFocus();
        // Return, Enter and Escape in the edit must neither press OK nor close the dialog.
        QTest::keyClick(dialog.edit, Qt::Key_Return);
        QTest::keyClick(dialog.edit, Qt::Key_Enter);
        QTest::keyClick(dialog.edit, Qt::Key_Escape);
        dialog.ok->setFocus();
        QTest::keyClick(dialog.ok, Qt::Key_Return);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Setting no result while the dialog shows must not close it.
        dialog.SetModalResult(mrNone);
        QTest::mouseClick(dialog.plain, Qt::LeftButton);
        // Read inside the modal loop, before the Cancel click below ends it.
        stillOpen = dialog.isVisible() && dialog.ModalResult() == mrNone;
        QTest::mouseClick(dialog.cancel, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_TRUE(stillOpen);
    // OK is neither the default nor an auto-default button, which is why Return pressed nothing.
    EXPECT_FALSE(dialog.ok->isDefault());
    EXPECT_FALSE(dialog.ok->autoDefault());
}

TEST(TForm, ShowModalStartsWithNoResult)
{
    Dialog dialog;
    dialog.SetModalResult(mrOk);   // not showing: only remembered
    int seenAtStart = -1;
    whenShown(dialog, [&] {
        // The result set before showing must be cleared when ShowModal starts.
        seenAtStart = dialog.ModalResult();
        dialog.SetModalResult(mrCancel);
    });
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_EQ(seenAtStart, mrNone);
}

} // namespace
