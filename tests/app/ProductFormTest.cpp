// The product's panels: the name registered as a command that brings the panel up (once per name,
// the later panel winning, and gone with its panel), the form built from the skin registered under
// the panel's number, and a panel whose skin is missing left empty.
#include "app/OZProductForm.h"
#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZSkin.h"
#include "support/OZTestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

// Stands in for the main window: remembers the form it was asked to focus.
class OZMainStandIn : public OZForm
{
public:
    OZMainStandIn() : OZForm(nullptr, "", 0) {}
    void SetFocus(OZForm* arg_pForm) override { pFocused = arg_pForm; }
    OZForm* pFocused = nullptr;
};

struct PANEL
{
    PANEL()
    {
        auto* pMain = new OZMainStandIn();
        piMain = OZAutoInterface<OZMainStandIn>(pMain);
        pMain->Release();
        pMain->SetBounds(0, 0, 640, 480);
    }
    ~PANEL()
    {
        OZSettingsStore::SetFilePath(OZProductForm::kSkinPlugins, OZStrW());
        OZSkin::Clear();
    }
    OZAutoInterface<OZMainStandIn> piMain;
};

void Fire(const char* arg_pszName)
{
    OZAutoInterface<IEvent> piHandler = OZWinUIContext::Lookup(arg_pszName);
    ASSERT_TRUE(piHandler.IsValid()) << arg_pszName;
    piHandler->Fire(0);
}

}   // namespace

TEST(ProductForm, TheNameShowsAndActivatesThePanelAndTheLaterPanelOfANameWins)
{
    PANEL fixture;
    auto pFirst = std::make_unique<OZProductForm>(OZProductForm::kSkinPlugins, fixture.piMain.PObject(), "plugins");
    auto pSecond = std::make_unique<OZProductForm>(OZProductForm::kSkinPlugins, fixture.piMain.PObject(), "plugins");
    pFirst->GetForm()->Show(0, 0);
    pSecond->GetForm()->Show(0, 0);

    Fire("plugins");
    EXPECT_FALSE(pFirst->GetForm()->IsVisible());
    EXPECT_TRUE(pSecond->GetForm()->IsVisible());
    EXPECT_EQ(fixture.piMain->pFocused, pSecond->GetForm());

    // The first panel's death leaves the second one's command in place; the second's takes it away.
    pFirst.reset();
    EXPECT_TRUE(OZWinUIContext::Lookup("plugins").IsValid());
    pSecond.reset();
    EXPECT_FALSE(OZWinUIContext::Lookup("plugins").IsValid());
}

TEST(ProductForm, ThePanelListensToItsFormsSizeOnceAndLeavesWithIt)
{
    PANEL fixture;
    auto pPanel = std::make_unique<OZProductForm>(OZProductForm::kSkinPlugins, fixture.piMain.PObject(), "plugins");
    OZAutoInterface<OZDockable> piForm(pPanel->GetForm());
    EXPECT_EQ(piForm->_evSize.GetCount(), 1u);
    piForm->SetBounds(10, 10, 200, 150);   // the size handler runs harmlessly
    pPanel.reset();
    EXPECT_EQ(piForm->_evSize.GetCount(), 0u);
}

TEST(ProductForm, BuildFormReadsTheSkinRegisteredUnderThePanelsNumber)
{
    PANEL fixture;
    OZTestFolder folder(L"ProductForm");
    const OZStrW sSkin = folder.Path(L"plugins.xml");
    {
        std::ofstream file(sSkin.c_str());
        file << "<form border=\"3\" visible=\"false\"/>";
    }
    OZProductForm panel(OZProductForm::kSkinPlugins, fixture.piMain.PObject(), "plugins");
    ASSERT_TRUE(panel.GetForm()->IsVisible());

    // Nothing registered yet: the form stays as it was.
    panel.BuildForm();
    EXPECT_EQ(panel.GetForm()->GetBorder(), 0);
    EXPECT_TRUE(panel.GetForm()->IsVisible());

    OZSettingsStore::SetFilePath(OZProductForm::kSkinPlugins, sSkin);
    panel.BuildForm();
    EXPECT_EQ(panel.GetForm()->GetBorder(), 3);
    EXPECT_FALSE(panel.GetForm()->IsVisible());
    EXPECT_EQ(panel.GetForm()->GetName(), "plugins");
    EXPECT_EQ(panel.GetForm()->GetParentForm(), fixture.piMain.PObject());
}
