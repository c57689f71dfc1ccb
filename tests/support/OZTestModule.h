#pragma once
// A helper module of a test program (a test plug-in, library or driver), loaded from beside the test
// program for as long as the object lives, with typed access to its exports.
#include "core/text/OZStrW.h"
#include "support/OZTestFolder.h"

#include <windows.h>

class OZTestModule
{
public:
    explicit OZTestModule(const wchar_t* arg_pszFileName)
    {
        _sPath = OZTestFolder::ProgramFolder() + arg_pszFileName;
        _hModule = LoadLibraryW(_sPath.c_str());
    }
    ~OZTestModule()
    {
        if (_hModule)
            FreeLibrary(_hModule);
    }
    OZTestModule(const OZTestModule&) = delete;
    OZTestModule& operator=(const OZTestModule&) = delete;

    bool IsLoaded() const { return _hModule != nullptr; }
    // The module's full path, also when it could not be loaded.
    const OZStrW& Path() const { return _sPath; }
    // The export as the function type F, or null.
    template <class F> F Proc(const char* arg_pszName) const
    {
        return _hModule ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(_hModule, arg_pszName))) : nullptr;
    }

private:
    OZStrW _sPath;
    HMODULE _hModule = nullptr;
};
