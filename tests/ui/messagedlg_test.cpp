// The message box: captions, texts and the modal result of every way to answer it.
#include "messagedlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include "uitest_fixture.h"

namespace {

// Each case gives the buttons offered, the answer the script gives and the result MessageDlg must
// return.
struct AnswerCase {
    const char* name;
    TMsgDlgButtons buttons;
    QMessageBox::StandardButton pressed;   // NoButton: closed with Escape
    int result;
};

// The dismissed rows fix the Escape result: No for Yes/No, Cancel for OK/Cancel, and OK when OK is
// the only button.
const AnswerCase kAnswers[] = {
    {"yes", mbYes | mbNo, QMessageBox::Yes, mrYes},
    {"no", mbYes | mbNo, QMessageBox::No, mrNo},
    {"yes_no_dismissed_is_no", mbYes | mbNo, QMessageBox::NoButton, mrNo},
    {"ok", mbOK | mbCancel, QMessageBox::Ok, mrOk},
    {"cancel", mbOK | mbCancel, QMessageBox::Cancel, mrCancel},
    {"ok_cancel_dismissed_is_cancel", mbOK | mbCancel, QMessageBox::NoButton, mrCancel},
    {"ok_alone", mbOK, QMessageBox::Ok, mrOk},
    {"ok_alone_dismissed", mbOK, QMessageBox::NoButton, mrOk},
};

class MessageDlgAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(MessageDlgAnswer, GivesTheModalResult)
{
    // The press is queued before MessageDlg is called, because the call blocks in its modal loop
    // until the box is answered.
    ModalAnswers answers;
    answers.thenPress(GetParam().pressed);
    EXPECT_EQ(MessageDlg(QStringLiteral("Are You Sure ?"), mtConfirmation, GetParam().buttons), GetParam().result);
    ASSERT_TRUE(answers.scriptDone());
    // The last box seen must be the one shown, carrying the asked text.
    EXPECT_EQ(answers.seen().back().text, QStringLiteral("Are You Sure ?"));
}

// Each case's name becomes its test name, so a failure points at the row.
INSTANTIATE_TEST_SUITE_P(Buttons, MessageDlgAnswer, ::testing::ValuesIn(kAnswers),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST(MessageDlg, IsAQMessageBoxNamedMessageDlgWithOnlyTheAskedButtons)
{
    QString name;
    int buttonCount = -1;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // A zero timeout fires only once MessageDlg's modal loop is processing events, when the box is
    // the active modal widget; clicking Ok ends that loop.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        name = box->objectName();
        buttonCount = static_cast<int>(box->buttons().size());
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(MessageDlg(QStringLiteral("No matching record found."), mtInformation, mbOK, 0), mrOk);
    EXPECT_EQ(name, QStringLiteral("MessageDlg"));
    // With mbOK alone, the box must hold exactly one button.
    EXPECT_EQ(buttonCount, 1);
    EXPECT_EQ(icon, QMessageBox::Information);
}

} // namespace
