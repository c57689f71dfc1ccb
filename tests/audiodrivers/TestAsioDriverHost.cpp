/*
 * The constructor loads the driver DLL, resolves its control exports, registers its COM class, and
 * only then redirects HKEY_LOCAL_MACHINE and writes the driver list there. The first step that
 * fails leaves its reason in _sError and returns, so _bValid is set only at the very end. The
 * destructor undoes the registry work however far the constructor got. The redirection and the
 * private key are shared by the whole process, so two hosts must not overlap.
 */
#include "TestAsioDriverHost.h"
#include "support/OZTestFolder.h"

#include <windows.h>

namespace {

const wchar_t kPrivateRoot[] = L"Software\\NorvaneTest-audiodrivers\\AsioMachine";
const wchar_t kClassKey[] = L"CLSID\\" TESTASIO_CLSID_TEXT;

bool SetText(HKEY arg_hKey, const wchar_t* arg_pszName, const std::wstring& arg_rsValue)
{
    // The size is in bytes and includes the terminator: "Both" is stored as (4 + 1) * 2 = 10
    // bytes.
    return RegSetValueExW(arg_hKey, arg_pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(arg_rsValue.c_str()),
                          static_cast<DWORD>((arg_rsValue.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

template <class T> T Proc(HMODULE arg_hModule, const char* arg_pszName)
{
    // A missing export comes back as null, which the constructor checks for all seven pointers
    // together.
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(arg_hModule, arg_pszName)));
}

}   // namespace

TestAsioDriverHost::TestAsioDriverHost()
{
    const OZStrW sDll = OZTestFolder::ProgramFolder() + L"NorvaneTestAsio.dll";
    HMODULE hModule = LoadLibraryW(sDll.c_str());
    if (!hModule)
    {
        _sError = "NorvaneTestAsio.dll not found beside the test program";
        return;
    }
    _hModule = hModule;
    Configure = Proc<PFNTESTASIOCONFIGURE>(hModule, "TestAsioConfigure");
    SetInput = Proc<PFNTESTASIOSETINPUT>(hModule, "TestAsioSetInput");
    GetOutput = Proc<PFNTESTASIOGETOUTPUT>(hModule, "TestAsioGetOutput");
    Run = Proc<PFNTESTASIORUN>(hModule, "TestAsioRun");
    Counter = Proc<PFNTESTASIOCOUNTER>(hModule, "TestAsioCounter");
    Message = Proc<PFNTESTASIOMESSAGE>(hModule, "TestAsioMessage");
    RateChange = Proc<PFNTESTASIORATECHANGE>(hModule, "TestAsioRateChange");
    if (!Configure || !SetInput || !GetOutput || !Run || !Counter || !Message || !RateChange)
    {
        _sError = "the test driver lacks a control export";
        return;
    }

    // The COM class: Wine looks classes up in HKEY_CLASSES_ROOT (the machine's classes).
    HKEY hClass = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, (std::wstring(kClassKey) + L"\\InprocServer32").c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &hClass, nullptr) != ERROR_SUCCESS)
    {
        _sError = "cannot register the test driver's class";
        return;
    }
    // The null name writes the key's default value, where COM looks for the path of the DLL.
    SetText(hClass, nullptr, sDll);
    SetText(hClass, L"ThreadingModel", L"Both");
    RegCloseKey(hClass);

    // The installed-driver list: private to this process.
    HKEY hPrivate = nullptr;
    // A run that ended without its destructor may have left entries here; clearing them makes the
    // list start empty.
    RegDeleteTreeW(HKEY_CURRENT_USER, kPrivateRoot);
    if (RegCreateKeyExW(HKEY_CURRENT_USER, (std::wstring(kPrivateRoot) + L"\\Machine").c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &hPrivate, nullptr) != ERROR_SUCCESS ||
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, hPrivate) != ERROR_SUCCESS)
    {
        _sError = "cannot redirect the machine key";
        return;
    }
    // Kept only once the redirection is in force, so a non-null handle tells the destructor that
    // there is one to undo.
    _hPrivateMachine = hPrivate;
    // Must follow the redirection: AddListEntry writes below HKEY_LOCAL_MACHINE and would
    // otherwise change the machine's real driver list.
    AddListEntry(kDriverName, TESTASIO_CLSID_TEXT);
    TESTASIOCONFIG sDefault;
    Configure(&sDefault);
    _bValid = true;
}

TestAsioDriverHost::~TestAsioDriverHost()
{
    if (_hPrivateMachine)
    {
        // Passing null gives the process its real HKEY_LOCAL_MACHINE back, before the key that
        // stood in for it is closed and deleted.
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegCloseKey(static_cast<HKEY>(_hPrivateMachine));
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, kPrivateRoot);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\NorvaneTest-audiodrivers");   // only when nothing else is left
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
    // The module stays loaded: COM may still hold its class factory until the process ends.
}

void TestAsioDriverHost::AddListEntry(const char* arg_pszName, const wchar_t* arg_pszClsid)
{
    HKEY hDriver = nullptr;
    const std::string sKey = std::string("SOFTWARE\\ASIO\\") + arg_pszName;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, sKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hDriver, nullptr) !=
        ERROR_SUCCESS)
        return;
    SetText(hDriver, L"CLSID", arg_pszClsid);
    SetText(hDriver, L"Description", L"Norvane test driver");
    RegCloseKey(hDriver);
}
