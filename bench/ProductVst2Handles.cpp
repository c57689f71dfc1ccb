// Norvane.dll in a host that keeps the module loaded (it holds a reference of its own) and opens,
// plays and closes the plug-in again and again: each cycle opens an instance, plays until the host's
// pair comes back through the new project's rack, lets the start go all the way (window, first frame,
// drop target, scans), plays some more blocks and closes it. After each close, once the instance's
// threads have left, the process's handles by kind and its threads are counted, and each thread that
// was not there after the previous close is described: where it began (module and offset) and where
// it stands (the calls on its stack, nearest first), and each handle that was not there with its kind,
// its name and, for a thread's handle, the thread. A step that stays is then named by what it is: the
// libraries loaded or let go since the previous close are listed as well (a system library that a
// late call brings in names its caller), a step says how far into the run it came (a time-out fires
// by the clock, not by the count), and an apartment's endpoint names the thread whose apartment it
// is, with where that thread began when it was seen (threads are also noted while each instance runs).
//
// "--cycles N" sets the number of cycles (300 without it); "--drag-at N" has another program drag a
// file onto cycle N's window and hold it (its file list slow to come) for a while, "--drags K" in K
// cycles from there on; "--no-skin" starts each instance without a skin (shorter starts);
// "--direct3d11" draws on Direct3D 11 instead of the CPU back end; "--as-user" starts from the
// settings a user's first start makes: the product chooses its graphics, its update check is on and
// its own site is asked (each start then asks the site for the newest version and sends the previous
// log to it); "--midi-at N" names a MIDI input in the settings from cycle N on, so that each start
// from then on opens it (the system's multimedia library and its MIDI driver come in at the first);
// "--graphics-at N" has the settings name another graphics back end from cycle N on ("--graphics A":
// its number, 10 for Direct3D 11 without it), as another program writing the settings would.
// "--drag-stays M" has the dragging program (then this program started again as one) live on M cycles
// after its drag, as a file manager does, and let the file go at once; "--drag-end leave" has it
// leave the window instead of dropping, "--drag-end across" has it drag on while the instance closes
// and drop where the window was, "--drag-end rest" rest over the window through the close and the
// next instances until it is let go (a user holding a file over it),
// "--drag-end held" as across, its data slow to come (3 s) the first time the host asks for it.
// "--drag-held M" keeps the slow program waiting through the close and M cycles more, then lets it
// hand its file over ("--drag-end kill": ends it instead). Exit code 1 when an instance does not open,
// play or close; a step in the counts is reported, not failed: this program finds owners.
// A close that has not ended after 30 s is described (each thread where it stands, the log's end)
// and given two minutes more: a prompt left open (a drop's error, a save) keeps the product's thread.
// The program's settings and data folder are set aside for the run (CPU back end, no update check,
// the build's test base folder as base folder) and put back afterwards: run it through
// scripts/wine-run with NORVANE_TEST_LOCKS=norvane-user-state, so that no test program that sets them
// aside as well runs meanwhile on the same prefix.
#include "audio/drivers/vst2/VST2Plugin.h"
#include "core/files/OZFileSystem.h"
#include "plugins/IAudioPlugin.h"
#include "plugins/vst2/OZAudioPluginVST2.h"
#include "support/OZBench.h"
#include "support/OZTestDragSource.h"
#include "support/OZTestFolder.h"
#include "support/OZTestHostBuffers.h"
#include "support/OZTestProcess.h"
#include "support/OZTestPump.h"
#include "support/OZTestUserState.h"

#include <windows.h>

#include <shlobj.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const uint32_t kFrames = 256;
// Blocks played after the start has gone all the way, as a host plays on between opening and closing.
const int kBlocksAfterStart = 100;

std::wstring DllPath()
{
    return OZFileSystem::GetModuleFolder(OZStrW()) + L"..\\Norvane.dll";
}

OZStrW Log(const OZTestUserState& arg_rState)
{
    const std::string sBytes = OZTestFolder::ReadBytes(arg_rState.DataFolder() + L"\\ErrorLog.html");
    return OZStrW(reinterpret_cast<const wchar_t*>(sBytes.data()), sBytes.size() / 2);
}

// One thread as first seen: where it began and where it stood.
std::wstring Describe(DWORD arg_nId)
{
    std::wstring sText = L"start " + OZTestProcess::ModuleOffset(OZTestProcess::ThreadStart(arg_nId));
    const std::vector<void*> vpCalls = OZTestProcess::ThreadCalls(arg_nId, 14);
    sText += L"; stands at";
    for (void* p : vpCalls)
        sText += L"\n        " + OZTestProcess::ModuleOffset(p);
    return sText;
}

// Where each thread of this process began, by its id, as last seen: an apartment's endpoint outlives
// the thread whose apartment it was, and ids come again.
std::map<DWORD, std::wstring> g_mStarts;

void NoteThreads()
{
    for (DWORD nId : OZTestProcess::ThreadIds())
        g_mStarts[nId] = OZTestProcess::ModuleOffset(OZTestProcess::ThreadStart(nId));
}

// The libraries loaded in this process now, by path.
std::set<std::wstring> Modules()
{
    std::set<std::wstring> setPaths;
    const HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return setPaths;
    MODULEENTRY32W sEntry = {};
    sEntry.dwSize = sizeof(sEntry);
    for (BOOL b = Module32FirstW(hSnapshot, &sEntry); b; b = Module32NextW(hSnapshot, &sEntry))
        setPaths.insert(sEntry.szExePath);
    CloseHandle(hSnapshot);
    return setPaths;
}

// The libraries loaded or let go since arg_rBefore, each printed; arg_rBefore becomes the list now.
void PrintModulesSince(std::set<std::wstring>& arg_rBefore)
{
    const std::set<std::wstring> setNow = Modules();
    for (const std::wstring& rPath : setNow)
    {
        if (!arg_rBefore.count(rPath))
            std::printf("    library loaded: %ls\n", rPath.c_str());
    }
    for (const std::wstring& rPath : arg_rBefore)
    {
        if (!setNow.count(rPath))
            std::printf("    library let go: %ls\n", rPath.c_str());
    }
    arg_rBefore = setNow;
}

// The thread whose apartment a COM endpoint of this process serves (under Wine its pipe's name carries
// the apartment's id: the process's id, then the thread's, in hex digits); 0 when the name is not such
// an endpoint.
DWORD ApartmentThread(const std::wstring& arg_sName)
{
    const std::wstring sPrefix = L"\\Device\\NamedPipe\\lrpc\\pipe\\OLE_";
    if (arg_sName.size() != sPrefix.size() + 16 || arg_sName.compare(0, sPrefix.size(), sPrefix) != 0)
        return 0;
    const std::wstring sId = arg_sName.substr(sPrefix.size());
    if (sId.find_first_not_of(L"0123456789abcdefABCDEF") != std::wstring::npos ||
        std::wcstoul(sId.substr(0, 8).c_str(), nullptr, 16) != GetCurrentProcessId())
        return 0;
    return static_cast<DWORD>(std::wcstoul(sId.substr(8).c_str(), nullptr, 16));
}

// The program a process runs, by its id ("?" when it has gone).
std::wstring ProgramOf(DWORD arg_nProcess)
{
    std::wstring sProgram = L"?";
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W sEntry = {};
    sEntry.dwSize = sizeof(sEntry);
    for (BOOL b = Process32FirstW(hSnapshot, &sEntry); b; b = Process32NextW(hSnapshot, &sEntry))
    {
        if (sEntry.th32ProcessID == arg_nProcess)
            sProgram = sEntry.szExeFile;
    }
    CloseHandle(hSnapshot);
    return sProgram;
}

// The process's handles now, each with its kind, its name and what it leads to: for a thread's the
// thread, for a pipe's end the other process on the pipe.
std::map<HANDLE, std::wstring> HandleTexts()
{
    std::map<HANDLE, std::wstring> mTexts;
    for (HANDLE h : OZTestProcess::Handles())
    {
        const std::wstring sKind = OZTestProcess::HandleKind(h);
        std::wstring sText = sKind;
        const std::wstring sName = OZTestProcess::HandleText(h, 1);
        if (!sName.empty())
            sText += L" \"" + sName + L"\"";
        if (sKind == L"Thread")
            sText += L" of thread " + std::to_wstring(GetThreadId(h));
        if (const DWORD nApartment = sKind == L"File" ? ApartmentThread(sName) : 0)
            sText += L" (endpoint of the apartment of thread " + std::to_wstring(nApartment) + L")";
        ULONG nClient = 0, nServer = 0;
        if (sKind == L"File" && GetNamedPipeClientProcessId(h, &nClient) && GetNamedPipeServerProcessId(h, &nServer))
        {
            const DWORD nOther = nClient == GetCurrentProcessId() ? nServer : nClient;
            const std::wstring sProgram = nOther != GetCurrentProcessId() ? ProgramOf(nOther) : L"?";
            if (sProgram != L"?")
                sText += L" (pipe to process " + std::to_wstring(nOther) + L" " + sProgram + L")";
        }
        mTexts[h] = sText;
    }
    return mTexts;
}

// The process's threads now.
std::set<DWORD> ThreadSet()
{
    const std::vector<DWORD> vnIds = OZTestProcess::ThreadIds();
    return std::set<DWORD>(vnIds.begin(), vnIds.end());
}

// How many of the handles are of each kind.
std::map<std::wstring, uint32_t> KindsOf(const std::map<HANDLE, std::wstring>& arg_rHandles)
{
    std::map<std::wstring, uint32_t> mKinds;
    for (const auto& rHandle : arg_rHandles)
        ++mKinds[rHandle.second.substr(0, rHandle.second.find(L' '))];
    return mKinds;
}

// The threads of this process that were not there before, each described.
void PrintNewThreads(const std::set<DWORD>& arg_rBefore)
{
    for (DWORD nId : OZTestProcess::ThreadIds())
    {
        if (!arg_rBefore.count(nId))
            std::printf("    new thread %lu: %ls\n", static_cast<unsigned long>(nId), Describe(nId).c_str());
    }
}

// The handles of this process that were not there before, each described.
void PrintNewHandles(const std::map<HANDLE, std::wstring>& arg_rBefore, const std::map<HANDLE, std::wstring>& arg_rNow)
{
    for (const auto& rHandle : arg_rNow)
    {
        const auto it = arg_rBefore.find(rHandle.first);
        if (it != arg_rBefore.end() && it->second == rHandle.second)
            continue;
        // For an endpoint: where its apartment's thread began, when that thread was seen.
        std::wstring sStart;
        const std::wstring sOf = L"of the apartment of thread ";
        const size_t nAt = rHandle.second.find(sOf);
        if (nAt != std::wstring::npos)
        {
            const DWORD nThread =
                static_cast<DWORD>(std::wcstoul(rHandle.second.c_str() + nAt + sOf.size(), nullptr, 10));
            const auto itStart = g_mStarts.find(nThread);
            sStart = itStart != g_mStarts.end() ? L", which began at " + itStart->second : L", a thread never seen";
        }
        std::printf("    new handle 0x%llx: %ls%ls\n",
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(rHandle.first)), rHandle.second.c_str(),
                    sStart.c_str());
    }
}

// The product's main window in this process (it carries the close mark once complete); null when
// there is none.
HWND MainWindow()
{
    HWND hwnd = nullptr;
    EnumWindows(
        [](HWND arg_hwnd, LPARAM arg_phwnd) -> BOOL {
            DWORD nProcess = 0;
            GetWindowThreadProcessId(arg_hwnd, &nProcess);
            if (nProcess != GetCurrentProcessId() || !GetPropW(arg_hwnd, VST2Plugin::kCloseProperty))
                return TRUE;
            *reinterpret_cast<HWND*>(arg_phwnd) = arg_hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&hwnd));
    return hwnd;
}

// The middle of the instance's window (null window when there is none) and a file to drag there.
HWND DragTarget(const OZTestFolder& arg_rFolder, POINT& arg_rpt, OZStrW& arg_rsFile)
{
    const HWND hwnd = MainWindow();
    RECT rc = {};
    GetWindowRect(hwnd, &rc);
    arg_rpt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    arg_rsFile = arg_rFolder.Path(L"Dragged.txt");
    OZTestFolder::WriteBytes(arg_rsFile, "text");
    return hwnd;
}

// Another program drags a file onto the instance's window, as a file manager does, and is slow to
// hand the file over: started, and what the process holds while that program waits is printed. False
// when it did not start.
bool HoldDrag(const OZTestFolder& arg_rFolder, OZTestDragSource& arg_rSource)
{
    const std::set<DWORD> setBefore = ThreadSet();
    const std::map<HANDLE, std::wstring> mBefore = HandleTexts();
    POINT pt = {};
    OZStrW sFile;
    const HWND hwnd = DragTarget(arg_rFolder, pt, sFile);
    std::printf("  a drag from another program onto the window (%ld, %ld):\n", pt.x, pt.y);
    if (!hwnd || !arg_rSource.Start(pt.x, pt.y, sFile, 40))
    {
        std::printf("    not started\n");
        return false;
    }
    const bool bEntered = OZTestPump::WaitFor([&] { return arg_rSource.Entered(); }, 30000, 10);
    std::printf("    while the other program waits to hand over its file (%s): %u threads (%+d)\n",
                bEntered ? "asked for" : "never asked for", OZTestProcess::ThreadCount(),
                static_cast<int>(OZTestProcess::ThreadCount()) - static_cast<int>(setBefore.size()));
    PrintNewThreads(setBefore);
    PrintNewHandles(mBefore, HandleTexts());
    return true;
}

// Ends this process's child that runs the program named, as a system does a program that hangs.
void KillChild(const wchar_t* arg_sProgram)
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W sEntry = {};
    sEntry.dwSize = sizeof(sEntry);
    for (BOOL b = Process32FirstW(hSnapshot, &sEntry); b; b = Process32NextW(hSnapshot, &sEntry))
    {
        if (sEntry.th32ParentProcessID != GetCurrentProcessId() || _wcsicmp(sEntry.szExeFile, arg_sProgram) != 0)
            continue;
        const HANDLE hProcess = OpenProcess(PROCESS_TERMINATE, FALSE, sEntry.th32ProcessID);
        if (hProcess)
        {
            TerminateProcess(hProcess, 0xDEAD);
            CloseHandle(hProcess);
        }
    }
    CloseHandle(hSnapshot);
}

// The held drag's program hands its file over and ends, or is ended while it waits.
void EndHeldDrag(OZTestDragSource& arg_rSource, bool arg_bKill)
{
    if (arg_bKill)
        KillChild(L"drop_source.exe");
    arg_rSource.Release();
    const bool bEnded = arg_rSource.Ended(30000);
    std::printf("    the other program %s (exit code %u)\n", bEnded ? "ended" : "did not end", arg_rSource.ExitCode());
}

// A held drag let go before the close: what the process holds after the program has ended is
// printed.
void DragFromAnotherProgram(const OZTestFolder& arg_rFolder)
{
    const std::set<DWORD> setBefore = ThreadSet();
    const std::map<HANDLE, std::wstring> mBefore = HandleTexts();
    {
        OZTestDragSource source(true);
        if (!HoldDrag(arg_rFolder, source))
            return;
        EndHeldDrag(source, false);
    }
    OZTestPump::WaitFor([&] { return OZTestProcess::ThreadCount() <= setBefore.size(); }, 3000, 10);
    std::printf("    after it ended: %u threads (%+d)\n", OZTestProcess::ThreadCount(),
                static_cast<int>(OZTestProcess::ThreadCount()) - static_cast<int>(setBefore.size()));
    PrintNewThreads(setBefore);
    PrintNewHandles(mBefore, HandleTexts());
}

// The names of the events between this program and a dragging program it started (the tag tells the
// program apart): the drag has ended; the program may end.
std::wstring DragEvent(const std::wstring& arg_sTag, const wchar_t* arg_sWhat)
{
    return L"Local\\NorvaneHandlesDrag-" + arg_sTag + L"-" + arg_sWhat;
}

// A drag that keeps the pointer on the point and, after some steps there, drops or leaves ("drop",
// "leave"); or ("across") tells the host that it is over the window, goes on until another window lies
// at the point (the instance has closed) and drops there after some steps; or ("rest") tells the host
// that it is over the window and rests there, through the instance's close and the next ones opening
// under it, until the host lets it go (then it leaves).
class OZStepsSource final : public IDropSource
{
public:
    OZStepsSource(POINT arg_pt, const std::wstring& arg_sEnd, HANDLE arg_hOver, HANDLE arg_hRelease)
        : _pt(arg_pt), _sEnd(arg_sEnd), _hOver(arg_hOver), _hRelease(arg_hRelease), _hwnd(WindowFromPoint(arg_pt))
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rId, void** arg_ppObject) override
    {
        *arg_ppObject = IsEqualIID(arg_rId, IID_IUnknown) || IsEqualIID(arg_rId, IID_IDropSource) ? this : nullptr;
        return *arg_ppObject ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // lives on the stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override
    {
        POINT pt = {};
        if (!GetCursorPos(&pt) || pt.x != _pt.x || pt.y != _pt.y)
        {
            SetCursorPos(_pt.x, _pt.y);
            _nAtPoint = 0;
        }
        ++_nAtPoint;
        if (_sEnd == L"rest")
        {
            if (_nAtPoint == 20 && _hOver)
                SetEvent(_hOver);
            return WaitForSingleObject(_hRelease, 0) == WAIT_OBJECT_0 ? DRAGDROP_S_CANCEL : S_OK;
        }
        if (++_nCalls >= 4000)
            return DRAGDROP_S_DROP;
        if (_sEnd != L"across")
            return _nAtPoint < 20 ? S_OK : _sEnd == L"drop" ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
        if (_nAtPoint == 20 && _hOver)
            SetEvent(_hOver);
        _nAfter = WindowFromPoint(_pt) != _hwnd ? _nAfter + 1 : 0;
        return _nAfter < 20 ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    const POINT _pt;
    const std::wstring _sEnd;
    const HANDLE _hOver;
    const HANDLE _hRelease;   // set when the host lets a resting drag go
    const HWND _hwnd;         // the window at the point when the drag began
    int _nAtPoint = 0;
    int _nAfter = 0;   // steps since another window lies at the point
    int _nCalls = 0;
};

// The shell's data object, slow to hand over its data the first time ("held"): the host is told that
// the program waits, and the data comes a few seconds later, the instance closed meanwhile.
class OZSlowData final : public IDataObject
{
public:
    OZSlowData(IDataObject* arg_piData, HANDLE arg_hWaits) : _piData(arg_piData), _hWaits(arg_hWaits) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rId, void** arg_ppObject) override
    {
        *arg_ppObject = IsEqualIID(arg_rId, IID_IUnknown) || IsEqualIID(arg_rId, IID_IDataObject) ? this : nullptr;
        return *arg_ppObject ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // lives on the stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* arg_pFormat, STGMEDIUM* arg_pMedium) override
    {
        if (!_bWaited)
        {
            _bWaited = true;
            SetEvent(_hWaits);
            Sleep(3000);
        }
        return _piData->GetData(arg_pFormat, arg_pMedium);
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* arg_pFormat, STGMEDIUM* arg_pMedium) override
    {
        return _piData->GetDataHere(arg_pFormat, arg_pMedium);
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* arg_pFormat) override
    {
        return _piData->QueryGetData(arg_pFormat);
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* arg_pIn, FORMATETC* arg_pOut) override
    {
        return _piData->GetCanonicalFormatEtc(arg_pIn, arg_pOut);
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* arg_pFormat, STGMEDIUM* arg_pMedium, BOOL arg_bRelease) override
    {
        return _piData->SetData(arg_pFormat, arg_pMedium, arg_bRelease);
    }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD arg_nDirection, IEnumFORMATETC** arg_ppOut) override
    {
        return _piData->EnumFormatEtc(arg_nDirection, arg_ppOut);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* arg_pFormat, DWORD arg_nFlags, IAdviseSink* arg_piSink,
                                      DWORD* arg_pnConnection) override
    {
        return _piData->DAdvise(arg_pFormat, arg_nFlags, arg_piSink, arg_pnConnection);
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD arg_nConnection) override { return _piData->DUnadvise(arg_nConnection); }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** arg_ppOut) override
    {
        return _piData->EnumDAdvise(arg_ppOut);
    }

private:
    IDataObject* const _piData;
    const HANDLE _hWaits;
    bool _bWaited = false;
};

// This program started again as the other program of a drag that stays: it drags the file as the
// shell offers it onto the point, ends the drag as asked, tells the host and lives on, its OLE
// still up and its messages served, until the host lets it go. The exit code: 0 for a drop the
// target took, 1 for one it refused, 2 for a drag left or failed, 100 for wrong arguments.
int DragAndStay()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 7)
        return 100;
    const std::wstring sTag = argv[2];
    const POINT pt = {std::wcstol(argv[3], nullptr, 10), std::wcstol(argv[4], nullptr, 10)};
    const std::wstring sFile = argv[5];
    const std::wstring sEnd = argv[6];
    LocalFree(argv);
    const HANDLE hDragged = OpenEventW(EVENT_MODIFY_STATE, FALSE, DragEvent(sTag, L"dragged").c_str());
    const HANDLE hRelease = OpenEventW(SYNCHRONIZE, FALSE, DragEvent(sTag, L"release").c_str());
    if (!hDragged || !hRelease || FAILED(OleInitialize(nullptr)))
        return 100;
    int nResult = 2;
    PIDLIST_ABSOLUTE pidl = nullptr;
    IShellFolder* piFolder = nullptr;
    PCUITEMID_CHILD pidlChild = nullptr;
    IDataObject* piData = nullptr;
    if (SUCCEEDED(SHParseDisplayName(sFile.c_str(), nullptr, &pidl, 0, nullptr)) &&
        SUCCEEDED(SHBindToParent(pidl, IID_IShellFolder, reinterpret_cast<void**>(&piFolder), &pidlChild)) &&
        SUCCEEDED(piFolder->GetUIObjectOf(nullptr, 1, &pidlChild, IID_IDataObject, nullptr,
                                          reinterpret_cast<void**>(&piData))))
    {
        for (int i = 0; i < 100; ++i)
        {
            SetCursorPos(pt.x, pt.y);
            Sleep(20);
            POINT ptNow = {};
            if (GetCursorPos(&ptNow) && ptNow.x == pt.x && ptNow.y == pt.y)
                break;
        }
        // Held, the drag goes on as "across" does: the window goes while the host waits for the data.
        OZStepsSource source(pt, sEnd == L"held" ? L"across" : sEnd, sEnd == L"held" ? nullptr : hDragged, hRelease);
        OZSlowData slow(piData, hDragged);
        DWORD nEffect = DROPEFFECT_NONE;
        if (DoDragDrop(sEnd == L"held" ? static_cast<IDataObject*>(&slow) : piData, &source, DROPEFFECT_COPY,
                       &nEffect) == DRAGDROP_S_DROP)
            nResult = nEffect == DROPEFFECT_COPY ? 0 : 1;
    }
    if (piData)
        piData->Release();
    if (piFolder)
        piFolder->Release();
    CoTaskMemFree(pidl);
    SetEvent(hDragged);
    while (MsgWaitForMultipleObjects(1, &hRelease, FALSE, 600000, QS_ALLINPUT) == WAIT_OBJECT_0 + 1)
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    OleUninitialize();
    return nResult;
}

// A dragging program that lives on after its drag: started by Drag, let go by End or when the object
// goes.
class StayingDrag
{
public:
    StayingDrag()
        : _sTag(std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++s_nDrags)),
          _hDragged(CreateEventW(nullptr, TRUE, FALSE, DragEvent(_sTag, L"dragged").c_str())),
          _hRelease(CreateEventW(nullptr, TRUE, FALSE, DragEvent(_sTag, L"release").c_str()))
    {
    }
    ~StayingDrag()
    {
        SetEvent(_hRelease);
        _child.Wait(30000);
        CloseHandle(_hDragged);
        CloseHandle(_hRelease);
    }
    StayingDrag(const StayingDrag&) = delete;
    StayingDrag& operator=(const StayingDrag&) = delete;

    // Drags the file onto the point and waits until the drag has ended; false when it did not start or
    // end.
    bool Drag(POINT arg_pt, const std::wstring& arg_sFile, const std::wstring& arg_sEnd)
    {
        return _child.Start(L"--drag-and-stay " + _sTag + L" " + std::to_wstring(arg_pt.x) + L" " +
                            std::to_wstring(arg_pt.y) + L" \"" + arg_sFile + L"\" " + arg_sEnd) &&
               WaitForSingleObject(_hDragged, 60000) == WAIT_OBJECT_0;
    }
    // Lets the program go and tells how it ended.
    void End()
    {
        SetEvent(_hRelease);
        const bool bEnded = _child.Wait(30000);
        std::printf("  the program that dragged %s (exit code %u)\n", bEnded ? "ended" : "did not end",
                    _child.ExitCode());
    }

private:
    static inline int s_nDrags = 0;
    OZTestChild _child{L"bench\\bench_ProductVst2Handles.exe"};
    const std::wstring _sTag;
    const HANDLE _hDragged;
    const HANDLE _hRelease;
};

// The process's threads and handles now against before, with each new one described.
void PrintSince(const char* arg_sWhen, const std::set<DWORD>& arg_rThreads,
                const std::map<HANDLE, std::wstring>& arg_rHandles)
{
    const std::map<HANDLE, std::wstring> mNow = HandleTexts();
    std::printf("    %s: %u handles (%+d), %u threads (%+d)\n", arg_sWhen, static_cast<uint32_t>(mNow.size()),
                static_cast<int>(mNow.size()) - static_cast<int>(arg_rHandles.size()), OZTestProcess::ThreadCount(),
                static_cast<int>(OZTestProcess::ThreadCount()) - static_cast<int>(arg_rThreads.size()));
    PrintNewThreads(arg_rThreads);
    PrintNewHandles(arg_rHandles, mNow);
}

// Another program drags a file onto the instance's window, drops it there or leaves, and lives on:
// what the process holds once the drag has ended is printed.
void DragThatStays(const OZTestFolder& arg_rFolder, StayingDrag& arg_rDrag, const std::wstring& arg_sEnd)
{
    const std::set<DWORD> setBefore = ThreadSet();
    const std::map<HANDLE, std::wstring> mBefore = HandleTexts();
    POINT pt = {};
    OZStrW sFile;
    const HWND hwnd = DragTarget(arg_rFolder, pt, sFile);
    std::printf("  a drag from a program that stays, onto the window (%ld, %ld), ended by %ls:\n", pt.x, pt.y,
                arg_sEnd.c_str());
    if (!hwnd || !arg_rDrag.Drag(pt, sFile, arg_sEnd))
    {
        std::printf("    not started or not ended\n");
        return;
    }
    // What the drag set going in this process settles.
    OZTestPump::WaitFor([] { return false; }, 1000, 10);
    PrintSince(arg_sEnd == L"across" || arg_sEnd == L"rest" ? "while it drags over the window"
               : arg_sEnd == L"held"                        ? "while the host waits for its data"
                                                            : "after the drag ended",
               setBefore, mBefore);
}

// One cycle: open, play until the pair passes, let the start end (and, when asked, take a drag from
// another program), play on, close. False (with why printed) when any of it fails.
bool Cycle(const OZTestUserState& arg_rState, int arg_nCycle, const std::function<void()>& arg_fDrag)
{
    DeleteFileW((arg_rState.DataFolder() + L"\\ErrorLog.html").c_str());
    OZAutoInterface<WINAL::IAudioPlugin> piPlugin = WINAL::LoadPlugin(DllPath(), WINAL::kPluginVST2, 48000);
    auto* pHost = dynamic_cast<OZAudioPluginVST2*>(piPlugin.PObject());
    if (!pHost)
    {
        std::printf("cycle %d: Norvane.dll did not open (build the program first)\n", arg_nCycle);
        return false;
    }
    AEffect* psEffect = pHost->Effect();
    OZTestHostBuffers in(kFrames, 0.0f), out(kFrames, 0.0f);
    for (uint32_t i = 0; i < kFrames; ++i)
        in.vvfData[0][i] = in.vvfData[1][i] = 0.5f * std::sin(0.0627f * static_cast<float>(i));
    const auto Block = [&] {
        psEffect->processReplacing(psEffect, in.Channels(), out.Channels(), static_cast<int32_t>(kFrames));
        return out.vvfData[0] == in.vvfData[0] && out.vvfData[1] == in.vvfData[1];
    };
    bool bPlayed = false;
    for (const double f0 = OZBench::Now(); !bPlayed && OZBench::Now() - f0 < 60.0;)
    {
        bPlayed = Block();
        Sleep(5);   // about a host's block at 48 kHz
    }
    if (!bPlayed)
    {
        std::printf("cycle %d: the instance never passed the host's pair\n", arg_nCycle);
        return false;
    }
    const bool bStarted = OZTestPump::WaitFor(
        [&] {
            Block();
            return Log(arg_rState).find(L"Rescan Plugins") != OZStrW::npos;
        },
        60000, 5);
    if (!bStarted)
    {
        std::printf("cycle %d: the start did not end\n", arg_nCycle);
        return false;
    }
    for (int i = 0; i < kBlocksAfterStart; ++i)
    {
        Block();
        Sleep(5);
    }
    NoteThreads();
    if (arg_fDrag)
        arg_fDrag();
    piPlugin = nullptr;   // effClose: the host's own reference keeps the module
    const auto Closed = [&] { return Log(arg_rState).find(L"Application is closed") != OZStrW::npos; };
    if (!OZTestPump::WaitFor(Closed, 30000, 5))
    {
        // What holds the close: every thread where it stands, the log's end, and whether it ends later.
        std::printf("cycle %d: the instance did not close in 30 s; its threads:\n", arg_nCycle);
        for (DWORD nId : ThreadSet())
            std::printf("    thread %lu: %ls\n", static_cast<unsigned long>(nId), Describe(nId).c_str());
        const OZStrW sLog = Log(arg_rState);
        std::printf("    the log ends with:\n%ls\n", sLog.substr(sLog.size() > 3000 ? sLog.size() - 3000 : 0).c_str());
        const double f0 = OZBench::Now();
        const bool bLate = OZTestPump::WaitFor(Closed, 120000, 5);
        std::printf("cycle %d: %s %.1f s later\n", arg_nCycle, bLate ? "closed" : "still not closed",
                    OZBench::Now() - f0);
        std::fflush(stdout);
        return false;
    }
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--drag-and-stay") == 0)
        return DragAndStay();
    // Each line reaches the file as it is printed: a run that ends abruptly keeps all it printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    int nCycles = 300;
    int nDragAt = -1;
    int nDrags = 1;
    int nStays = -1;
    int nHeld = -1;
    int nMidiAt = -1;
    int nGpuAt = -1;
    uint32_t nGpuApi = 10;
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--cycles") == 0)
            nCycles = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--drag-at") == 0)
            nDragAt = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--drags") == 0)
            nDrags = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--drag-stays") == 0)
            nStays = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--drag-held") == 0)
            nHeld = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--midi-at") == 0)
            nMidiAt = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--graphics-at") == 0)
            nGpuAt = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--graphics") == 0)
            nGpuApi = static_cast<uint32_t>(std::atoi(argv[i + 1]));
    }
    bool bNoSkin = false, bDirect3D = false, bAsUser = false;
    std::wstring sDragEnd = L"drop";
    for (int i = 1; i < argc; ++i)
    {
        if (i + 1 < argc && std::strcmp(argv[i], "--drag-end") == 0)
            sDragEnd = std::wstring(argv[i + 1], argv[i + 1] + std::strlen(argv[i + 1]));
        bNoSkin = bNoSkin || std::strcmp(argv[i], "--no-skin") == 0;
        bDirect3D = bDirect3D || std::strcmp(argv[i], "--direct3d11") == 0;
        bAsUser = bAsUser || std::strcmp(argv[i], "--as-user") == 0;
    }
    const OZTestFolder oFolder(L"bench-handles");

    OZTestUserState state(L"bench-handles", OZTestFolder::Base());
    if (bAsUser)
    {
        const uint32_t nCheck = 1;
        RegSetKeyValueW(HKEY_CURRENT_USER, OZTestUserState::kKey, L"autocheckforupdates", REG_BINARY, &nCheck, 4);
        RegDeleteKeyValueW(HKEY_CURRENT_USER, OZTestUserState::kKey, L"appGL");
    }
    else
        SetEnvironmentVariableW(L"NORVANE_SITE_URL", L"http://127.0.0.1:9");
    // A base folder without a skin: each start is short, and the window, its first frame and its drop
    // target are made all the same.
    if (bNoSkin)
        OZTestFolder::WriteRedirect(state.DataFolder(), oFolder.Path(L""));
    if (bDirect3D)
    {
        const uint32_t nApi = 10;
        RegSetKeyValueW(HKEY_CURRENT_USER, OZTestUserState::kKey, L"appGL", REG_BINARY, &nApi, 4);
    }
    const HMODULE hHeld = LoadLibraryW(DllPath().c_str());
    if (!hHeld)
    {
        std::printf("Norvane.dll did not load (build the program first)\n");
        return 1;
    }
    std::printf("%d cycles%s on %s%s, load average %s\n", nCycles, bNoSkin ? " without a skin" : "",
                bDirect3D ? "Direct3D 11"
                : bAsUser ? "the graphics the product chooses"
                          : "the CPU back end",
                bAsUser ? ", its update check and its own site" : "", OZBench::LoadAverage().c_str());

    const double fRunStart = OZBench::Now();
    std::set<std::wstring> setModules = Modules();
    NoteThreads();
    std::set<DWORD> setThreads;
    for (DWORD nId : OZTestProcess::ThreadIds())
        setThreads.insert(nId);
    std::map<HANDLE, std::wstring> mHandles = HandleTexts();
    std::map<std::wstring, uint32_t> mKinds = OZTestProcess::HandleKinds();
    uint32_t nAfterFirst = 0, nThreadsAfterFirst = 0;
    std::set<DWORD> setThreadsAfterFirst;
    int nSteps = 0;
    int nResult = 0;
    // The programs that dragged and stay, each with the cycle after whose close it ends and its end.
    std::vector<std::pair<int, std::function<void()>>> vStaying;
    for (int nCycle = 0; nCycle < nCycles; ++nCycle)
    {
        const double f0 = OZBench::Now();
        std::function<void()> fDrag;
        if (nCycle == nGpuAt)
            RegSetKeyValueW(HKEY_CURRENT_USER, OZTestUserState::kKey, L"appGL", REG_BINARY, &nGpuApi, 4);
        if (nCycle == nMidiAt)
        {
            // Another program (the settings, a test that sets them) names a MIDI input from here on.
            const wchar_t szPort[] = L"Keys";
            RegSetKeyValueW(HKEY_CURRENT_USER, OZTestUserState::kKey, L"midiins", REG_SZ, szPort, sizeof(szPort));
        }
        const bool bDrag = nDragAt >= 0 && nCycle >= nDragAt && nCycle < nDragAt + nDrags;
        if (bDrag && nStays >= 0)
            fDrag = [&] {
                const auto spDrag = std::make_shared<StayingDrag>();
                DragThatStays(oFolder, *spDrag, sDragEnd);
                vStaying.emplace_back(nCycle + nStays, [spDrag] { spDrag->End(); });
            };
        else if (bDrag && nHeld >= 0)
            fDrag = [&] {
                const auto spSource = std::make_shared<OZTestDragSource>(true);
                HoldDrag(oFolder, *spSource);
                vStaying.emplace_back(nCycle + nHeld,
                                      [spSource, bKill = sDragEnd == L"kill"] { EndHeldDrag(*spSource, bKill); });
            };
        else if (bDrag)
            fDrag = [&] { DragFromAnotherProgram(oFolder); };
        if (!Cycle(state, nCycle, fDrag))
        {
            nResult = 1;
            break;
        }
        // The instance's threads leave after its close: counted once as few are left as after the
        // previous close, or after a while when more stay.
        OZTestPump::WaitFor([&] { return OZTestProcess::ThreadCount() <= setThreads.size(); }, 3000, 10);
        const std::vector<DWORD> vnThreads = OZTestProcess::ThreadIds();
        const std::map<HANDLE, std::wstring> mNowHandles = HandleTexts();
        const std::map<std::wstring, uint32_t> mNowKinds = KindsOf(mNowHandles);

        std::printf("cycle %d (%.1f s): %u handles (%+d), %u threads (%+d):", nCycle, OZBench::Now() - f0,
                    static_cast<uint32_t>(mNowHandles.size()),
                    static_cast<int>(mNowHandles.size()) - static_cast<int>(mHandles.size()),
                    static_cast<uint32_t>(vnThreads.size()),
                    static_cast<int>(vnThreads.size()) - static_cast<int>(setThreads.size()));
        for (const auto& rKind : mNowKinds)
        {
            const uint32_t nBefore = mKinds.count(rKind.first) ? mKinds.at(rKind.first) : 0;
            if (nBefore != rKind.second)
                std::printf(" %ls %+d", rKind.first.c_str(), static_cast<int>(rKind.second - nBefore));
        }
        for (const auto& rKind : mKinds)
        {
            if (!mNowKinds.count(rKind.first))
                std::printf(" %ls %+d", rKind.first.c_str(), -static_cast<int>(rKind.second));
        }
        std::printf("\n");

        // A thread that stays after the close: described while it is still where it settled.
        std::set<DWORD> setNow(vnThreads.begin(), vnThreads.end());
        NoteThreads();
        PrintNewThreads(setThreads);
        for (DWORD nId : setThreads)
        {
            if (!setNow.count(nId))
                std::printf("    thread %lu has gone\n", static_cast<unsigned long>(nId));
        }
        const bool bStep = mNowHandles.size() > mHandles.size() + 2 || vnThreads.size() > setThreads.size();
        if (bStep || nCycle == 0)
            PrintNewHandles(mHandles, mNowHandles);
        if (bStep && nCycle > 0)
        {
            ++nSteps;
            std::printf("    the step came %.0f s into the run\n", OZBench::Now() - fRunStart);
        }
        // The first instance loads what every start needs: only later loads are listed.
        if (nCycle == 0)
            setModules = Modules();
        else
            PrintModulesSince(setModules);
        std::fflush(stdout);
        setThreads = setNow;
        mHandles = mNowHandles;
        mKinds = mNowKinds;
        for (auto it = vStaying.begin(); it != vStaying.end();)
        {
            if (it->first > nCycle)
            {
                ++it;
                continue;
            }
            it->second();
            it = vStaying.erase(it);
            // What the program's end lets go in this process goes.
            OZTestPump::WaitFor([] { return false; }, 1000, 10);
            PrintSince("after it ended", setThreads, mHandles);
            setNow = ThreadSet();
            for (DWORD nId : setThreads)
            {
                if (!setNow.count(nId))
                    std::printf("    thread %lu has gone\n", static_cast<unsigned long>(nId));
            }
            const std::map<HANDLE, std::wstring> mEnded = HandleTexts();
            for (const auto& rHandle : mHandles)
            {
                if (!mEnded.count(rHandle.first))
                    std::printf("    handle 0x%llx has gone: %ls\n",
                                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(rHandle.first)),
                                rHandle.second.c_str());
            }
            setThreads = setNow;
            mHandles = mEnded;
            mKinds = KindsOf(mHandles);
        }
        if (nCycle == 0)
        {
            nAfterFirst = static_cast<uint32_t>(mHandles.size());
            nThreadsAfterFirst = static_cast<uint32_t>(setThreads.size());
            setThreadsAfterFirst = setThreads;
        }
        if (nCycle % 50 == 49)
            std::printf("load average %s\n", OZBench::LoadAverage().c_str());
    }
    // After a drag, what still stands where: every thread that was not there after the first close.
    if (nDragAt >= 0)
    {
        std::printf("threads at the end that were not there after the first close:\n");
        PrintNewThreads(setThreadsAfterFirst);
    }
    FreeLibrary(hHeld);
    OZBench::Report("handles after the first close", nAfterFirst, "handles");
    OZBench::Report("handles after the last close", static_cast<double>(mHandles.size()), "handles");
    OZBench::Report("threads after the first close", nThreadsAfterFirst, "threads");
    OZBench::Report("threads after the last close", static_cast<double>(setThreads.size()), "threads");
    OZBench::Report("closes after which handles rose by more than 2 or threads rose", nSteps, "closes");
    return nResult;
}
