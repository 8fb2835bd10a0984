// Data sources by name and the binding of a form's data-aware controls to them.
#include "databinding.h"

#include <QWidget>

#include "componentregistry.h"
#include "dbedit.h"
#include "dbgrid.h"
#include "dbnavigator.h"
#include "formerror.h"
#include "uitest_fixture.h"

namespace {

class DataBindingTest : public UiTest {
protected:
    // The two data sources go in under dotted names before each test and come out before the base
    // TearDown, so no name is left registered after the fixture's own clean-up.
    void SetUp() override
    {
        UiTest::SetUp();
        RegisterDataSource(QStringLiteral("fMain.dsStock"), &dataSets->dsStock);
        RegisterDataSource(QStringLiteral("fMain.dsSales"), &dataSets->dsSales);
    }
    void TearDown() override
    {
        UnregisterDataSource(QStringLiteral("fMain.dsStock"));
        UnregisterDataSource(QStringLiteral("fMain.dsSales"));
        UiTest::TearDown();
    }
};

TEST_F(DataBindingTest, NamesResolveAgainstTheOwnerFormUnlessDotted)
{
    struct Case {
        const char* name;
        const char* owner;
        TDataSource* expected;
    };
    // A bare name is looked up under its owner form: "dsStock" in fMain finds fMain.dsStock, while
    // in searchDlg nothing is registered under it. A dotted name ignores the owner, even an empty
    // one; fMain.dsCust was never registered.
    const Case cases[] = {
        {"dsStock", "fMain", &dataSets->dsStock},
        {"fMain.dsStock", "searchDlg", &dataSets->dsStock},
        {"fMain.dsSales", "", &dataSets->dsSales},
        {"dsStock", "searchDlg", nullptr},
        {"fMain.dsCust", "fMain", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDataSource(QString::fromLatin1(c.name), QString::fromLatin1(c.owner)), c.expected)
            << c.name << " in " << c.owner;
    // Once unregistered the name finds nothing; TearDown unregisters the same name again.
    UnregisterDataSource(QStringLiteral("fMain.dsSales"));
    EXPECT_EQ(FindDataSource(QStringLiteral("fMain.dsSales")), nullptr);
}

TEST_F(DataBindingTest, BindsEveryDataAwareControlThatNamesASource)
{
    QWidget form;
    // The form is not fMain, so its controls must use dotted names; the edit sits inside a panel
    // to show that controls below the form's direct children are bound too.
    form.setObjectName(QStringLiteral("searchDlg"));
    auto* panel = new QWidget(&form);
    auto* edit = new TDBEdit(panel);
    edit->setProperty("dataSource", QStringLiteral("fMain.dsStock"));
    auto* grid = new TDBGrid(&form);
    grid->setProperty("dataSource", QStringLiteral("fMain.dsStock"));
    auto* navigator = new TDBNavigator(&form);
    navigator->setProperty("dataSource", QStringLiteral("fMain.dsSales"));
    // An edit naming no source is left with none and does not stop the binding.
    auto* unbound = new TDBEdit(&form);
    BindDataControls(&form);
    EXPECT_EQ(edit->DataSource(), &dataSets->dsStock);
    EXPECT_EQ(grid->DataSource(), &dataSets->dsStock);
    EXPECT_EQ(navigator->DataSource(), &dataSets->dsSales);
    EXPECT_EQ(unbound->DataSource(), nullptr);

    QWidget main;
    // A form named fMain, so the bare "dsSales" resolves to fMain.dsSales.
    main.setObjectName(QStringLiteral("fMain"));
    auto* bare = new TDBEdit(&main);
    bare->setProperty("dataSource", QStringLiteral("dsSales"));
    BindDataControls(&main);
    EXPECT_EQ(bare->DataSource(), &dataSets->dsSales);
}

TEST_F(DataBindingTest, AnUnknownSourceStopsTheForm)
{
    QWidget form;
    form.setObjectName(QStringLiteral("custDlg"));
    auto* grid = new TDBGrid(&form);
    grid->setObjectName(QStringLiteral("dgCust"));
    grid->setProperty("dataSource", QStringLiteral("fMain.dsCust"));
    // Binding must throw an EFormError whose message names both the missing source and the
    // control's object name.
    try {
        BindDataControls(&form);
        FAIL() << "bound to nothing";
    } catch (const EFormError& e) {
        EXPECT_NE(std::string(e.what()).find("fMain.dsCust"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("dgCust"), std::string::npos) << e.what();
    }
}

} // namespace
