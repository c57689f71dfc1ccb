/*
 * Keeps test actions in a table keyed by timer id and runs them from thread timers, so they act
 * inside a modal loop that would otherwise block the test. The phases build on this: the answering
 * one makes itself the host, and each begin lays a layer and then sets two timers, one that reads
 * the box and presses Enter and a guard that quits a stuck loop. The end cancels the guard before
 * the layer goes. The table has no lock, so one thread must do it all.
 */
#include "support/OZTestModal.h"

#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZCaption.h"
#include "gui/controls/OZLabel.h"
#include "support/OZTestFolder.h"

#include <map>

namespace ModalTest {

namespace {

std::map<UINT_PTR, std::function<void()>>& Actions()
{
    static std::map<UINT_PTR, std::function<void()>> s_mapActions;
    return s_mapActions;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR arg_nId, DWORD)
{
    // A timer repeats until killed; killing it first keeps it from firing again while the action
    // pumps messages.
    KillTimer(nullptr, arg_nId);
    auto it = Actions().find(arg_nId);
    if (it == Actions().end())
        return;
    // Off the table before it runs: the action may run a loop of its own, or set timers.
    const std::function<void()> fnAction = it->second;
    Actions().erase(it);
    fnAction();
}

}   // namespace

UINT_PTR After(UINT arg_nMs, const std::function<void()>& arg_fnAction)
{
    // Without a window the system picks the id, which becomes the key. The callback runs only when
    // this thread dispatches messages, so the entry is stored in time.
    const UINT_PTR nTimer = SetTimer(nullptr, 0, arg_nMs, &OnTimer);
    Actions()[nTimer] = arg_fnAction;
    return nTimer;
}

void Cancel(UINT_PTR arg_nTimer)
{
    auto it = Actions().find(arg_nTimer);
    if (it == Actions().end())
        return;   // ran or dropped already
    KillTimer(nullptr, arg_nTimer);
    Actions().erase(it);
}

void StopTimers()
{
    for (const auto& rEntry : Actions())
        KillTimer(nullptr, rEntry.first);
    Actions().clear();
}

void PostKey(HWND arg_hwnd, WPARAM arg_nKey)
{
    PostMessageW(arg_hwnd, WM_KEYDOWN, arg_nKey, 1);
    // Repeat count 1 with bits 30 and 31 set: the key was down and is now released.
    PostMessageW(arg_hwnd, WM_KEYUP, arg_nKey, 0xC0000001);
}

void PostClick(HWND arg_hwnd, OZForm* arg_pBox, OZControl* arg_pControl)
{
    const OZRect rc = arg_pControl->GetAbsoluteRect();
    const OZRect& rcBox = *arg_pBox->GetBounds();
    // Box left 100, control left 20 and width 60 give x = 150.
    const LPARAM lPoint = MAKELPARAM(rcBox.left + rc.left + rc.width / 2, rcBox.top + rc.top + rc.height / 2);
    PostMessageW(arg_hwnd, WM_MOUSEMOVE, 0, lPoint);
    PostMessageW(arg_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, lPoint);
    PostMessageW(arg_hwnd, WM_LBUTTONUP, 0, lPoint);
}

OZAutoInterface<OZFormOS> NewOwnerWindow(const OZAutoInterface<IRenderer>& arg_piRenderer)
{
    auto* pWindow = new OZFormOS(arg_piRenderer);
    OZAutoInterface<OZFormOS> piWindow(pWindow);
    pWindow->Release();
    pWindow->SetFramed(0);
    pWindow->SetBounds(40, 50, 640, 480);
    pWindow->Validate();
    ShowWindow(pWindow->GetHwnd(), SW_SHOW);
    return piWindow;
}

OZForm* OZTestPhase::ModalBegin()
{
    ++nBegins;
    OZForm* pLayer = new OZForm(pWindow, "", 1);
    piLayer = OZAutoInterface<OZForm>(pLayer);
    pLayer->Release();
    pLayer->SetBounds(0, 0, pWindow->GetBounds()->width, pWindow->GetBounds()->height);
    return pLayer;
}

void OZTestPhase::ModalEnd()
{
    ++nEnds;
    // Detached while piLayer still holds a reference, so the pointer stays valid during the call.
    pWindow->ChildRemove(piLayer.PObject());
    piLayer = nullptr;
}

OZAnsweringPhase::OZAnsweringPhase(const OZAutoInterface<IRenderer>& arg_piRenderer)
{
    OZSettingsStore::SetFilePath(OZModalPhase::kFileMessageBox,
                                 OZTestFolder::Root() + L"skins\\default\\forms\\messagebox.xml");
    piWindow = NewOwnerWindow(arg_piRenderer);
    pWindow = piWindow.PObject();
    OZModalPhase::SetHost(this);
}

OZAnsweringPhase::~OZAnsweringPhase()
{
    Cancel(_nGuard);
    OZModalPhase::SetHost(nullptr);
    MSG msg;
    // Runs with the host cleared but the window still alive; a leftover WM_QUIT is dropped so it
    // cannot end a later loop.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message != WM_QUIT)
            OZWinUI::HandleMessage(msg, nullptr);
    }
    pWindow = nullptr;
    piWindow = nullptr;
}

OZForm* OZAnsweringPhase::ModalBegin()
{
    OZForm* pLayer = OZTestPhase::ModalBegin();
    // The layer is returned empty, so the box can only be read later, from within its own loop.
    After(100, [this] {
        if (OZLabel* pText = OZWinUIContext::_sDefault.GetControl<OZLabel>("msgtext"))
            sText = pText->GetText();
        // The box stands on the layer, as its last child form.
        const size_t nForms = piLayer ? piLayer->GetChildFormCount() : 0;
        if (nForms != 0)
            sTitle = piLayer->GetChildForm(nForms - 1)->GetFrame().GetCaption()->GetTitle()->GetText();
        PostKey(piWindow->GetHwnd(), VK_RETURN);
    });
    _nGuard = After(5000, [] { PostQuitMessage(1); });
    return pLayer;
}

void OZAnsweringPhase::ModalEnd()
{
    Cancel(_nGuard);
    _nGuard = 0;
    OZTestPhase::ModalEnd();
}

}   // namespace ModalTest
