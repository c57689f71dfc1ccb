#pragma once
// Installs the test ASIO driver for one test: registers its COM class, lists it as an installed ASIO
// driver, and reaches its control exports. The driver list is kept private to this process (the
// machine's HKEY_LOCAL_MACHINE is redirected to a key of this test program's own while an object
// lives), so test programs running side by side never see each other's drivers.
#include "asiodriver/TestAsioDriverControl.h"

#include <string>

class TestAsioDriverHost
{
public:
    static constexpr const char* kDriverName = "NorvaneTest-audiodrivers ASIO";
    static constexpr const wchar_t* kDriverNameW = L"NorvaneTest-audiodrivers ASIO";

    TestAsioDriverHost();
    ~TestAsioDriverHost();
    TestAsioDriverHost(const TestAsioDriverHost&) = delete;
    TestAsioDriverHost& operator=(const TestAsioDriverHost&) = delete;

    bool IsValid() const { return _bValid; }
    const std::string& Error() const { return _sError; }

    // Lists one more installed driver under arg_pszName with the given class id text.
    void AddListEntry(const char* arg_pszName, const wchar_t* arg_pszClsid);

    PFNTESTASIOCONFIGURE Configure = nullptr;
    PFNTESTASIOSETINPUT SetInput = nullptr;
    PFNTESTASIOGETOUTPUT GetOutput = nullptr;
    PFNTESTASIORUN Run = nullptr;
    PFNTESTASIOCOUNTER Counter = nullptr;
    PFNTESTASIOMESSAGE Message = nullptr;
    PFNTESTASIORATECHANGE RateChange = nullptr;

    enum
    {
        kSwitches = 0,
        kOutputReadyCalls = 1,
        kObjects = 2,
        kRunning = 3,
        kSwitchThread = 4,
        kBuffersCreated = 5,
    };

private:
    bool _bValid = false;
    std::string _sError;
    void* _hModule = nullptr;
    void* _hPrivateMachine = nullptr;
};
