#include "core/log/OZLog.h"

#include "app/OZApplication.h"
#include "core/files/OZFile.h"
#include "core/files/OZFileSystem.h"
#include "core/internet/OZRequest.h"
#include "core/system/OZSettingsStore.h"
#include "core/system/OZStartupOrder.h"
#include "core/system/OZSystem.h"

#include <windows.h>

#include <string>

namespace {

// The log is HTML: texts and names may hold markup characters (paths, plug-in names).
void AppendEscaped(OZStrW& arg_rsOut, const OZStrW& arg_sText)
{
    for (wchar_t c : arg_sText)
    {
        switch (c)
        {
        case L'&': arg_rsOut += L"&amp;"; break;
        case L'<': arg_rsOut += L"&lt;"; break;
        case L'>': arg_rsOut += L"&gt;"; break;
        case L'"': arg_rsOut += L"&quot;"; break;
        default: arg_rsOut += c; break;
        }
    }
}

// Whether another process has the file open for writing, as a running instance has its log (a
// file nobody has open, or none at all, is not).
bool IsWrittenElsewhere(const OZStrW& arg_sPath)
{
    const HANDLE hFile = CreateFileW(OZFileSystem::SystemPath(arg_sPath).c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile != INVALID_HANDLE_VALUE)
    {
        CloseHandle(hFile);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

}   // namespace

OZStrW OZLog::FormatEntry(const OZStrW& arg_sText, const OZStrW& arg_sSource, uint32_t arg_nLine, uint32_t arg_nKind)
{
    static const wchar_t* const s_apszTag[] = {
        L"<font color=\"orange\">", L"<font color=\"red\">",   L"<font color=\"black\">",
        L"<font color=\"blue\">",   L"<font color=\"green\">",
    };
    static const wchar_t* const s_apszLabel[] = {L"\tWarning: ", L"\tError: ", L"\t", L"\t", L"\tAction: "};

    OZStrW sEntry;
    sEntry.reserve(arg_sText.size() + arg_sSource.size() + 64);
    if (arg_nKind <= kAction)
    {
        sEntry += s_apszTag[arg_nKind];
        wchar_t szTime[32] = {};
        if (!GetTimeFormatW(LOCALE_USER_DEFAULT, 0, nullptr, L"HH:mm:ss", szTime, 32))
            szTime[0] = 0;
        sEntry += szTime;
        sEntry += s_apszLabel[arg_nKind];
    }
    AppendEscaped(sEntry, arg_sText);
    sEntry += L" (Source: ";
    AppendEscaped(sEntry, arg_sSource);
    sEntry += L", ";
    sEntry += std::to_wstring(arg_nLine);
    sEntry += L")</font><br>";
    return sEntry;
}

OZFile OZLog::_sFile OZ_STARTUP(OZ_STARTUP_CORE);
std::atomic<uint64_t> OZLog::_snEnd{0};
std::atomic<uint32_t> OZLog::_sbOpen{0};
std::atomic<uint32_t> OZLog::_snWriters{0};
std::atomic<uint32_t> OZLog::_snLog{0};

namespace {

// The batch that keeps this thread's entries (see OZLog::OZBatch); null while none lives.
thread_local OZLog::OZBatch* t_pBatch = nullptr;

// The outermost batches of all threads, for the crash path. Each entry is the batch's address with
// its state in the two low bits (a batch is aligned to at least 8 bytes); 0 is a free entry.
constexpr uint32_t kBatchSlots = 64;
constexpr uint32_t kNoSlot = ~0u;
enum : uintptr_t
{
    kBatchIdle = 0,      // nobody is in the batch
    kBatchOwner = 1,     // its thread is adding to it or writing it
    kBatchCrash = 2,     // the crash path is writing what it holds
    kBatchWritten = 3,   // the crash path has written it: later entries go straight to the file
    kBatchStateMask = 3,
};
std::atomic<uintptr_t> g_anBatches[kBatchSlots] = {};

}   // namespace

uint32_t OZLog::Write(uint32_t arg_bSkip, const OZStrW& arg_sText, const OZStrW& arg_sSource, uint32_t arg_nLine,
                      uint32_t arg_nKind)
{
    if (arg_bSkip)
        return 1;
    if (OZBatch* pBatch = t_pBatch)
    {
        pBatch->_Add(FormatEntry(arg_sText, arg_sSource, arg_nLine, arg_nKind));
        return 0;
    }
    _WriteText(FormatEntry(arg_sText, arg_sSource, arg_nLine, arg_nKind));
    return 0;
}

void OZLog::_WriteText(const OZStrW& arg_sText)
{
    _WriteText(arg_sText.data(), arg_sText.size());
}

void OZLog::_WriteText(const wchar_t* arg_pText, size_t arg_nLength)
{
    const uint32_t nBytes = static_cast<uint32_t>(arg_nLength * sizeof(wchar_t));
    if (nBytes == 0)
        return;
    // Sequentially consistent with Close: either Close sees this writer, or this writer sees the
    // file closed.
    _snWriters.fetch_add(1);
    if (_sbOpen.load())
        _sFile.WriteAt(_snEnd.fetch_add(nBytes, std::memory_order_relaxed), arg_pText, nBytes);
    _snWriters.fetch_sub(1);
}

OZLog::OZBatch::OZBatch() : _pOuter(t_pBatch), _nSlot(kNoSlot)
{
    if (_pOuter)
        return;
    t_pBatch = this;
    const uintptr_t nSelf = reinterpret_cast<uintptr_t>(this);
    for (uint32_t i = 0; i < kBatchSlots; ++i)
    {
        uintptr_t nFree = 0;
        if (g_anBatches[i].compare_exchange_strong(nFree, nSelf))
        {
            _nSlot = i;
            break;
        }
    }
}

OZLog::OZBatch::~OZBatch()
{
    if (_pOuter)
        return;
    t_pBatch = nullptr;
    if (_nSlot == kNoSlot)
    {
        _Flush();
        return;
    }
    // The crash path may be writing what the batch holds: it must not go from under it.
    std::atomic<uintptr_t>& rnSlot = g_anBatches[_nSlot];
    const uintptr_t nSelf = reinterpret_cast<uintptr_t>(this);
    for (;;)
    {
        uintptr_t nIdle = nSelf;
        if (rnSlot.compare_exchange_strong(nIdle, nSelf | kBatchOwner))
        {
            _Flush();
            break;
        }
        if ((nIdle & kBatchStateMask) == kBatchWritten)
            break;
        Sleep(1);
    }
    rnSlot.store(0);
}

void OZLog::OZBatch::_Add(const OZStrW& arg_sEntry)
{
    const uintptr_t nSelf = reinterpret_cast<uintptr_t>(this);
    uintptr_t nIdle = nSelf;
    if (_nSlot != kNoSlot && !g_anBatches[_nSlot].compare_exchange_strong(nIdle, nSelf | kBatchOwner))
    {
        // The crash path has (or is writing) what the batch holds: this entry follows it directly.
        _WriteText(arg_sEntry);
        return;
    }
    _sEntries += arg_sEntry;
    if (_sEntries.size() * sizeof(wchar_t) >= kBatchBytes)
        _Flush();
    if (_nSlot != kNoSlot)
        g_anBatches[_nSlot].store(nSelf);
}

void OZLog::OZBatch::_Flush()
{
    _WriteText(_sEntries);
    _sEntries.clear();
}

void OZLog::_FlushBatches()
{
    for (uint32_t i = 0; i < kBatchSlots; ++i)
    {
        std::atomic<uintptr_t>& rnSlot = g_anBatches[i];
        // An owner adding an entry leaves within a moment; one that does not (the faulting thread,
        // or one stopped by the fault) is left out.
        for (uint32_t nTry = 0; nTry < 500; ++nTry)
        {
            uintptr_t nEntry = rnSlot.load();
            if (!nEntry || (nEntry & kBatchStateMask) >= kBatchCrash)
                break;
            if ((nEntry & kBatchStateMask) == kBatchIdle &&
                rnSlot.compare_exchange_strong(nEntry, nEntry | kBatchCrash))
            {
                const OZBatch* pBatch = reinterpret_cast<const OZBatch*>(nEntry);
                _WriteText(pBatch->_sEntries.data(), pBatch->_sEntries.size());
                rnSlot.store(nEntry | kBatchWritten);
                break;
            }
            Sleep(1);
        }
    }
}

OZStrW OZLog::GetFolder()
{
    const OZStrW sCompany = OZSettingsStore::GetCompany();
    const OZStrW sProduct = OZSettingsStore::GetProduct();
    if (sCompany.empty() || sProduct.empty())
        return OZStrW();
    return OZFileSystem::GetUserDataFolder(sCompany, sProduct);
}

void OZLog::Open(uint32_t arg_bUpload)
{
    // A log still open (a second start in this process) must be closed before it can be moved.
    Close();
    const OZStrW sFolder = GetFolder();
    if (sFolder.empty())
        return;
    for (uint32_t nLog = 1; nLog <= kMaxLogs; ++nLog)
    {
        const OZStrW sNumber = nLog == 1 ? OZStrW() : L" " + std::to_wstring(nLog);
        const OZStrW sCurrent = sFolder + L"ErrorLog" + sNumber + L".html";
        const OZStrW sPrevious = sFolder + L"prevErrorLog" + sNumber + L".html";
        // Another instance writes this one (it lets nobody else write it): neither moved nor emptied.
        if (IsWrittenElsewhere(sCurrent))
            continue;
        MoveFileExW(OZFileSystem::SystemPath(sCurrent).c_str(), OZFileSystem::SystemPath(sPrevious).c_str(),
                    MOVEFILE_REPLACE_EXISTING);
        if (!_sFile.Open(sCurrent, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, 0))
        {
            // An instance that started at the same moment took it first.
            if (GetLastError() == ERROR_SHARING_VIOLATION)
                continue;
            return;
        }
        if (arg_bUpload)
            _UploadPrevious(sPrevious);
        static const uint8_t s_abBom[2] = {0xFF, 0xFE};
        _sFile.Write(s_abBom, sizeof(s_abBom));
        _snEnd.store(sizeof(s_abBom), std::memory_order_relaxed);
        _snLog.store(nLog);
        _sbOpen.store(1);
        return;
    }
}

OZStrW OZLog::DumpName(uint32_t arg_nLog)
{
    return arg_nLog <= 1 ? OZStrW(L"crashdump.dmp") : L"crashdump " + std::to_wstring(arg_nLog) + L".dmp";
}

OZStrW OZLog::GetPath()
{
    return _sbOpen.load() ? _sFile.PathGet() : OZStrW();
}

void OZLog::Close()
{
    _sbOpen.store(0);
    // Each writer still in is one file write. The wait is bounded all the same: on the crash path
    // the faulting thread may be one of them, and it never leaves.
    for (uint32_t i = 0; i < 2000 && _snWriters.load() != 0; ++i)
        Sleep(i < 20 ? 0 : 1);
    _sFile.Close();
}

OZStrW OZLog::_UploadUrl(const OZStrW& arg_sExtension)
{
    return OZApplication::_sSiteUrl + L"/uploader.php?filename=" + OZSystem::GetMachineId() + arg_sExtension;
}

void OZLog::_UploadPrevious(const OZStrW& arg_sPath)
{
    // Nobody listens: the request keeps itself alive until its thread ends.
    (new Internet::OZRequest(_UploadUrl(L".html"), 1, OZStrW(), nullptr, 0, arg_sPath))->Release();
}
