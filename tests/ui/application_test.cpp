// The application object: title and icon kept apart from captions, and the default error box.
#include "application.h"

#include <QPixmap>
#include <QWidget>

#include <stdexcept>

#include "database_error.h"
#include "formerror.h"
#include "uitest_fixture.h"

namespace {

// A receiver whose handler throws what it is given, as a handler of the program might.
class Thrower : public QObject {
public:
    // Set for each case; event() calls it on a QEvent::User.
    std::function<void()> raise;
    bool event(QEvent* event) override
    {
        // Only the user event raises; every other event goes on to QObject::event.
        if (event->type() == QEvent::User)
            raise();
        return QObject::event(event);
    }
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kill handler only counts, so pressing Cancel in a test ends no process and `kills`
        // tells how many times the program would have been killed.
        TApplication::SetKillHandler([this] { ++kills; });
    }
    void TearDown() override { TApplication::SetKillHandler(nullptr); }
    int kills = 0;
};

struct BoxTextCase {
    const char* name;
    const char* message;
    const char* firstLine;
};

// A full stop is added when the message lacks one and kept when it ends with one; an empty message
// gives "." alone.
const BoxTextCase kBoxTexts[] = {
    {"full_stop_added", "TCust : SQLITE_ERROR - no such table: cust", "TCust : SQLITE_ERROR - no such table: cust."},
    {"full_stop_kept", "The dataset is empty.", "The dataset is empty."},
    {"empty_message", "", "."},
};

class ErrorBoxText : public ::testing::TestWithParam<BoxTextCase> {};

TEST_P(ErrorBoxText, GivesMessageBlankLineAndBothChoices)
{
    // The whole box text: the message line, a blank line, then the OK and Cancel lines.
    EXPECT_EQ(TApplication::ErrorBoxText(QString::fromUtf8(GetParam().message)),
              QString::fromUtf8(GetParam().firstLine)
                  + QStringLiteral("\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program."));
}

// Each instance is named after its case, such as
// Messages/ErrorBoxText.GivesMessageBlankLineAndBothChoices/full_stop_added.
INSTANTIATE_TEST_SUITE_P(Messages, ErrorBoxText, ::testing::ValuesIn(kBoxTexts),
                         [](const auto& tp) { return std::string(tp.param.name); });

TEST_F(ApplicationTest, TitleIsKeptApartFromWindowCaptions)
{
    TApplication* app = TApplication::Instance();
    ASSERT_NE(app, nullptr);
    // The title and the caption differ only in one letter's case ("SQLlite3" against "SQLLite3"),
    // so the checks show whether either overwrote the other.
    app->SetTitle(QStringLiteral("Orvane - SQLlite3"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Orvane - SQLLite3"));
    EXPECT_EQ(app->Title(), QStringLiteral("Orvane - SQLlite3"));
    EXPECT_TRUE(QGuiApplication::applicationDisplayName() != app->Title());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvane - SQLLite3"));
    // Puts back "Orvane test", the title the error box tests expect above their boxes.
    app->SetTitle(QStringLiteral("Orvane test"));
}

TEST_F(ApplicationTest, IconBecomesEveryWindowsIcon)
{
    QPixmap picture(48, 48);
    picture.fill(Qt::darkGreen);
    TApplication::Instance()->SetIcon(QIcon(picture));
    QWidget window;
    // A new window takes the application's icon; value(0) gives an empty QSize when there are no
    // sizes, so a missing icon fails the comparison instead of reading past the list.
    EXPECT_EQ(window.windowIcon().availableSizes().value(0), QSize(48, 48));
    EXPECT_EQ(TApplication::Instance()->Icon().availableSizes().value(0), QSize(48, 48));
    // An empty icon again, so later windows do not carry the test picture.
    TApplication::Instance()->SetIcon(QIcon());
}

TEST_F(ApplicationTest, ErrorBoxShowsUnderTheTitleAndOkGoesOn)
{
    // The scripted answer presses OK on the next modal box; scriptDone is true once every scripted
    // answer has been used.
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    TApplication::Instance()->ShowException(QStringLiteral("Boom"));
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_EQ(answers.seen().back().title, QStringLiteral("Orvane test"));
    EXPECT_EQ(answers.seen().back().text, TApplication::ErrorBoxText(QStringLiteral("Boom")));
    EXPECT_EQ(kills, 0);
}

TEST_F(ApplicationTest, CancelKillsAtOnce)
{
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Cancel);
    TApplication::Instance()->ShowException(QStringLiteral("Boom"));
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_EQ(kills, 1);
}

TEST_F(ApplicationTest, ClosingTheBoxWithoutChoosingGoesOn)
{
    ModalAnswers answers;
    // NoButton stands for closing the box without choosing, which goes on like OK and kills
    // nothing.
    answers.thenPress(QMessageBox::NoButton);
    TApplication::Instance()->ShowException(QStringLiteral("Boom"));
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_EQ(kills, 0);
}

struct EscapingCase {
    const char* name;
    std::function<void()> raise;
    const char* shownText;
};

TEST_F(ApplicationTest, ExceptionsEscapingAHandlerReachTheErrorBox)
{
    // The message of the program's two error types and of a std::exception is shown with a full
    // stop added; anything else thrown shows "Unknown error.".
    const EscapingCase cases[] = {
        {"database_error", [] { throw EDatabaseError("TSales : The dataset is empty"); },
         "TSales : The dataset is empty."},
        {"form_error", [] { throw EFormError("dgCust : Data source \"fMain.dsCust\" not found"); },
         "dgCust : Data source \"fMain.dsCust\" not found."},
        {"std_exception", [] { throw std::runtime_error("bad things"); }, "bad things."},
        {"anything_else", [] { throw 42; }, "Unknown error."},
    };
    for (const EscapingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh receiver and script for each case, so one case's box cannot use up another
        // case's answer.
        Thrower receiver;
        receiver.raise = c.raise;
        ModalAnswers answers;
        answers.thenPress(QMessageBox::Ok);
        QEvent event(QEvent::User);
        // sendEvent returns false: the exception was caught and shown in the box instead of
        // leaving sendEvent.
        EXPECT_FALSE(QCoreApplication::sendEvent(&receiver, &event));
        ASSERT_TRUE(answers.scriptDone());
        // Only the first line and the blank line after it are compared; the rest of the box text
        // is checked by ErrorBoxText above.
        EXPECT_TRUE(answers.seen().back().text.startsWith(QString::fromUtf8(c.shownText) + QStringLiteral("\n\n"))) << answers.seen().back().text.toStdString();
    }
    EXPECT_EQ(kills, 0);
}

TEST_F(ApplicationTest, HandleExceptionReportsCaughtErrorsAndIgnoresNone)
{
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    TApplication::Instance()->HandleException(std::make_exception_ptr(EDatabaseError("TCust : failed")));
    ASSERT_TRUE(answers.scriptDone());
    EXPECT_EQ(answers.seen().back().text, TApplication::ErrorBoxText(QStringLiteral("TCust : failed")));
    TApplication::Instance()->HandleException(nullptr);   // nothing to show, nothing shown
}

TEST_F(ApplicationTest, GuardedRunsAndReports)
{
    // Guarded gives true when the function ran without throwing, and false once an exception has
    // been shown in the box.
    EXPECT_TRUE(Guarded([] {}));
    ModalAnswers answers;
    answers.thenPress(QMessageBox::Ok);
    EXPECT_FALSE(Guarded([] { throw EDatabaseError("nope"); }));
    EXPECT_TRUE(answers.scriptDone());
}

} // namespace
