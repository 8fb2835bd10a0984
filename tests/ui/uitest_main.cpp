// main() of the control tests: one TApplication for the whole run, in a fixed locale.
#include <gtest/gtest.h>

#include <QLocale>

#include "application.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests (ctest's discovery) runs without the tests' environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Orvane test"));
    return RUN_ALL_TESTS();
}
