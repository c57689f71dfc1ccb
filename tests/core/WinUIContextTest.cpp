// The name registries, with the GUI's own control classes (a stand-in of the same name would be a
// second definition of the class in the program).
#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZLabel.h"

#include <gtest/gtest.h>

namespace {

uint32_t CountOf(IInterface* arg_p)
{
    arg_p->AddRef();
    return arg_p->Release();
}

class OZCommands
{
public:
    void OnUndo() { ++nUndo; }
    int nUndo = 0;
};
OZCommands g_commands;

// Registers during static initialisation, as command tables of other files may: the registry must
// already be built.
struct OZEarlyRegistration
{
    OZEarlyRegistration()
    {
        OZWinUIContext::Register("test_early", OZMethod<OZCommands>::Create(&g_commands, &OZCommands::OnUndo));
    }
} g_early;

TEST(WinUIContext, GetControlChecksTheClass)
{
    OZWinUIContext context;
    OZAutoInterface<OZButton> piButton(new OZButton());   // no parent, no window
    OZButton* const pButton = piButton.PObject();
    OZAutoInterface<OZLabel> piLabel(new OZLabel());
    OZLabel* const pLabel = piLabel.PObject();
    context.RegisterControl("play", pButton);
    context.RegisterControl("title", pLabel);
    context.RegisterControl("", pLabel);   // controls without an id are not entered

    EXPECT_EQ(context.GetControl<OZButton>("play"), pButton);
    EXPECT_EQ(context.GetControl<OZControl>("title"), pLabel);
    EXPECT_EQ(context.GetControl<OZLabel>("play"), nullptr);    // another class
    EXPECT_EQ(context.GetControl<OZButton>("stop"), nullptr);   // unknown name
    EXPECT_EQ(context.GetControl<OZLabel>(""), nullptr);
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZButton>("play"), nullptr);   // contexts are separate

    // A control registered under two names leaves both when it unregisters.
    context.RegisterControl("play2", pButton);
    context.UnregisterControl(pButton);
    EXPECT_EQ(context.GetControl<OZButton>("play"), nullptr);
    EXPECT_EQ(context.GetControl<OZButton>("play2"), nullptr);
    EXPECT_EQ(context.GetControl<OZLabel>("title"), pLabel);
}

TEST(WinUIContext, ControlRefLooksAgainUntilFound)
{
    OZWinUIContext context;
    OZControlRef<OZButton> ref(&context, "rec");
    EXPECT_EQ(ref.Get(), nullptr);
    OZAutoInterface<OZButton> piButton(new OZButton());   // no parent, no window
    OZButton* const pButton = piButton.PObject();
    context.RegisterControl("rec", pButton);
    EXPECT_EQ(ref.Get(), pButton);
    context.UnregisterControl(pButton);
    EXPECT_EQ(ref.Get(), pButton);   // resolved once, then cached

    // Without a context the handle looks in the program-wide default context.
    OZControlRef<OZButton> refDefault(nullptr, "test_default_rec");
    EXPECT_EQ(refDefault.Get(), nullptr);
    OZWinUIContext::_sDefault.RegisterControl("test_default_rec", pButton);
    EXPECT_EQ(refDefault.Get(), pButton);
    OZWinUIContext::_sDefault.UnregisterControl(pButton);
}

TEST(WinUIContext, NamedHandlers)
{
    OZAutoInterface<IEvent> piUnknown = OZWinUIContext::Lookup("test_no_such_handler");
    EXPECT_EQ(piUnknown.PObject(), nullptr);
    EXPECT_EQ(piUnknown.IsOwned(), 1u);

    // Registered before main.
    OZAutoInterface<IEvent> piEarly = OZWinUIContext::Lookup("test_early");
    ASSERT_TRUE(piEarly.IsValid());
    piEarly->Fire(0);
    EXPECT_EQ(g_commands.nUndo, 1);

    OZCommands commands;
    OZAutoInterface<IEvent> piFirst = OZMethod<OZCommands>::Create(&commands, &OZCommands::OnUndo);
    OZAutoInterface<IEvent> piSecond = OZMethod<OZCommands>::Create(&commands, &OZCommands::OnUndo);
    OZWinUIContext::Register("test_cmd", piFirst);
    EXPECT_EQ(CountOf(piFirst.PObject()), 2u);
    OZWinUIContext::Register("test_cmd", piSecond);   // replacing releases the old handler
    EXPECT_EQ(CountOf(piFirst.PObject()), 1u);
    EXPECT_EQ(OZWinUIContext::Lookup("test_cmd"), piSecond);
    EXPECT_EQ(CountOf(piSecond.PObject()), 2u);   // the lookup's copy is gone again

    // A context's own handlers; without a context the program-wide registry answers.
    OZWinUIContext context;
    context.RegisterHandler("onMouseUp", piFirst);
    EXPECT_EQ(OZWinUIContext::LookupIn("onMouseUp", &context), piFirst);
    EXPECT_FALSE(OZWinUIContext::LookupIn("test_cmd", &context).IsValid());
    EXPECT_EQ(OZWinUIContext::LookupIn("test_cmd", nullptr), piSecond);
    EXPECT_FALSE(OZWinUIContext::LookupIn("onMouseUp", nullptr).IsValid());

    OZWinUIContext::Unregister("test_cmd");
    EXPECT_FALSE(OZWinUIContext::Lookup("test_cmd").IsValid());
    EXPECT_EQ(CountOf(piSecond.PObject()), 1u);
}

TEST(WinUIContext, DestroyedContextReleasesHandlersOnly)
{
    OZCommands commands;
    OZAutoInterface<IEvent> piHandler = OZMethod<OZCommands>::Create(&commands, &OZCommands::OnUndo);
    OZAutoInterface<OZButton> piButton(new OZButton());   // no parent, no window
    OZButton* const pButton = piButton.PObject();
    {
        OZWinUIContext context;
        context.RegisterHandler("h", piHandler);
        context.RegisterControl("b", pButton);
        EXPECT_EQ(CountOf(piHandler.PObject()), 2u);
    }
    EXPECT_EQ(CountOf(piHandler.PObject()), 1u);
}

}   // namespace
