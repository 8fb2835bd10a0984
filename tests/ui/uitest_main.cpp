// main() of the control tests: one TApplication for the whole run, in a fixed locale.
#include <gtest/gtest.h>

#include <QLocale>

#include "application.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TApplication app(argc, argv);
    app.SetTitle(QStringLiteral("Orvane test"));
    return RUN_ALL_TESTS();
}
