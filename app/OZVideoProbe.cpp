#include "app/OZVideoProbe.h"

#include "WinGL/IWinGL.h"
#include "core/system/OZRegistry.h"
#include "core/system/OZSettingsStore.h"
#include "core/threads/OZThreadExit.h"

#include <windows.h>

#include <atomic>
#include <cwchar>
#include <utility>

const int32_t OZVideoProbe::kOffered[] = {WINGL::eAPI_D3D09,      WINGL::eAPI_D3D10,     WINGL::eAPI_D3D11FL10,
                                          WINGL::eAPI_D3D11FL101, WINGL::eAPI_D3D11FL11, WINGL::eAPI_OGL};
const uint32_t OZVideoProbe::kOfferedCount = sizeof(OZVideoProbe::kOffered) / sizeof(OZVideoProbe::kOffered[0]);

namespace {

const wchar_t kStoredApis[] = L"videoApis";
const wchar_t kStoredDrivers[] = L"videoDrivers";
// Set in a known answer: a machine where nothing offered starts still has an answer.
const uint32_t kKnown = 0x80000000u;

std::atomic<uint32_t> s_nAnswer{0};    // bit n: id n starts; kKnown once known
std::atomic<bool> s_bProbing{false};   // a probe thread runs
HANDLE s_hThread = nullptr;            // UI thread only: the probe thread Stop may wait for

// What a probe thread takes with it: it may outlive the product that started it (a host's close does
// not wait for it), so it stores its answer under the key it was given, and holds this module.
struct PROBE
{
    OZStrW sDrivers;
    OZStrW sKey;   // the settings store's key; empty: the answer is not stored
    HMODULE hModule = nullptr;
};

// The driver version that the display adapter's registry key names, if any.
OZStrW DriverVersion(const wchar_t* arg_pszDeviceKey)
{
    const wchar_t kMachine[] = L"\\Registry\\Machine\\";
    const size_t nPrefix = wcslen(kMachine);
    if (_wcsnicmp(arg_pszDeviceKey, kMachine, nPrefix) != 0)
        return OZStrW();
    wchar_t szVersion[128] = {};
    DWORD nBytes = sizeof(szVersion) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, arg_pszDeviceKey + nPrefix, L"DriverVersion", RRF_RT_REG_SZ, nullptr,
                     szVersion, &nBytes) != ERROR_SUCCESS)
        return OZStrW();
    return szVersion;
}

uint32_t Probe()
{
    uint32_t nAnswer = kKnown;
    for (uint32_t i = 0; i < OZVideoProbe::kOfferedCount; ++i)
    {
        if (WINGL::IsAvailable(static_cast<WINGL::eAPI>(OZVideoProbe::kOffered[i])))
            nAnswer |= 1u << OZVideoProbe::kOffered[i];
    }
    return nAnswer;
}

DWORD WINAPI ProbeThread(void* arg_pProbe)
{
    PROBE* pProbe = static_cast<PROBE*>(arg_pProbe);
    const HMODULE hModule = pProbe->hModule;
    const uint32_t nAnswer = Probe();
    if (!pProbe->sKey.empty())
    {
        // As the settings store writes them: the answer's 4 bytes, and the drivers' text.
        OZRegistry::SetBinary(HKEY_CURRENT_USER, pProbe->sKey, kStoredApis, &nAnswer, sizeof(nAnswer));
        OZRegistry::SetString(HKEY_CURRENT_USER, pProbe->sKey, kStoredDrivers, pProbe->sDrivers);
    }
    delete pProbe;
    s_nAnswer.store(nAnswer, std::memory_order_release);
    s_bProbing.store(false, std::memory_order_release);
    OZThreadExit::LetModuleGoAndEnd(hModule);
    return 0;
}

}   // namespace

OZStrW OZVideoProbe::_DriversText()
{
    OZStrW sText;
    DISPLAY_DEVICEW sDevice = {};
    sDevice.cb = sizeof(sDevice);
    for (DWORD n = 0; EnumDisplayDevicesW(nullptr, n, &sDevice, 0); ++n)
    {
        sText += sDevice.DeviceString;
        sText += L'|';
        sText += sDevice.DeviceID;
        sText += L'|';
        sText += DriverVersion(sDevice.DeviceKey);
        sText += L';';
        sDevice = DISPLAY_DEVICEW{};
        sDevice.cb = sizeof(sDevice);
    }
    return sText;
}

void OZVideoProbe::Start()
{
    if (s_bProbing.load(std::memory_order_acquire) || IsDone())
        return;
    OZStrW sDrivers = _DriversText();
    const uint32_t nStored = OZSettingsStore::GetUInt(kStoredApis, 0);
    if ((nStored & kKnown) && OZSettingsStore::GetString(kStoredDrivers, OZStrW()) == sDrivers)
    {
        s_nAnswer.store(nStored, std::memory_order_release);
        return;
    }
    PROBE* pProbe = new PROBE;
    pProbe->sDrivers = std::move(sDrivers);
    if (OZSettingsStore::IsEnabled())
        pProbe->sKey = OZSettingsStore::GetKey();
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ProbeThread),
                            &pProbe->hModule))
        pProbe->hModule = nullptr;
    s_bProbing.store(true, std::memory_order_release);
    s_hThread = CreateThread(nullptr, 0, &ProbeThread, pProbe, 0, nullptr);
    if (!s_hThread)
    {
        // No thread: asked here, once (the module's reference goes with it).
        const HMODULE hModule = pProbe->hModule;
        pProbe->hModule = nullptr;
        ProbeThread(pProbe);
        if (hModule)
            FreeLibrary(hModule);
    }
}

bool OZVideoProbe::IsDone()
{
    return (s_nAnswer.load(std::memory_order_acquire) & kKnown) != 0;
}

uint32_t OZVideoProbe::IsAvailable(int32_t arg_nApi)
{
    if (arg_nApi < 0 || arg_nApi >= 31)
        return 0;
    bool bOffered = false;
    for (uint32_t i = 0; i < kOfferedCount; ++i)
        bOffered = bOffered || kOffered[i] == arg_nApi;
    return bOffered && (s_nAnswer.load(std::memory_order_acquire) & (1u << arg_nApi)) ? 1 : 0;
}

void OZVideoProbe::Stop()
{
    if (!s_hThread)
        return;
    WaitForSingleObject(s_hThread, INFINITE);
    CloseHandle(s_hThread);
    s_hThread = nullptr;
}

void OZVideoProbe::Leave()
{
    if (!s_hThread)
        return;
    CloseHandle(s_hThread);
    s_hThread = nullptr;
}

void OZVideoProbe::_Forget()
{
    Stop();
    s_nAnswer.store(0, std::memory_order_release);
}
