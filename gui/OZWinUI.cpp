#include "gui/OZWinUI.h"

#include <atomic>

CRITICAL_SECTION OZWinUI::_csUI;
OZVector<IDestroy*> OZWinUI::_vpiRelease;

namespace {

INIT_ONCE g_onceLock = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK InitLockOnce(PINIT_ONCE, PVOID, PVOID*)
{
    InitializeCriticalSection(&OZWinUI::_csUI);
    return TRUE;
}

// The system cursors' ids run from 32512 (the arrow) to 32651 (help); they are shared handles that
// never need freeing.
const uint32_t kFirstCursor = 32512;
const uint32_t kCursorCount = 140;
std::atomic<HCURSOR> g_ahCursors[kCursorCount];

}   // namespace

HCURSOR OZWinUI::SystemCursor(uint32_t arg_nId)
{
    if (arg_nId < kFirstCursor || arg_nId >= kFirstCursor + kCursorCount)
        return LoadCursorW(nullptr, MAKEINTRESOURCEW(arg_nId));
    std::atomic<HCURSOR>& rSlot = g_ahCursors[arg_nId - kFirstCursor];
    HCURSOR hCursor = rSlot.load(std::memory_order_acquire);
    if (!hCursor)
    {
        // Two threads may both load it: they get the same shared handle.
        hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(arg_nId));
        rSlot.store(hCursor, std::memory_order_release);
    }
    return hCursor;
}

OZWinUI::OZWinUI()
{
    _InitLock();
}

OZWinUI::~OZWinUI() = default;

void OZWinUI::_InitLock()
{
    InitOnceExecuteOnce(&g_onceLock, &InitLockOnce, nullptr, nullptr);
}

void OZWinUI::SetRenderer(const OZAutoInterface<WINGL::IWinGL>& arg_piWinGL)
{
    _piWinGL = arg_piWinGL;
}

void OZWinUI::LockUI()
{
    // Controls may be built before the root (tests, a second instance): the lock is made on first use.
    _InitLock();
    EnterCriticalSection(&_csUI);
}

void OZWinUI::UnlockUI()
{
    LeaveCriticalSection(&_csUI);
}

void OZWinUI::Run(HACCEL arg_hAccel)
{
    MSG msg = {};
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        HandleMessage(msg, arg_hAccel);
}

void OZWinUI::HandleMessage(MSG& arg_rMsg, HACCEL arg_hAccel)
{
    OZLock lock;
    if (!arg_hAccel || !TranslateAcceleratorW(arg_rMsg.hwnd, arg_hAccel, &arg_rMsg))
    {
        TranslateMessage(&arg_rMsg);
        DispatchMessageW(&arg_rMsg);
    }
    _ReleasePass();
}

void OZWinUI::ReleaseLater(IDestroy* arg_piObject)
{
    if (!arg_piObject)
        return;
    for (IDestroy* piQueued : _vpiRelease)
    {
        if (piQueued == arg_piObject)
            return;
    }
    QueueRelease(arg_piObject);
}

void OZWinUI::QueueRelease(IDestroy* arg_piObject)
{
    _vpiRelease.push_back(arg_piObject);
}

void OZWinUI::ForgetRelease(const IDestroy* arg_piObject)
{
    for (IDestroy*& rpiQueued : _vpiRelease)
    {
        if (rpiQueued == arg_piObject)
            rpiQueued = nullptr;
    }
}

void OZWinUI::_ReleasePass()
{
    // Indexed, with the size read again each step: a release may queue further objects and move the
    // storage. Each entry is cleared before its release so that the dying object's own ForgetRelease
    // finds nothing to clear.
    for (size_t i = 0; i < _vpiRelease.size(); ++i)
    {
        IDestroy* piObject = _vpiRelease[i];
        _vpiRelease[i] = nullptr;
        if (piObject)
            piObject->Release();
    }
    _vpiRelease.clear();
}
