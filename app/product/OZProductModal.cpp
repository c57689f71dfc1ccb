// The product's modal phases, message boxes and the progress of long loads.
#include "app/product/OZProduct.h"

#include "core/localisation/OZLoc.h"
#include "core/system/OZClock.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZDamage.h"
#include "gui/OZFormGL.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZMessageBox.h"
#include "gui/controls/OZProgressBar.h"

#include <algorithm>
#include <cmath>

namespace {

// A backdrop in the skin's modal style over the window's inside, its border left free; answers the
// style for its show.
OZFormGL* NewBackdrop(OZForm* arg_pWindow, int32_t arg_nBorder, uint32_t arg_nAnchors, OZXmlElement& arg_rStyle)
{
    OZFormGL* pBackdrop = new OZFormGL(arg_pWindow, "", 1);
    OZSkin::FindStyle(arg_rStyle, "global", "modal", OZXmlElement());
    OZSkinColors colors;
    OZStrW asMaterial[6];
    OZSkin::ReadColors(arg_rStyle, colors, "bkgnd", nullptr);
    OZSkin::ReadMaterial(arg_rStyle, asMaterial, "bkgnd", nullptr);
    pBackdrop->SetBackground(asMaterial[1], colors);
    // Placing records the anchor distances, so an anchored backdrop follows the window's size.
    if (arg_nAnchors)
        pBackdrop->SetAnchors(arg_nAnchors);
    const OZRect& rc = *arg_pWindow->GetBounds();
    pBackdrop->Place(arg_nBorder, arg_nBorder, rc.width - 2 * arg_nBorder, rc.height - 2 * arg_nBorder);
    return pBackdrop;
}

// Milliseconds by the performance counter: a repaint can take less than a tick of the clock.
double PreciseMs()
{
    static const double s_fPerMs = [] {
        LARGE_INTEGER n;
        QueryPerformanceFrequency(&n);
        return static_cast<double>(n.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER n;
    QueryPerformanceCounter(&n);
    return static_cast<double>(n.QuadPart) / s_fPerMs;
}

}   // namespace

OZForm* OZProduct::ModalBegin()
{
    ++_nModalDepth;
    // A dialog during a long load (a device's message) is drawn where it is: the frames are not
    // held to the progress form while it is up; the load's next step holds them again.
    ReleasePart();
    OZXmlElement style;
    OZFormGL* pBackdrop =
        NewBackdrop(this, GetBorder(), kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom, style);

    // Hidden until the dialog's loop shows it, then it fades in by the style's show.
    pBackdrop->Show(0, 1);
    pBackdrop->SetShow(OZSkin::FindShow(style.IsValid() ? style.GetAttrStr("show") : std::string()));
    pBackdrop->SetReleaseHidden(1);
    pBackdrop->Release();   // the main window's child list keeps it

    EnumThreadWindows(GetCurrentThreadId(), &OZProduct::_HideEditorWindow, reinterpret_cast<LPARAM>(this));
    return pBackdrop;
}

BOOL CALLBACK OZProduct::_HideEditorWindow(HWND arg_hwnd, LPARAM arg_pProduct)
{
    wchar_t szClass[260] = {};
    GetClassNameW(arg_hwnd, szClass, 260);
    if (OZStrW(szClass) == kEditorClass && IsWindowVisible(arg_hwnd))
    {
        reinterpret_cast<OZProduct*>(arg_pProduct)->_vModalHidden.push_back(arg_hwnd);
        ShowWindow(arg_hwnd, SW_HIDE);
    }
    return TRUE;
}

void OZProduct::ModalEnd()
{
    if (_nModalDepth > 0)
        --_nModalDepth;
    // A window closed meanwhile fails quietly.
    for (auto it = _vModalHidden.rbegin(); it != _vModalHidden.rend(); ++it)
        ShowWindow(*it, SW_SHOW);
    _vModalHidden.clear();
}

void OZProduct::MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::MouseDown(arg_rPoint, arg_rModifiers);
}

void OZProduct::MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::MouseUp(arg_rPoint, arg_rModifiers);
}

void OZProduct::MouseDouble(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::MouseDouble(arg_rPoint, arg_rModifiers);
}

void OZProduct::MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::MouseWheel(arg_nDelta, arg_rModifiers);
}

void OZProduct::KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::KeyDown(arg_rKey, arg_rModifiers);
}

void OZProduct::KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::KeyUp(arg_rKey, arg_rModifiers);
}

uint32_t OZProduct::ShowMessage(uint32_t arg_nButtons, const OZStrW& arg_sText, const OZStrW& arg_sCaption,
                                uint32_t arg_nDefault)
{
    // Once a VST 2 host closes the effect nobody is there to answer: the question is cancelled.
    if (arg_nButtons == 0 || HostCloses())
        return kButtonCancel;
    return static_cast<uint32_t>(OZMessageBox(arg_nButtons, arg_sText, arg_sCaption, arg_nDefault));
}

float OZProduct::GetOffset(float arg_fT)
{
    if (arg_fT == 1.0f)
        return 0.0f;
    return std::sin(arg_fT * 3.14f) * 0.5f;
}

// ------------------------------------------------------------------ long loads

void OZProduct::OnLoadStep(const OZStrW& arg_sWhat, float arg_fDone, uint32_t arg_nElapsed)
{
    if (arg_nElapsed < kLoadProgressDelay)
        return;
    if (!_pLoadBox)
        _LoadProgressShow(arg_sWhat);
    const double fNow = PreciseMs();
    // The bar is seen full before the form goes.
    const bool bFull = arg_fDone >= 1.0f && _fLoadShown < 1.0f;
    if (!bFull && _fLoadPumped != 0.0 && fNow - _fLoadPumped < _fLoadPumpWait)
        return;
    // The bar moves only when it is drawn: a step in between touches nothing of the window.
    if (_pLoadBar)
        _pLoadBar->Fire(arg_fDone, 0);
    _LoadProgressPump();
    _fLoadShown = arg_fDone;
    _fLoadPumped = PreciseMs();
    _fLoadPumpWait = std::min(kLoadProgressLongest,
                              std::max(kLoadProgressPeriod, (_fLoadPumped - fNow) * (kLoadProgressShare - 1.0)));
}

void OZProduct::OnLoadEnd()
{
    _fLoadPumped = 0.0;
    _fLoadPumpWait = 0.0;
    _fLoadShown = 0.0f;
    // What the load built under the dimmed window shows in the next frame, drawn whole.
    ReleasePart();
    // The user's close is not lost to the load: it comes again, as the close box sends it.
    if (_bCloseAfterLoad)
    {
        _bCloseAfterLoad = 0;
        PostMessageW(GetHwnd(), WM_CLOSE, 0, 0);
    }
    if (!_pLoadBackdrop)
        return;
    ChildRemove(_pLoadBackdrop);
    _pLoadBackdrop->Release();   // the form in its list goes with it
    _pLoadBackdrop = nullptr;
    _pLoadBox = nullptr;
    _pLoadBar = nullptr;
    Invalidate();
}

void OZProduct::_LoadProgressShow(const OZStrW& arg_sWhat)
{
    // A backdrop as the modal phases lay it, shown at once: the load has kept the user waiting already.
    OZXmlElement style;
    _pLoadBackdrop = NewBackdrop(this, GetBorder(), 0, style);

    OZFormGL* pBox = new OZFormGL(nullptr, "", 0);
    OZXmlDocument doc = OZXmlDocument::New();
    doc.Load(GetBaseFolder() + kLoadProgressForm);
    pBox->ReadSkin(doc.GetRoot(), nullptr);
    pBox->SetCaption(_sProductName);
    if (OZLabel* pText = OZWinUIContext::_sDefault.GetControl<OZLabel>("loadtext"))
        pText->SetText(OZLoc::Text(L"load_progress", OZFileSystem::GetFileName(arg_sWhat, 1)));
    _pLoadBackdrop->ChildAdd(pBox, 1);
    pBox->Release();   // the backdrop's list holds it
    const OZRect& rcBackdrop = *_pLoadBackdrop->GetBounds();
    const OZRect& rcBox = *pBox->GetBounds();
    pBox->MoveTo(OZWinUI::CenterOffset(rcBackdrop.width, rcBox.width),
                 OZWinUI::CenterOffset(rcBackdrop.height, rcBox.height));
    pBox->Show(1, 0);
    _pLoadBackdrop->Show(1, 0);
    _pLoadBox = pBox;
    // Looked up once: a step only moves the bar.
    _pLoadBar = OZWinUIContext::_sDefault.GetControl<OZProgressBar>("loadbar");
}

void OZProduct::_LoadProgressPump()
{
    // Whatever the load was started from, the windows' handlers run under the UI lock, as in the loop.
    const OZWinUI::OZLock lock;
    MSG msg;
    // Keys and the pointer would reach controls of content that is not whole yet, and commands
    // would change it: both are dropped, as the busy document drops them. Other messages (work
    // posted by other threads, a close) wait for the load's end in the queue.
    const std::pair<UINT, UINT> aDropped[] = {{WM_KEYFIRST, WM_KEYLAST},
                                              {WM_MOUSEFIRST, WM_MOUSELAST},
                                              {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
                                              {WM_COMMAND, WM_COMMAND},
                                              {WM_SYSCOMMAND, WM_SYSCOMMAND}};
    // Each look into the queue is a round trip to the window system's server under Wine: the ranges
    // are searched only when the queue holds input or posted messages at all. Windows clears
    // QS_POSTMESSAGE on any filtered look (the timers' and paints' below) even while a command still
    // waits; QS_ALLPOSTMESSAGE stays until an unfiltered look, which the load never makes.
    if (HIWORD(GetQueueStatus(QS_INPUT | QS_ALLPOSTMESSAGE)) != 0)
    {
        for (const auto& rRange : aDropped)
        {
            while (PeekMessageW(&msg, nullptr, rRange.first, rRange.second, PM_REMOVE))
            {
                if (_IsCloseRequest(msg))
                    _bCloseAfterLoad = 1;
            }
        }
    }
    // The main window shows the dimmed window with the form over all of it once, then only where
    // the form is. The forms under the backdrop show their pictures as they are: the load's content
    // waits for its end. A window never drawn is drawn whole.
    if (!GetHeldPart())
    {
        const OZRect& rc = *GetBounds();
        if (GetWholeFrames() > 0)
            HoldPart(OZRect(0, 0, rc.width, rc.height), _pLoadBackdrop);
        else
            Invalidate();
        Paint(OZClock::Milliseconds());
        _LoadProgressHold(true);
    }
    else
        _LoadProgressHold(false);
    // The other windows' repaint timers, the animations, and the paints the system asks for (a
    // window uncovered); bounded, since a window that never validates would ask again at once. This
    // window's own repaint ticks are taken off unanswered: the frame below draws what they would.
    for (const UINT nMessage : {static_cast<UINT>(WM_TIMER), static_cast<UINT>(WM_PAINT)})
    {
        for (int i = 0; i < 64 && PeekMessageW(&msg, nullptr, nMessage, nMessage, PM_REMOVE); ++i)
        {
            const bool bOwnTick = nMessage == WM_TIMER && msg.hwnd == GetHwnd() &&
                                  msg.wParam == reinterpret_cast<UINT_PTR>(static_cast<OZFormOS*>(this));
            if (!bOwnTick)
                DispatchMessageW(&msg);
        }
    }
    // The progress shows now, where the form's show animation has taken it meanwhile.
    _LoadProgressHold(false);
    Paint(OZClock::Milliseconds());
}

void OZProduct::_LoadProgressHold(bool arg_bFresh)
{
    OZRect rcBox;
    OZRect rcBackdrop;
    if (!_pLoadBox || !_pLoadBackdrop || !_pLoadBox->GetReach(rcBox) || !_pLoadBackdrop->GetReach(rcBackdrop))
    {
        ReleasePart();
        return;
    }
    // The form draws on the backdrop, which lies flat on the window.
    const OZRect rcNow(rcBackdrop.left + rcBox.left, rcBackdrop.top + rcBox.top, rcBox.width, rcBox.height);
    HoldPart(GetHeldPart() && !arg_bFresh ? OZDamage::Union(_rcLoadHeld, rcNow) : rcNow, _pLoadBackdrop);
    _rcLoadHeld = rcNow;
}
