// The start's end: the splash stays until the main window has drawn its first frame, and what the
// window need not wait for (the MIDI ports, the shell's drop target, the document types, the list
// scans, a first start's settings) runs after that frame, from the message loop.
#include "app/OZSettings.h"
#include "app/OZSplash.h"
#include "app/product/OZProduct.h"
#include "audio/OZWinALVST2.h"
#include "app/OZProductForm.h"
#include "gui/OZDockable.h"
#include "gui/OZFormGL.h"
#include "rack/OZBattery.h"
#include "rack/midi/OZMIDIMonitor.h"
#include "rack/mixer/OZMixer.h"
#include "rack/midi/OZMIDI.h"

namespace {

// The form stands as its show animation ends: the first frame then shows the layout that stays, not
// a panel still fading in. The form's animators tick it under their own addresses: a stopped one is
// handed its last tick, as it would have come.
void EndShowAnimation(OZFormGL* arg_pForm)
{
    if (!arg_pForm)
        return;
    auto& rShow = const_cast<OZShowStyle&>(arg_pForm->GetShow());
    for (OZAnimator* pAnimator : {&rShow.animAngle, &rShow.animScale, &rShow.animTrans, &rShow.animAlpha})
    {
        if (!pAnimator->IsRunning())
            continue;
        pAnimator->Stop();
        arg_pForm->OnAnimation(1.0f, reinterpret_cast<uintptr_t>(pAnimator));
    }
}

}   // namespace

void OZProduct::_AwaitFirstFrame()
{
    _bAwaitFrame = 1;
    // The panels the start's layout showed stand in the first frame.
    for (OZProductForm* pPanel : _forms)
        EndShowAnimation(pPanel->GetForm());
    if (OZBattery* pBattery = _pMixer ? _pMixer->GetBattery() : nullptr)
    {
        EndShowAnimation(pBattery->GetForm());
        // The selected rack stands in the middle already, not gliding there after the first frame.
        OZAnimator& rGlide = pBattery->GetGlide();
        if (rGlide.IsRunning())
        {
            rGlide.Stop();
            pBattery->OnAnimation(1.0f, 0);
        }
    }
    if (_pMidi)
        EndShowAnimation(_pMidi->GetMonitor());
}

void OZProduct::_EndStart()
{
    _bBuilt = 1;
    const HWND hwnd = GetHwnd();
    if (_bFirstFrame)
    {
        _postAfterFirstFrame.Request(static_cast<OZApplication*>(this));
        return;
    }
    // A window that is not on the screen paints no frame to wait for.
    if (!hwnd || !IsWindowVisible(hwnd) || IsIconic(hwnd))
    {
        _OnFirstFrame();
        return;
    }
    SetTimer(hwnd, kFirstFrameTimer, kFirstFrameWait, &OZProduct::_FirstFrameLate);
}

void OZProduct::Render(uint32_t arg_nTime)
{
    OZAppWinUI::Render(arg_nTime);
    if (_bAwaitFrame && !_bFirstFrame)
        _OnFirstFrame();
}

void OZProduct::_OnFirstFrame()
{
    if (_bFirstFrame)
        return;
    _bFirstFrame = 1;
    if (HWND hwnd = GetHwnd())
        KillTimer(hwnd, kFirstFrameTimer);
    OZSplash::Close();
    // A frame drawn inside the constructor (a command-line project's load) leaves the rest to its end.
    if (_bBuilt)
        _postAfterFirstFrame.Request(static_cast<OZApplication*>(this));
}

void CALLBACK OZProduct::_FirstFrameLate(HWND arg_hwnd, UINT, UINT_PTR arg_nId, DWORD)
{
    KillTimer(arg_hwnd, arg_nId);
    OZProduct* pProduct = GetProduct();
    if (pProduct && pProduct->GetHwnd() == arg_hwnd)
        pProduct->_OnFirstFrame();
}

void OZProduct::_AfterFirstFramePosted(IInterface* arg_piProduct)
{
    auto* pProduct = dynamic_cast<OZProduct*>(arg_piProduct);
    // A main window closed or closing in the meantime wants none of it; a close called off posts
    // it again.
    if (!pProduct || pProduct->_bStarted || !pProduct->GetHwnd() || pProduct->_bClosing)
        return;
    pProduct->_bStarted = 1;
    if (pProduct->_bUserWorkspace)
        pProduct->_sLayoutAtStart = pProduct->_UserLayoutText();
    // A VST 2 host that closes the effect now gets no ports and no scans it would wait for.
    if (!OZWinALVST2::CloseAsked())
    {
        // The MIDI inputs the user chose, by name. Links made meanwhile (a project's) hold already.
        pProduct->_pMidi->OpenPorts(OZSettings::GetMidiIns());
        pProduct->RegisterDropTarget();
        pProduct->_RegisterDocTypes();
        pProduct->_RescanPlugins();
        pProduct->_RescanBrowser();
    }
    if (pProduct->_bFirstStartSettings)
        pProduct->_OnAppSettings();
    // What a host's close or end kept for the user is named now, and opened when the user says yes.
    if (!pProduct->_bClosing)
        pProduct->_OfferKeptProjects();
}
