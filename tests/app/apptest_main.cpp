// Test entry for the window tests: one TApplication for the whole run, so errors reach the real error box.
#include "apptestsupport.h"

#include "application.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Also when ctest lists the tests, which runs this without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Orvane - SQLlite3"));
    TApplication::SetKillHandler(CountKillRequest);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
