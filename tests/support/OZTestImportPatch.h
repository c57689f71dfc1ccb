#pragma once
// Points this test program's import of one system function at a replacement while the patch lives:
// the code under test calls the system through these slots, so a test can stand in for the system
// (ports that this machine lacks, a thread that cannot be created). Patch and restore on one thread,
// while no other thread calls the function.
#include <windows.h>

#include <cstdint>
#include <cstring>

class OZTestImportPatch
{
public:
    OZTestImportPatch(const char* arg_pszModule, const char* arg_pszFunction, void* arg_pReplacement)
    {
        auto* pBase = reinterpret_cast<uint8_t*>(GetModuleHandleW(nullptr));
        auto* pDos = reinterpret_cast<IMAGE_DOS_HEADER*>(pBase);
        auto* pNt = reinterpret_cast<IMAGE_NT_HEADERS*>(pBase + pDos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& rDir = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* pImport = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(pBase + rDir.VirtualAddress);
             rDir.VirtualAddress && pImport->Name; ++pImport)
        {
            if (lstrcmpiA(reinterpret_cast<const char*>(pBase + pImport->Name), arg_pszModule) != 0)
                continue;
            auto* pName = reinterpret_cast<IMAGE_THUNK_DATA*>(pBase + pImport->OriginalFirstThunk);
            auto* pSlot = reinterpret_cast<IMAGE_THUNK_DATA*>(pBase + pImport->FirstThunk);
            for (; pName->u1.AddressOfData; ++pName, ++pSlot)
            {
                if (IMAGE_SNAP_BY_ORDINAL(pName->u1.Ordinal))
                    continue;
                auto* pByName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(pBase + pName->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(pByName->Name), arg_pszFunction) == 0)
                {
                    _pSlot = reinterpret_cast<void**>(&pSlot->u1.Function);
                    _pOriginal = _Set(arg_pReplacement);
                    return;
                }
            }
        }
    }
    ~OZTestImportPatch()
    {
        if (_pSlot)
            _Set(_pOriginal);
    }
    OZTestImportPatch(const OZTestImportPatch&) = delete;
    OZTestImportPatch& operator=(const OZTestImportPatch&) = delete;

    /** False when the program imports no such function (nothing was patched). */
    bool IsSet() const { return _pSlot != nullptr; }

private:
    void* _Set(void* arg_p)
    {
        DWORD nOld = 0;
        VirtualProtect(_pSlot, sizeof(void*), PAGE_READWRITE, &nOld);
        void* pOld = *_pSlot;
        *_pSlot = arg_p;
        VirtualProtect(_pSlot, sizeof(void*), nOld, &nOld);
        return pOld;
    }

    void** _pSlot = nullptr;
    void* _pOriginal = nullptr;
};
