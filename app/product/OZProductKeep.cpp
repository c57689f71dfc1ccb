// A VST 2 host's close ends the application whatever it shows, from its outermost loop, and keeps a
// project with changes for its user; the next start offers what was kept.
#include "app/OZSplash.h"
#include "app/product/OZProduct.h"
#include "audio/OZWinALVST2.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/undo/OZActions.h"

#include <windows.h>

namespace {

OZStrW Quoted(const OZStrW& arg_sText)
{
    return L"\"" + arg_sText + L"\"";
}

BOOL CALLBACK FindDialog(HWND arg_hwnd, LPARAM arg_pbFound)
{
    wchar_t szClass[16] = {};
    GetClassNameW(arg_hwnd, szClass, 16);
    if (lstrcmpW(szClass, L"#32770") != 0 || !IsWindowVisible(arg_hwnd))
        return TRUE;
    *reinterpret_cast<bool*>(arg_pbFound) = true;
    return FALSE;
}

// Whether a dialog of the system's (a file dialog, a plug-in's message box) is up on this thread.
bool SystemDialogUp()
{
    bool bFound = false;
    EnumThreadWindows(GetCurrentThreadId(), &FindDialog, reinterpret_cast<LPARAM>(&bFound));
    return bFound;
}

BOOL CALLBACK CancelDialog(HWND arg_hwnd, LPARAM)
{
    wchar_t szClass[16] = {};
    GetClassNameW(arg_hwnd, szClass, 16);
    if (lstrcmpW(szClass, L"#32770") == 0)
        SendMessageW(arg_hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
}

}   // namespace

bool OZProduct::HostCloses() const
{
    return _bHostClosing || (_sbPluginMode && OZWinALVST2::CloseAsked());
}

void OZProduct::_EndLoopsForHost()
{
    if (_bHostClosing)
        return;
    _bHostClosing = 1;
    // The system's dialogs on this thread (file dialogs, a plug-in's message box; made or still
    // being made) are cancelled first: one that meets the quit instead answers as if confirmed
    // under Wine (a save dialog would save).
    EnumThreadWindows(GetCurrentThreadId(), &CancelDialog, 0);
    // Then every loop ends, the innermost first: the program's own dialogs answer as cancelled, and
    // each passes the quit on to the loop it runs in.
    PostQuitMessage(0);
}

void OZProduct::EndForHost()
{
    if (_bClosed)
        return;
    _bClosed = 1;
    _bClosing = 1;
    _bHostClosing = 1;
    OZSplash::Close();
    const OZStrW sProject = OZFileSystem::GetFileName(_sProjectPath, 0);
    // A change a plug-in's own thread made may not have reached the mark yet: the history knows it.
    if (!_bModified && Actions::IsChanged())
        _OnProjChanged();
    if (_bModified)
    {
        const bool bCurrent = _kept.HasCopy() && GetChangeCount() == _nKeptChanges;
        const OZStrW sKept =
            _kept.Keep(sProject, bCurrent, [this](const OZStrW& arg_sPath) { return AppProjWrite(arg_sPath); });
        if (sKept.empty())
            OZLog::Write(0, L"Can't keep the changes of " + Quoted(sProject) + L" for the next start",
                         L"OZProduct::EndForHost", __LINE__, OZLog::kError);
        else
            OZLog::Write(0, L"The host closed the plug-in: the changes are kept in " + Quoted(sKept),
                         L"OZProduct::EndForHost", __LINE__, OZLog::kWarning);
    }
    else
        _kept.Forget();
    // What the user made is safe: the window leaves the screen and the host's close returns now; the
    // rest of the end (a project of many devices dropped, the windows and the engine taken down) runs
    // on without the host, on this thread, which holds the module.
    if (const HWND hwnd = GetHwnd(); hwnd && IsWindowVisible(hwnd))
        ShowWindow(hwnd, SW_HIDE);
    OZWinALVST2::LetGo();
    AppEndUnasked();
    if (_bUserWorkspace && _bStarted)
        _WorkSpaceUserSave();
    // The window goes as the user's close takes it, before the product does.
    if (const HWND hwnd = GetHwnd())
    {
        if (IsWindowVisible(hwnd))
            Show(0, 1);
        DestroyWindow(hwnd);
    }
}

void OZProduct::_KeepTick()
{
    if (!_sbPluginMode || _bClosing)
        return;
    if (!_bModified)
    {
        // Saved, or undone back to the file: nothing to keep.
        if (_kept.HasCopy())
            _kept.Forget();
        return;
    }
    const ULONGLONG nNow = GetTickCount64();
    const uint32_t nChanges = GetChangeCount();
    if (_kept.HasCopy() && nChanges == _nKeptChanges)
        return;
    if (nChanges != _nKeepSeen || _nKeepPendingSince == 0)
    {
        if (_nKeepPendingSince == 0)
            _nKeepPendingSince = nNow;
        _nKeepSeen = nChanges;
        _nKeepChangedAt = nNow;
    }
    if (nNow - _nKeepChangedAt < kKeepQuiet && nNow - _nKeepPendingSince < kKeepLongest)
        return;
    // Written only between the user's steps: the project is whole and nobody waits for an answer.
    const HWND hwnd = GetHwnd();
    if (IsDocumentBusy() || _nModalDepth > 0 || !hwnd || !IsWindowEnabled(hwnd) || GetCapture() || SystemDialogUp())
        return;
    if (_kept.WriteCopy(OZFileSystem::GetFileName(_sProjectPath, 0),
                        [this](const OZStrW& arg_sPath) { return AppProjWrite(arg_sPath); }))
    {
        _nKeptChanges = nChanges;
        _nKeepPendingSince = 0;
    }
    else
    {
        // Tried again after a pause, not on every tick.
        _nKeepChangedAt = nNow;
        _nKeepPendingSince = nNow;
    }
}

void OZProduct::_OfferKeptProjects()
{
    while (!HostCloses())
    {
        const OZStrW sPath = OZKeptProjects::TakeUnseen();
        if (sPath.empty())
            return;
        OZLog::Write(0, L"Kept Project Offered: " + Quoted(sPath), L"OZProduct::_OfferKeptProjects", __LINE__,
                     OZLog::kAction);
        const uint32_t nAnswer =
            ShowMessage(kButtonYes | kButtonNo, OZLoc::Text(L"app_keptproject", sPath), _sProductName, kButtonYes);
        if (nAnswer == kButtonYes)
            AppProjLoad(&sPath);
        else if (nAnswer != kButtonNo)
            OZKeptProjects::PutBack(sPath);
    }
}
