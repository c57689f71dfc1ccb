// The name registries. OZControl here is a test-only stand-in for the GUI's control base, which is
// why these tests live in a program of their own.
#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"

#include <gtest/gtest.h>

class OZControl
{
public:
    virtual ~OZControl() = default;
};
class OZButton : public OZControl
{
};
class OZLabel : public OZControl
{
};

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
    OZButton button;
    OZLabel label;
    context.RegisterControl("play", &button);
    context.RegisterControl("title", &label);
    context.RegisterControl("", &label);   // controls without an id are not entered

    EXPECT_EQ(context.GetControl<OZButton>("play"), &button);
    EXPECT_EQ(context.GetControl<OZControl>("title"), &label);
    EXPECT_EQ(context.GetControl<OZLabel>("play"), nullptr);    // another class
    EXPECT_EQ(context.GetControl<OZButton>("stop"), nullptr);   // unknown name
    EXPECT_EQ(context.GetControl<OZLabel>(""), nullptr);
    EXPECT_EQ(OZWinUIContext::_sDefault.GetControl<OZButton>("play"), nullptr);   // contexts are separate

    // A control registered under two names leaves both when it unregisters.
    context.RegisterControl("play2", &button);
    context.UnregisterControl(&button);
    EXPECT_EQ(context.GetControl<OZButton>("play"), nullptr);
    EXPECT_EQ(context.GetControl<OZButton>("play2"), nullptr);
    EXPECT_EQ(context.GetControl<OZLabel>("title"), &label);
}

TEST(WinUIContext, ControlRefLooksAgainUntilFound)
{
    OZWinUIContext context;
    OZControlRef<OZButton> ref(&context, "rec");
    EXPECT_EQ(ref.Get(), nullptr);
    OZButton button;
    context.RegisterControl("rec", &button);
    EXPECT_EQ(ref.Get(), &button);
    context.UnregisterControl(&button);
    EXPECT_EQ(ref.Get(), &button);   // resolved once, then cached

    // Without a context the handle looks in the program-wide default context.
    OZControlRef<OZButton> refDefault(nullptr, "test_default_rec");
    EXPECT_EQ(refDefault.Get(), nullptr);
    OZWinUIContext::_sDefault.RegisterControl("test_default_rec", &button);
    EXPECT_EQ(refDefault.Get(), &button);
    OZWinUIContext::_sDefault.UnregisterControl(&button);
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
    OZButton button;
    {
        OZWinUIContext context;
        context.RegisterHandler("h", piHandler);
        context.RegisterControl("b", &button);
        EXPECT_EQ(CountOf(piHandler.PObject()), 2u);
    }
    EXPECT_EQ(CountOf(piHandler.PObject()), 1u);
}

}   // namespace
