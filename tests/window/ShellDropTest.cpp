// Files dragged from another program: the drop target registered for the OS window answers the
// interfaces COM asks for when it registers the target, so that a second process dragging a file list
// with OLE (the helper drop_source.exe) reaches the window through the process's drop apartment, and
// the window hands the paths to the form that takes them.
#include "window/WindowTestSupport.h"

#include "core/files/OZFS.h"
#include "gui/GuiTestSupport.h"
#include "gui/OZDropThread.h"
#include "support/OZTestChild.h"

#include <gtest/gtest.h>

#include <ole2.h>

#include <string>
#include <vector>

namespace {

using namespace WindowTest;

TEST(ShellDrop, TargetAnswersTheInterfacesCOMAsksFor)
{
    GuiTest::FAKEUI ui;
    OZAutoInterface<OZFileWindow> piWindow = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(60, 60, 200, 100));
    // The window's own side, and the relay that the process's drop apartment registers for it.
    auto* pRelay = new OZDropRelay(piWindow->GetHwnd());
    IDropTarget* const apTargets[] = {&piWindow->GetDropTarget(), pRelay};
    const struct
    {
        const char* pszName;
        const IID* pId;
        HRESULT hrExpected;
    } aCases[] = {
        {"IUnknown", &IID_IUnknown, S_OK},
        {"IDropTarget", &IID_IDropTarget, S_OK},
        {"IMarshal", &IID_IMarshal, E_NOINTERFACE},
        {"IDataObject", &IID_IDataObject, E_NOINTERFACE},
    };
    for (IDropTarget* pTarget : apTargets)
    {
        SCOPED_TRACE(pTarget == pRelay ? "relay" : "window");
        for (const auto& rCase : aCases)
        {
            void* pObject = reinterpret_cast<void*>(1);
            EXPECT_EQ(pTarget->QueryInterface(*rCase.pId, &pObject), rCase.hrExpected) << rCase.pszName;
            if (rCase.hrExpected == S_OK)
            {
                EXPECT_EQ(pObject, pTarget) << rCase.pszName;
                static_cast<IUnknown*>(pObject)->Release();
            }
            else
            {
                EXPECT_EQ(pObject, nullptr) << rCase.pszName;
            }
        }
        EXPECT_EQ(pTarget->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    }
    // The window registered its relay: a second registration is refused as one too many.
    EXPECT_EQ(RegisterDragDrop(piWindow->GetHwnd(), pRelay), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(pRelay->Release(), 0u);
    piWindow = nullptr;
    TakeQuit();
}

TEST(ShellDrop, FileDraggedFromAnotherProgramReachesTheForm)
{
    GuiTest::FAKEUI ui;
    OZAutoInterface<OZFileWindow> piWindow = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(60, 60, 300, 200));
    KeepOnTop(piWindow->GetHwnd());
    PumpFor(100, kRunLoop);
    RECT rc = {};
    GetWindowRect(piWindow->GetHwnd(), &rc);
    const int nX = (rc.left + rc.right) / 2, nY = (rc.top + rc.bottom) / 2;

    OZTestFolder oFolder(L"shelldrop");
    const OZStrW sFile = oFolder.Path(L"Song Project.nxp");
    OZTestFolder::WriteBytes(sFile, "project");
    OZTestChild child(L"drop-source\\drop_source.exe");
    ASSERT_TRUE(child.Start(std::to_wstring(nX) + L" " + std::to_wstring(nY) + L" \"" + sFile + L"\""));
    // The drag reaches this window through COM, served by this thread's message loop.
    EXPECT_TRUE(PumpUntil([&] { return child.Wait(0); }, 30000, kRunLoop)) << "the drag ends";
    PumpFor(100, kRunLoop);
    EXPECT_EQ(child.ExitCode(), 0u) << "the drop was taken";
    EXPECT_GT(piWindow->nOvers, 0);
    ASSERT_EQ(piWindow->vDropped.size(), 1u);
    EXPECT_EQ(piWindow->vDropped[0], FS::FILES{sFile});
    EXPECT_EQ(piWindow->GetDragData(), nullptr) << "the drag is over";
    piWindow = nullptr;
    TakeQuit();
}

}   // namespace
