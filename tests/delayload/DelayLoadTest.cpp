// The system libraries that a start does not use are loaded on first use, in Norvane.exe and
// Norvane.dll alike: read from the modules' import tables. This program is linked the same way: the
// libraries are not loaded before main, a first call loads them and works, and a library that cannot
// be loaded ends the call with the loader helper's exception after the log has named it.
#include "audio/drivers/dsound/OZWinALDS.h"
#include "audio/midi/OZMidiDevice.h"
#include "support/OZTestFolder.h"
#include "support/OZTestLog.h"

#include <windows.h>
#include <commdlg.h>
#include <delayimp.h>
#include <gtest/gtest.h>
#include <wininet.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" __declspec(dllimport) void NorvaneAbsentCall();

namespace {

// The libraries the program loads on first use.
const char* const kDelayed[] = {"comdlg32.dll", "wininet.dll", "dsound.dll", "opengl32.dll", "winmm.dll"};
// Libraries that stay bound at load: every start uses them.
const char* const kBound[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "gdiplus.dll"};

std::string Lower(std::string arg_s)
{
    std::transform(arg_s.begin(), arg_s.end(), arg_s.begin(), [](char c) { return static_cast<char>(tolower(c)); });
    return arg_s;
}

// The imports of a PE32+ file as written: library names of the import and delay-import tables, and
// the functions each delay-import names.
struct OZImports
{
    bool bRead = false;
    std::vector<std::string> vsBound;
    std::vector<std::string> vsDelayed;
    std::vector<std::vector<std::string>> vvsDelayedNames;

    bool IsBound(const std::string& arg_s) const
    {
        return std::find(vsBound.begin(), vsBound.end(), arg_s) != vsBound.end();
    }
    bool IsDelayed(const std::string& arg_s) const
    {
        return std::find(vsDelayed.begin(), vsDelayed.end(), arg_s) != vsDelayed.end();
    }

    static OZImports Read(const std::wstring& arg_sPath)
    {
        OZImports imports;
        std::ifstream file(arg_sPath.c_str(), std::ios::binary);
        const std::vector<uint8_t> v((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto at = [&](size_t arg_nOffset, size_t arg_nSize) -> const uint8_t* {
            return arg_nOffset + arg_nSize <= v.size() ? v.data() + arg_nOffset : nullptr;
        };
        const auto* pDos = reinterpret_cast<const IMAGE_DOS_HEADER*>(at(0, sizeof(IMAGE_DOS_HEADER)));
        if (!pDos || pDos->e_magic != IMAGE_DOS_SIGNATURE)
            return imports;
        const auto* pNt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(at(pDos->e_lfanew, sizeof(IMAGE_NT_HEADERS64)));
        if (!pNt || pNt->Signature != IMAGE_NT_SIGNATURE || pNt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
            return imports;
        const auto* pSections = reinterpret_cast<const IMAGE_SECTION_HEADER*>(
            at(pDos->e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + pNt->FileHeader.SizeOfOptionalHeader,
               sizeof(IMAGE_SECTION_HEADER) * pNt->FileHeader.NumberOfSections));
        if (!pSections)
            return imports;
        // File offset of an address of the loaded image, 0 when no section holds it.
        auto offset = [&](uint64_t arg_nRva) -> size_t {
            for (WORD i = 0; i < pNt->FileHeader.NumberOfSections; ++i)
            {
                const IMAGE_SECTION_HEADER& s = pSections[i];
                if (arg_nRva >= s.VirtualAddress && arg_nRva < s.VirtualAddress + s.SizeOfRawData)
                    return static_cast<size_t>(arg_nRva - s.VirtualAddress + s.PointerToRawData);
            }
            return 0;
        };
        auto text = [&](uint64_t arg_nRva) -> std::string {
            const size_t nOffset = offset(arg_nRva);
            std::string s;
            for (size_t i = nOffset; nOffset && i < v.size() && v[i]; ++i)
                s.push_back(static_cast<char>(v[i]));
            return s;
        };

        const IMAGE_DATA_DIRECTORY& rImport = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (size_t nAt = offset(rImport.VirtualAddress); rImport.VirtualAddress && nAt;
             nAt += sizeof(IMAGE_IMPORT_DESCRIPTOR))
        {
            const auto* p = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(at(nAt, sizeof(IMAGE_IMPORT_DESCRIPTOR)));
            if (!p || !p->Name)
                break;
            imports.vsBound.push_back(Lower(text(p->Name)));
        }
        const IMAGE_DATA_DIRECTORY& rDelay = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
        for (size_t nAt = offset(rDelay.VirtualAddress); rDelay.VirtualAddress && nAt; nAt += sizeof(ImgDelayDescr))
        {
            const auto* p = reinterpret_cast<const ImgDelayDescr*>(at(nAt, sizeof(ImgDelayDescr)));
            if (!p || !p->rvaDLLName)
                break;
            imports.vsDelayed.push_back(Lower(text(p->rvaDLLName)));
            std::vector<std::string> vsNames;
            for (size_t nName = offset(p->rvaINT); nName; nName += sizeof(uint64_t))
            {
                const auto* pnEntry = reinterpret_cast<const uint64_t*>(at(nName, sizeof(uint64_t)));
                if (!pnEntry || !*pnEntry)
                    break;
                // By ordinal: kept as "#<n>" (a name is looked for, so the check below fails on it).
                vsNames.push_back(IMAGE_SNAP_BY_ORDINAL64(*pnEntry) ? "#" + std::to_string(*pnEntry & 0xFFFF)
                                                                    : text(*pnEntry + 2));
            }
            imports.vvsDelayedNames.push_back(vsNames);
        }
        imports.bRead = true;
        return imports;
    }
};

// Whether each library was loaded when this program's globals were built, before main: what its
// import table bound.
struct OZLoadedAtStart
{
    bool abDelayed[sizeof(kDelayed) / sizeof(kDelayed[0])] = {};
    OZLoadedAtStart()
    {
        for (size_t i = 0; i < sizeof(kDelayed) / sizeof(kDelayed[0]); ++i)
            abDelayed[i] = GetModuleHandleA(kDelayed[i]) != nullptr;
    }
} g_loadedAtStart;

}   // namespace

// In this program, linked as the product is: nothing loaded them before main, and the first call of
// each loads its library and answers as the system does.
TEST(DelayLoad, FirstCallLoadsTheLibrary)
{
    for (size_t i = 0; i < sizeof(kDelayed) / sizeof(kDelayed[0]); ++i)
        EXPECT_FALSE(g_loadedAtStart.abDelayed[i]) << kDelayed[i];

    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_NE(GetModuleHandleA("comdlg32.dll"), nullptr);

    wchar_t szUrl[256] = {};
    DWORD nUrl = 256;
    EXPECT_TRUE(InternetCanonicalizeUrlW(L"http://127.0.0.1/a b", szUrl, &nUrl, 0));
    EXPECT_STREQ(szUrl, L"http://127.0.0.1/a%20b");
    EXPECT_NE(GetModuleHandleA("wininet.dll"), nullptr);

    // The DirectSound driver lists its devices through the library (none is also an answer here).
    OZWinALDS::DevicesGetAll();
    EXPECT_NE(GetModuleHandleA("dsound.dll"), nullptr);

    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_NE(GetModuleHandleA("opengl32.dll"), nullptr);

    MIDI::GetMidiNames(0);
    EXPECT_NE(GetModuleHandleA("winmm.dll"), nullptr);
}

// A MIDI input's callback runs on the system's MIDI thread, where binding a function (the loader
// lock) is not allowed: once the ports have been listed, as every open does first, each function of
// the multimedia library that this program names is bound already.
TEST(DelayLoad, ListingTheMidiPortsBindsEveryMultimediaFunction)
{
    MIDI::GetMidiNames(1);
    const HMODULE hWinmm = GetModuleHandleA("winmm.dll");
    ASSERT_NE(hWinmm, nullptr);
    const auto* pWinmm = reinterpret_cast<const uint8_t*>(hWinmm);
    const auto* pWinmmNt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(
        pWinmm + reinterpret_cast<const IMAGE_DOS_HEADER*>(pWinmm)->e_lfanew);
    const uint8_t* const pWinmmEnd = pWinmm + pWinmmNt->OptionalHeader.SizeOfImage;

    // This program's delay-import table, as loaded: a bound entry points into the library, an
    // unbound one at the helper's thunk in this program.
    const auto* pSelf = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
    const auto* pNt =
        reinterpret_cast<const IMAGE_NT_HEADERS64*>(pSelf + reinterpret_cast<const IMAGE_DOS_HEADER*>(pSelf)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& rDelay = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
    ASSERT_NE(rDelay.VirtualAddress, 0u);
    size_t nChecked = 0;
    for (const auto* pDescr = reinterpret_cast<const ImgDelayDescr*>(pSelf + rDelay.VirtualAddress); pDescr->rvaDLLName;
         ++pDescr)
    {
        if (Lower(reinterpret_cast<const char*>(pSelf + pDescr->rvaDLLName)) != "winmm.dll")
            continue;
        const auto* pNames = reinterpret_cast<const IMAGE_THUNK_DATA64*>(pSelf + pDescr->rvaINT);
        const auto* pBound = reinterpret_cast<const uint64_t*>(pSelf + pDescr->rvaIAT);
        for (size_t i = 0; pNames[i].u1.AddressOfData; ++i, ++nChecked)
        {
            const auto* pTarget = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(pBound[i]));
            const char* pszName =
                IMAGE_SNAP_BY_ORDINAL64(pNames[i].u1.Ordinal)
                    ? "(ordinal)"
                    : reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(pSelf + pNames[i].u1.AddressOfData)->Name;
            EXPECT_TRUE(pTarget >= pWinmm && pTarget < pWinmmEnd) << pszName << " is not bound";
        }
    }
    EXPECT_GT(nChecked, 0u) << "this program names no function of the multimedia library";
}

// Both faces of the program: the delayed libraries are only in the delay-import table, with every
// function they name present in this system's library, and the bound ones stay bound.
TEST(DelayLoad, ProductModulesDelayTheLibrariesAStartDoesNotUse)
{
    for (const wchar_t* pszModule : {L"Norvane.exe", L"Norvane.dll"})
    {
        SCOPED_TRACE(testing::Message() << "module " << OZStrW(pszModule).c_str());
        const OZImports imports = OZImports::Read(OZTestFolder::BuildFolder() + pszModule);
        ASSERT_TRUE(imports.bRead);
        for (const char* pszDll : kDelayed)
        {
            SCOPED_TRACE(pszDll);
            EXPECT_FALSE(imports.IsBound(pszDll));
            EXPECT_TRUE(imports.IsDelayed(pszDll));
        }
        for (const char* pszDll : kBound)
        {
            SCOPED_TRACE(pszDll);
            EXPECT_TRUE(imports.IsBound(pszDll));
            EXPECT_FALSE(imports.IsDelayed(pszDll));
        }
        ASSERT_EQ(imports.vsDelayed.size(), imports.vvsDelayedNames.size());
        for (size_t i = 0; i < imports.vsDelayed.size(); ++i)
        {
            HMODULE hDll = LoadLibraryA(imports.vsDelayed[i].c_str());
            ASSERT_NE(hDll, nullptr) << imports.vsDelayed[i];
            EXPECT_FALSE(imports.vvsDelayedNames[i].empty()) << imports.vsDelayed[i];
            for (const std::string& sName : imports.vvsDelayedNames[i])
                EXPECT_NE(GetProcAddress(hDll, sName.c_str()), nullptr) << imports.vsDelayed[i] << " " << sName;
            FreeLibrary(hDll);
        }
    }
}

// A library that cannot be loaded: the first call ends the process with the helper's "module not
// found" exception, not a call through an unbound import.
TEST(DelayLoadDeathTest, AbsentLibraryEndsTheCallWithTheHelpersException)
{
    EXPECT_EXIT(NorvaneAbsentCall(),
                testing::ExitedWithCode(static_cast<int>(VcppException(ERROR_SEVERITY_ERROR, ERROR_MOD_NOT_FOUND))),
                "");
}

// Before the helper raises, the failure hook names the library, or the function it lacks, in the
// log; it asks for no replacement.
TEST(DelayLoad, FailureIsLoggedWithTheLibraryAndFunction)
{
    ASSERT_NE(__pfnDliFailureHook2, nullptr);
    const OZTestLog log(L"NorvaneTest-delayload", L"failure");
    DelayLoadInfo info = {};
    info.cb = sizeof(info);
    info.szDll = "NorvaneAbsent.dll";
    info.dwLastError = ERROR_MOD_NOT_FOUND;
    EXPECT_EQ(__pfnDliFailureHook2(dliFailLoadLib, &info), nullptr);
    EXPECT_TRUE(log.Has(OZLog::kError, L"The system library NorvaneAbsent.dll could not be loaded (error 126)",
                        L"OZDelayLoad"));

    info.szDll = "wininet.dll";
    info.dlp.fImportByName = TRUE;
    info.dlp.szProcName = "NoSuchFunction";
    info.dwLastError = ERROR_PROC_NOT_FOUND;
    EXPECT_EQ(__pfnDliFailureHook2(dliFailGetProc, &info), nullptr);
    EXPECT_TRUE(log.Has(OZLog::kError, L"The system library wininet.dll has no function NoSuchFunction (error 127)",
                        L"OZDelayLoad"));
}
