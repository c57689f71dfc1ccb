// The control factory: a skin element builds its tree by tag, ids are registered in the context and
// leave it with their control.
#include "gui/GuiTestSupport.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZMIP.h"

#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"

#include <gtest/gtest.h>

using GuiTest::NewRoot;

namespace {

// The sample covers the factory's cases: nesting, two tags that yield no control ("para" and
// "unknown"), and the id "ok" given twice, first at child 0 of the box and again at child 4.
const char* const kPanel = R"(<panel>
  <container id="box" rect="0 0 100 100">
    <btn id="ok" rect="5 5 40 20"/>
    <para color="ff000000"><btn id="hidden"/></para>
    <group id="grp" rect="5 30 90 60">
      <label id="caption" rect="0 0 50 10"/>
      <image id="pic"/>
    </group>
    <led id="lamp"/>
    <mip id="knob"/>
    <btn id="ok"/>
  </container>
  <unknown id="nothing"/>
</panel>)";

TEST(Factory, BuildsTheTreeByTagAndRegistersIds)
{
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(kPanel));
    OZWinUIContext context;
    auto piRoot = NewRoot();
    EXPECT_EQ(OZControl::CreateControls(doc.GetRoot(), piRoot.PObject(), &context), nullptr);   // last tag unknown

    // Only the container arrives in the root. The unknown tag after it adds no child, though it
    // does decide the return value.
    ASSERT_EQ(piRoot->GetChildCount(), 1u);
    OZContainer* pBox = context.GetControl<OZContainer>("box");
    ASSERT_NE(pBox, nullptr);
    EXPECT_EQ(piRoot->GetChild(0), pBox);
    EXPECT_EQ(pBox->GetChildCount(), 5u);   // btn, group, led, mip, btn: "para" is skipped with its child
    EXPECT_EQ(context.GetControl<OZButton>("hidden"), nullptr);
    EXPECT_EQ(context.GetControl<OZButton>("ok"), pBox->GetChild(4));   // the later one of the same id
    OZGroup* pGroup = context.GetControl<OZGroup>("grp");
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->GetChildCount(), 3u);   // its title, then the label and the image
    EXPECT_NE(context.GetControl<OZLabel>("caption"), nullptr);
    EXPECT_NE(context.GetControl<OZImage>("pic"), nullptr);
    EXPECT_NE(context.GetControl<OZLED>("lamp"), nullptr);
    EXPECT_NE(context.GetControl<OZMIP>("knob"), nullptr);
    EXPECT_EQ(context.GetControl<OZLabel>("ok"), nullptr);   // another class: not found
    // The rect stays as written in the skin, relative to the parent: the group lies at 5, 30
    // inside the box.
    EXPECT_EQ(*pGroup->GetBounds(), OZRect(5, 30, 90, 60));
    // Ids go only into the context that was passed; the default context must not learn of "box".
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZControl>("box"), nullptr);
}

TEST(Factory, DestroyedControlsLeaveNoEntryBehind)
{
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse(kPanel));
    OZWinUIContext context;
    {
        // The inner scope drops the root, and with it the tree, while the context declared outside
        // lives on and can still be asked.
        auto piRoot = NewRoot();
        OZControl::CreateControls(doc.GetRoot(), piRoot.PObject(), &context);
        OZContainer* pBox = context.GetControl<OZContainer>("box");
        ASSERT_NE(pBox, nullptr);
        OZControl* pOk = context.GetControl<OZControl>("ok");
        // This removes the later "ok". The first one is still in the box, yet the lookup then
        // gives null: the later id replaced the entry and nothing restores it.
        pBox->ChildRemove(pOk);
        EXPECT_EQ(context.GetControl<OZControl>("ok"), nullptr);
        EXPECT_NE(context.GetControl<OZControl>("lamp"), nullptr);
    }
    for (const char* pszId : {"box", "grp", "caption", "pic", "lamp", "knob"})
        EXPECT_EQ(context.GetControl<OZControl>(pszId), nullptr) << pszId;
}

TEST(Factory, WithoutParentTheLastControlIsHandedOverWithItsReference)
{
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<template><label id=\"first\"/><btn id=\"button\" rect=\"0 0 80 20\"/></template>"));
    // With a null context the ids are registered in the default one. Without a parent only the
    // last control survives the call, and its reference passes to the caller.
    OZControl* pButton = OZControl::CreateControls(doc.GetRoot(), nullptr, nullptr);
    ASSERT_NE(pButton, nullptr);
    EXPECT_NE(dynamic_cast<OZButton*>(pButton), nullptr);
    EXPECT_EQ(pButton->GetParent(), nullptr);
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZButton>("button"), pButton);
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZLabel>("first"), nullptr);   // released, and gone
    EXPECT_EQ(pButton->AddRef(), 2u);                                             // the caller's and this one
    // Two releases match the caller's reference and the one just added. The second destroys the
    // button, which takes its id out of the shared default context before other tests use it.
    pButton->Release();
    pButton->Release();
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZButton>("button"), nullptr);

    OZXmlDocument empty = OZXmlDocument::New();
    ASSERT_TRUE(empty.Parse("<template/>"));
    // Without child elements there is no last control, so the result is null; the empty element
    // below gives the same.
    EXPECT_EQ(OZControl::CreateControls(empty.GetRoot(), nullptr, nullptr), nullptr);
    EXPECT_EQ(OZControl::CreateControls(OZXmlElement(), nullptr, nullptr), nullptr);
}

}   // namespace
