// Host side of the ASIO driver interface: the registry's driver list, the one current driver of the
// process, and the calls on it.
//
// Threads: the list, loading and removing run on the UI thread; the calls run on the UI thread, except
// ASIOGetSamplePosition, ASIOGetSampleRate and ASIOOutputReady, which the buffer-switch callbacks make
// on the driver's audio thread. The current driver only changes while no stream runs.
#include "asio/AsioAbi.h"

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <cstring>

namespace {

// Copies a zero-terminated text into a fixed field, cut to fit and always terminated.
template <size_t N> void _CopyText(char (&arg_rszField)[N], const char* arg_pszText)
{
    const size_t nLength = std::strlen(arg_pszText);
    const size_t nCopy = nLength < N - 1 ? nLength : N - 1;
    std::memcpy(arg_rszField, arg_pszText, nCopy);
    arg_rszField[nCopy] = 0;
}

std::atomic<IAsioDriver*> g_piDriver{nullptr};
// Whether loadAsioDriver's COM initialisation must be balanced by removeCurrentDriver.
bool g_bDriverComInitialised = false;

IAsioDriver* _Driver()
{
    return g_piDriver.load(std::memory_order_acquire);
}

// The installed drivers' registry names, in enumeration order.
std::vector<std::string> _EnumerateDrivers()
{
    std::vector<std::string> vsNames;
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAsioDriversKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return vsNames;
    for (DWORD nIndex = 0;; ++nIndex)
    {
        char szName[MAX_PATH] = {};
        DWORD nLength = MAX_PATH;
        const LONG nResult = RegEnumKeyExA(hKey, nIndex, szName, &nLength, nullptr, nullptr, nullptr, nullptr);
        if (nResult == ERROR_MORE_DATA)
            continue;   // a name longer than any driver's: not ours to load
        if (nResult != ERROR_SUCCESS)
            break;
        vsNames.emplace_back(szName, nLength);
    }
    RegCloseKey(hKey);
    return vsNames;
}

// The class id stored for an installed driver; false when it has none that parses.
bool _DriverClassId(const std::string& arg_rsName, CLSID& arg_rsClsid)
{
    HKEY hKey = nullptr;
    const std::string sPath = std::string(kAsioDriversKey) + "\\" + arg_rsName;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, sPath.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    wchar_t szClsid[64] = {};
    DWORD nType = 0;
    DWORD nBytes = sizeof(szClsid) - sizeof(wchar_t);   // room for the terminating zero
    const LONG nResult = RegQueryValueExW(hKey, L"CLSID", nullptr, &nType, reinterpret_cast<BYTE*>(szClsid), &nBytes);
    RegCloseKey(hKey);
    if (nResult != ERROR_SUCCESS || nType != REG_SZ)
        return false;
    return SUCCEEDED(CLSIDFromString(szClsid, &arg_rsClsid));
}

}   // namespace

// ------------------------------------------------------------------ the driver list
AsioDriverList::AsioDriverList()
{
    const HRESULT hr = CoInitialize(nullptr);
    _bComInitialised = SUCCEEDED(hr) ? 1 : 0;   // S_FALSE counts too: it must be balanced
    _vsNames = _EnumerateDrivers();
}

AsioDriverList::~AsioDriverList()
{
    if (_bComInitialised)
        CoUninitialize();
}

int32_t AsioDriverList::Count() const
{
    return static_cast<int32_t>(_vsNames.size());
}

const char* AsioDriverList::Name(int32_t arg_nIndex) const
{
    if (arg_nIndex < 0 || arg_nIndex >= Count())
        return nullptr;
    return _vsNames[static_cast<size_t>(arg_nIndex)].c_str();
}

// ------------------------------------------------------------------ the current driver
bool loadAsioDriver(char* arg_pszName)
{
    removeCurrentDriver();
    if (!arg_pszName)
        return false;

    // Only an exact name of the list is loaded: a name from a project file never reaches the registry
    // as a path of its own.
    CLSID sClsid = {};
    bool bFound = false;
    for (const std::string& sName : _EnumerateDrivers())
    {
        if (sName == arg_pszName)
        {
            bFound = _DriverClassId(sName, sClsid);
            break;
        }
    }
    if (!bFound)
        return false;

    const HRESULT hrCom = CoInitialize(nullptr);
    const bool bComInitialised = SUCCEEDED(hrCom);
    void* pDriver = nullptr;
    // A driver answers its own class id as the interface id.
    const HRESULT hr = CoCreateInstance(sClsid, nullptr, CLSCTX_INPROC_SERVER, sClsid, &pDriver);
    if (FAILED(hr) || !pDriver)
    {
        if (bComInitialised)
            CoUninitialize();
        return false;
    }
    g_bDriverComInitialised = bComInitialised;
    g_piDriver.store(static_cast<IAsioDriver*>(pDriver), std::memory_order_release);
    return true;
}

void removeCurrentDriver()
{
    IAsioDriver* piDriver = g_piDriver.exchange(nullptr, std::memory_order_acq_rel);
    if (!piDriver)
        return;
    piDriver->Release();
    if (g_bDriverComInitialised)
        CoUninitialize();
    g_bDriverComInitialised = false;
}

// ------------------------------------------------------------------ calls on the current driver
ASIOError ASIOInit(ASIODriverInfo* arg_psInfo)
{
    IAsioDriver* piDriver = _Driver();
    if (!piDriver || !arg_psInfo)
        return ASE_NotPresent;
    // The driver writes into buffers of its own size; copies into the record stay within its fields.
    char szText[256] = {};
    if (!piDriver->init(arg_psInfo->sysRef))
    {
        piDriver->getErrorMessage(szText);
        szText[sizeof(szText) - 1] = 0;
        _CopyText(arg_psInfo->errorMessage, szText);
        return ASE_NotPresent;
    }
    arg_psInfo->driverVersion = piDriver->getDriverVersion();
    std::memset(szText, 0, sizeof(szText));
    piDriver->getDriverName(szText);
    szText[sizeof(szText) - 1] = 0;
    _CopyText(arg_psInfo->name, szText);
    arg_psInfo->errorMessage[0] = 0;
    return ASE_OK;
}

ASIOError ASIOGetChannels(int32_t* arg_pnInputs, int32_t* arg_pnOutputs)
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->getChannels(arg_pnInputs, arg_pnOutputs) : ASE_NotPresent;
}

ASIOError ASIOGetLatencies(int32_t* arg_pnInput, int32_t* arg_pnOutput)
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->getLatencies(arg_pnInput, arg_pnOutput) : ASE_NotPresent;
}

ASIOError ASIOGetBufferSize(int32_t* arg_pnMin, int32_t* arg_pnMax, int32_t* arg_pnPreferred,
                            int32_t* arg_pnGranularity)
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->getBufferSize(arg_pnMin, arg_pnMax, arg_pnPreferred, arg_pnGranularity)
                    : ASE_NotPresent;
}

ASIOError ASIOCanSampleRate(ASIOSampleRate arg_fRate)
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->canSampleRate(arg_fRate) : ASE_NotPresent;
}

ASIOError ASIOGetSampleRate(ASIOSampleRate* arg_pfRate)
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->getSampleRate(arg_pfRate) : ASE_NotPresent;
}

ASIOError ASIOSetSampleRate(ASIOSampleRate arg_fRate)
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->setSampleRate(arg_fRate) : ASE_NotPresent;
}

ASIOError ASIOGetSamplePosition(ASIOSamples* arg_psPosition, ASIOTimeStamp* arg_psTime)
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->getSamplePosition(arg_psPosition, arg_psTime) : ASE_NotPresent;
}

ASIOError ASIOGetChannelInfo(ASIOChannelInfo* arg_psInfo)
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->getChannelInfo(arg_psInfo) : ASE_NotPresent;
}

ASIOError ASIOCreateBuffers(ASIOBufferInfo* arg_psInfos, int32_t arg_nCount, int32_t arg_nFrames,
                            ASIOCallbacks* arg_psCallbacks)
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->createBuffers(arg_psInfos, arg_nCount, arg_nFrames, arg_psCallbacks) : ASE_NotPresent;
}

ASIOError ASIODisposeBuffers()
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->disposeBuffers() : ASE_NotPresent;
}

ASIOError ASIOStart()
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->start() : ASE_NotPresent;
}

ASIOError ASIOStop()
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->stop() : ASE_NotPresent;
}

ASIOError ASIOControlPanel()
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->controlPanel() : ASE_NotPresent;
}

ASIOError ASIOOutputReady()
{
    IAsioDriver* piDriver = _Driver();
    return piDriver ? piDriver->outputReady() : ASE_NotPresent;
}
