#pragma once
// Helpers of the window tests: the message pump of the run loop for a while or until something
// happens, an OS window that records what reaches it (and one that takes file lists), window and
// screen pixels, and screenshots saved as PNG files beside the test program.
#include "core/files/OZFS.h"
#include "core/objects/OZDragDropData.h"
#include "graphics/GraphicsTestSupport.h"
#include "gui/OZFormOS.h"
#include "gui/OZFrame.h"
#include "gui/OZMenu.h"
#include "gui/OZWinUI.h"
#include "support/OZFakeWinGL.h"
#include "support/OZScreenshotCheck.h"
#include "support/OZTestFolder.h"
#include "support/OZTestPointer.h"
#include "support/OZTestPump.h"

#include <windows.h>

#include <functional>
#include <vector>

namespace WindowTest {

// The window tests hand each message to the run loop's handling, as the program does, and handle
// what is queued before they look at their condition.
inline const OZTestPump::PUMP kRunLoop =
    OZTestPump::PUMP().Handling(OZTestPump::HANDLING::RunLoop).IdleMs(5).PumpFirst();
using OZTestPump::PumpFor;
using OZTestPump::PumpUntil;
using OZTestPump::QuitSeen;

// Handles messages for at most that long and returns, even while another thread keeps posting
// without pause (PumpFor would then never find the queue empty).
inline void PumpAtMost(DWORD arg_nMilliseconds)
{
    const DWORD nStart = GetTickCount();
    MSG msg;
    while (GetTickCount() - nStart < arg_nMilliseconds && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        if (msg.message == WM_QUIT)
            QuitSeen() = true;
        else
            OZWinUI::HandleMessage(msg, nullptr);
    }
}

// Removes a quit message the tests caused by closing windows, so that it ends no later loop;
// answers whether there was one.
inline bool TakeQuit()
{
    MSG msg;
    bool bQuit = QuitSeen();
    QuitSeen() = false;
    while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        bQuit = true;
    return bQuit;
}

// The pixels of a rectangle of a device context as 0xAARRGGBB, rows from the top.
inline std::vector<uint32_t> CopyPixels(HDC arg_hSource, int32_t arg_nLeft, int32_t arg_nTop, int32_t arg_nWidth,
                                        int32_t arg_nHeight)
{
    if (arg_nWidth <= 0 || arg_nHeight <= 0)
        return {};
    std::vector<uint32_t> vPixels(static_cast<size_t>(arg_nWidth) * static_cast<size_t>(arg_nHeight));
    HDC hMemory = CreateCompatibleDC(arg_hSource);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = arg_nWidth;
    info.bmiHeader.biHeight = -arg_nHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    HBITMAP hBitmap = CreateDIBSection(hMemory, &info, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
    BitBlt(hMemory, 0, 0, arg_nWidth, arg_nHeight, arg_hSource, arg_nLeft, arg_nTop, SRCCOPY);
    GdiFlush();
    for (size_t i = 0; i < vPixels.size(); ++i)
        vPixels[i] = static_cast<const uint32_t*>(pBits)[i] | 0xFF000000u;
    SelectObject(hMemory, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hMemory);
    return vPixels;
}

// The window's client pixels as 0xAARRGGBB, rows from the top.
inline std::vector<uint32_t> Capture(HWND arg_hwnd, int32_t& arg_rnWidth, int32_t& arg_rnHeight)
{
    RECT rc = {};
    GetClientRect(arg_hwnd, &rc);
    arg_rnWidth = rc.right - rc.left;
    arg_rnHeight = rc.bottom - rc.top;
    HDC hWindow = GetDC(arg_hwnd);
    std::vector<uint32_t> vPixels = CopyPixels(hWindow, 0, 0, arg_rnWidth, arg_rnHeight);
    ReleaseDC(arg_hwnd, hWindow);
    return vPixels;
}

// The screen's pixels under the whole window (frame included), as 0xAARRGGBB rows from the top: what
// a window that paints itself in layers shows.
inline std::vector<uint32_t> CaptureScreen(HWND arg_hwnd, int32_t& arg_rnWidth, int32_t& arg_rnHeight)
{
    RECT rc = {};
    GetWindowRect(arg_hwnd, &rc);
    arg_rnWidth = rc.right - rc.left;
    arg_rnHeight = rc.bottom - rc.top;
    HDC hScreen = GetDC(nullptr);
    std::vector<uint32_t> vPixels = CopyPixels(hScreen, rc.left, rc.top, arg_rnWidth, arg_rnHeight);
    ReleaseDC(nullptr, hScreen);
    return vPixels;
}

// Keeps a window above other programs' windows. The screen reader copies a GPU back end's window
// from the screen, where a window of a test program running beside this one may cover it.
inline void KeepOnTop(HWND arg_hwnd)
{
    SetWindowPos(arg_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Saves pixels (0xAARRGGBB words, row after row) as a PNG file beside the test program, for people
// to look at.
inline void SavePixels(const wchar_t* arg_pszName, int32_t arg_nWidth, int32_t arg_nHeight,
                       const std::vector<uint32_t>& arg_rvPixels)
{
    if (arg_rvPixels.empty())
        return;
    GraphicsTest::SavePng(
        arg_pszName, static_cast<uint32_t>(arg_nWidth), static_cast<uint32_t>(arg_nHeight), false,
        [&](uint32_t x, uint32_t y) { return arg_rvPixels[y * static_cast<uint32_t>(arg_nWidth) + x]; });
}

inline OZPoint Centre(const OZRect& arg_rc)
{
    return OZPoint(arg_rc.left + arg_rc.width / 2, arg_rc.top + arg_rc.height / 2);
}

// A control's bounds in its OS window's client area, through the forms it lies in (a client form
// lies in its parent's client area, a child form over the parent's whole frame).
inline OZRect RectInWindow(OZControl* arg_pControl)
{
    const OZRect rc = arg_pControl->GetAbsoluteRect();
    OZPoint pt(rc.left, rc.top);
    for (OZForm* pForm = arg_pControl->GetForm(0); pForm && pForm->GetParentForm(); pForm = pForm->GetParentForm())
    {
        const OZRect& rcForm = *pForm->GetBounds();
        pt = OZPoint(pt.x + rcForm.left, pt.y + rcForm.top);
        if (!pForm->IsChildForm())
        {
            const OZRect& rcClient = *pForm->GetParentForm()->GetFrame().GetClient()->GetBounds();
            pt = OZPoint(pt.x + rcClient.left, pt.y + rcClient.top);
        }
    }
    return OZRect(pt.x, pt.y, rc.width, rc.height);
}

// The centre of a control in its OS window's client area.
inline OZPoint CentreInWindow(OZControl* arg_pControl)
{
    return Centre(RectInWindow(arg_pControl));
}

// The centre of a menu entry in the window (the menu is a child form of the window).
inline OZPoint EntryPoint(OZMenu& arg_rMenu, OZMenu::OZMenuList::IItem* arg_pEntry)
{
    OZRect rcInForm;
    auto* pControl = dynamic_cast<OZControl*>(arg_pEntry);
    arg_rMenu.MapToForm(rcInForm, pControl->GetAbsoluteRect(), 1);
    return OZPoint(arg_rMenu.GetBounds()->left + rcInForm.left + rcInForm.width / 2,
                   arg_rMenu.GetBounds()->top + rcInForm.top + rcInForm.height / 2);
}

// Posts a press and release of the button (WM_LBUTTONDOWN or WM_RBUTTONDOWN) at a point of the
// window's client area, after moving the pointer there.
inline void ClickAt(HWND arg_hwnd, const OZPoint& arg_pt, UINT arg_nDown = WM_LBUTTONDOWN)
{
    const LPARAM nPoint = MAKELPARAM(arg_pt.x, arg_pt.y);
    PostMessageW(arg_hwnd, WM_MOUSEMOVE, 0, nPoint);
    PostMessageW(arg_hwnd, arg_nDown, arg_nDown == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON, nPoint);
    PostMessageW(arg_hwnd, arg_nDown + 1, 0, nPoint);
}

// Puts the pointer over a point of the window's client area (which may lie outside the window),
// then posts the message there and handles what it brings; false when the pointer did not stay there
// (a late report of an earlier move put it back), and the case that needs it should run again. A
// drag reads where the pointer is, not the message's point.
inline bool PostWithPointer(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, const OZPoint& arg_rPoint)
{
    POINT pt = {arg_rPoint.x, arg_rPoint.y};
    ClientToScreen(arg_hwnd, &pt);
    // The display reports each warp of the pointer late, once the next has been made: the pointer is
    // put again until the report of the last warp has come and it stays.
    bool bThere = false;
    for (int i = 0; i < 5 && !bThere; ++i)
    {
        bThere = GuiTest::PutPointer(pt.x, pt.y);
        PumpFor(30, kRunLoop);
        bThere = bThere && GuiTest::PointerIs(pt.x, pt.y);
    }
    if (!bThere)
        return false;
    PostMessageW(arg_hwnd, arg_nMessage, arg_wParam,
                 MAKELPARAM(static_cast<WORD>(arg_rPoint.x), static_cast<WORD>(arg_rPoint.y)));
    PumpFor(0, kRunLoop);
    return GuiTest::PointerIs(pt.x, pt.y);
}

// Whether the window's drag ended without the test: another program's window came up and took the
// activation or the pointer's capture, which gives a drag up as it should. A drag under way holds
// the capture of the press that began it; the case that needs it should run again.
inline bool DragTakenAway(OZFormOS& arg_rWindow)
{
    return !arg_rWindow.GetDragData() && GetCapture() != arg_rWindow.GetHwnd();
}

// Posts the pointer's move to a point of the window's client area, then a wheel turn there (the
// message carries screen coordinates); 120 is one notch away from the user.
inline void WheelAt(HWND arg_hwnd, const OZPoint& arg_pt, int16_t arg_nDelta)
{
    PostMessageW(arg_hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(arg_pt.x, arg_pt.y));
    POINT ptScreen = {arg_pt.x, arg_pt.y};
    ClientToScreen(arg_hwnd, &ptScreen);
    PostMessageW(arg_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(arg_nDelta)),
                 MAKELPARAM(ptScreen.x, ptScreen.y));
}

// Saves the window's client area as a PNG file beside the test program; answers the picture, for
// the checks of tests/support/OZScreenshotCheck.h.
inline OZScreenshot SaveScreenshot(HWND arg_hwnd, const wchar_t* arg_pszName)
{
    OZScreenshot shot;
    shot.vPixels = Capture(arg_hwnd, shot.nWidth, shot.nHeight);
    SavePixels(arg_pszName, shot.nWidth, shot.nHeight, shot.vPixels);
    return shot;
}

// An OS window that records double clicks, commands, its close question and the releases that found
// a drag of its own under way.
class OZRecordingWindow : public OZFormOS
{
public:
    explicit OZRecordingWindow(const OZAutoInterface<IRenderer>& arg_piRenderer) : OZFormOS(arg_piRenderer) {}
    void MouseDouble(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override
    {
        vDoubles.push_back(arg_rPoint);
        OZFormOS::MouseDouble(arg_rPoint, arg_rModifiers);
    }
    void MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override
    {
        ++nPresses;
        OZFormOS::MouseDown(arg_rPoint, arg_rModifiers);
    }
    void MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers) override
    {
        if (arg_rModifiers.nButtons == 1 && GetDragData())
            ++nDragReleases;
        OZFormOS::MouseUp(arg_rPoint, arg_rModifiers);
    }
    void OnCommand(uint32_t arg_nId) override { vCommands.push_back(arg_nId); }
    uint32_t CanClose() override { return bMayClose; }
    void Paint(uint32_t arg_nTime) override
    {
        ++nPaintCalls;
        if (NeedsRedraw() && IsVisible())
            ++nPaints;
        OZFormOS::Paint(arg_nTime);
    }

    std::vector<OZPoint> vDoubles;
    std::vector<uint32_t> vCommands;
    uint32_t nPresses = 0;
    // Left releases that came while the window's drag was under way: a drag given up before its
    // release (another program's window took the activation or the pointer) adds none.
    uint32_t nDragReleases = 0;
    uint32_t nPaints = 0;
    uint32_t nPaintCalls = 0;   // each repaint tick's too, whether it draws or not
    uint32_t bMayClose = 1;
};

// Lets go of the window's drag with the pointer over a point of its client area (as PostWithPointer);
// false when the pointer did not stay there or the drag had been given up before the release came
// (another program's window took the activation or the pointer): the case should run again.
inline bool ReleaseDrag(OZRecordingWindow& arg_rWindow, const OZPoint& arg_rPoint)
{
    const uint32_t nDragReleases = arg_rWindow.nDragReleases;
    return PostWithPointer(arg_rWindow.GetHwnd(), WM_LBUTTONUP, 0, arg_rPoint) &&
           arg_rWindow.nDragReleases == nDragReleases + 1;
}

// A window that takes file lists and records what is dropped on it, and how often something was
// dragged over it.
class OZFileWindow : public OZRecordingWindow
{
public:
    using OZRecordingWindow::OZRecordingWindow;
    uint32_t DragOver(IDragDropData* arg_pData, const OZPoint&) override
    {
        ++nOvers;
        return dynamic_cast<OZDragDropData<const FS::FILES>*>(arg_pData) ? 1 : 0;
    }
    void Drop(IDragDropData* arg_pData, const OZPoint&) override
    {
        if (auto* pFiles = dynamic_cast<OZDragDropData<const FS::FILES>*>(arg_pData))
            vDropped.push_back(pFiles->GetData());
    }
    std::vector<FS::FILES> vDropped;
    int nOvers = 0;
};

// A new window held by the returned pointer only, at (x, y, width, height), made on the screen.
template <class T = OZRecordingWindow>
OZAutoInterface<T> NewWindow(const OZAutoInterface<IRenderer>& arg_piRenderer, const OZRect& arg_rRect)
{
    T* pWindow = new T(arg_piRenderer);
    OZAutoInterface<T> piWindow(pWindow);
    pWindow->Release();
    pWindow->SetBounds(arg_rRect.left, arg_rRect.top, arg_rRect.width, arg_rRect.height);
    pWindow->Validate();
    return piWindow;
}

}   // namespace WindowTest
