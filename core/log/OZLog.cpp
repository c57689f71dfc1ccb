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
    const HANDLE hFile =
        CreateFileW(arg_sPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

namespace {

// The batch that keeps this thread's entries (see OZLog::OZBatch); null while none lives.
thread_local OZLog::OZBatch* t_pBatch = nullptr;

}   // namespace

uint32_t OZLog::Write(uint32_t arg_bSkip, const OZStrW& arg_sText, const OZStrW& arg_sSource, uint32_t arg_nLine,
                      uint32_t arg_nKind)
{
    if (arg_bSkip)
        return 1;
    if (OZBatch* pBatch = t_pBatch)
    {
        pBatch->_sEntries += FormatEntry(arg_sText, arg_sSource, arg_nLine, arg_nKind);
        if (pBatch->_sEntries.size() * sizeof(wchar_t) >= OZBatch::kBatchBytes)
            pBatch->_Flush();
        return 0;
    }
    _WriteText(FormatEntry(arg_sText, arg_sSource, arg_nLine, arg_nKind));
    return 0;
}

void OZLog::_WriteText(const OZStrW& arg_sText)
{
    const uint32_t nBytes = static_cast<uint32_t>(arg_sText.size() * sizeof(wchar_t));
    if (nBytes == 0)
        return;
    // Sequentially consistent with Close: either Close sees this writer, or this writer sees the
    // file closed.
    _snWriters.fetch_add(1);
    if (_sbOpen.load())
        _sFile.WriteAt(_snEnd.fetch_add(nBytes, std::memory_order_relaxed), arg_sText.data(), nBytes);
    _snWriters.fetch_sub(1);
}

OZLog::OZBatch::OZBatch() : _pOuter(t_pBatch)
{
    if (!_pOuter)
        t_pBatch = this;
}

OZLog::OZBatch::~OZBatch()
{
    if (_pOuter)
        return;
    t_pBatch = nullptr;
    _Flush();
}

void OZLog::OZBatch::_Flush()
{
    _WriteText(_sEntries);
    _sEntries.clear();
}

void OZLog::_FlushBatch()
{
    if (t_pBatch)
        t_pBatch->_Flush();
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
        MoveFileExW(sCurrent.c_str(), sPrevious.c_str(), MOVEFILE_REPLACE_EXISTING);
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
        _sbOpen.store(1);
        return;
    }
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
