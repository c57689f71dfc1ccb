#pragma once
// A data object as another program offers one in a drag: the given formats, and a file list (a
// DROPFILES block) when asked for it; it counts what it hands out and what is given back.
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Counts the releases of what it was handed out as (the enumerator, the medium's owner).
class OZReleaseCounter : public IUnknown
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++nRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ++nReleases;
        return --nRefs;
    }
    ULONG nRefs = 0;
    ULONG nReleases = 0;
};

class OZTestFormats : public IEnumFORMATETC
{
public:
    OZTestFormats(const std::vector<FORMATETC>& arg_rvFormats, OZReleaseCounter& arg_rCounter)
        : _vFormats(arg_rvFormats), _rCounter(arg_rCounter)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return _rCounter.AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return _rCounter.Release(); }
    HRESULT STDMETHODCALLTYPE Next(ULONG arg_nCount, FORMATETC* arg_pOut, ULONG* arg_pnFetched) override
    {
        ULONG n = 0;
        while (n < arg_nCount && _nNext < _vFormats.size())
            arg_pOut[n++] = _vFormats[_nNext++];
        if (arg_pnFetched)
            *arg_pnFetched = n;
        return n == arg_nCount ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC**) override { return E_NOTIMPL; }

private:
    std::vector<FORMATETC> _vFormats;
    OZReleaseCounter& _rCounter;
    size_t _nNext = 0;
};

// A data object offering the given formats; a file list, when asked for, as a DROPFILES block.
class OZTestData : public IDataObject
{
public:
    OZTestData(std::vector<FORMATETC> arg_vFormats, std::vector<std::wstring> arg_vsFiles)
        : _vFormats(std::move(arg_vFormats)), _vsFiles(std::move(arg_vsFiles))
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* arg_pFormat, STGMEDIUM* arg_pMedium) override
    {
        if (arg_pFormat->cfFormat != CF_HDROP)
            return DV_E_FORMATETC;
        std::wstring sList;
        for (const std::wstring& rsFile : _vsFiles)
            sList += rsFile + L'\0';
        sList += L'\0';
        const size_t nBytes = sizeof(DROPFILES) + sList.size() * sizeof(wchar_t);
        HGLOBAL hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, nBytes);
        auto* pDrop = static_cast<DROPFILES*>(GlobalLock(hGlobal));
        pDrop->pFiles = sizeof(DROPFILES);
        pDrop->fWide = TRUE;
        std::memcpy(pDrop + 1, sList.data(), sList.size() * sizeof(wchar_t));
        GlobalUnlock(hGlobal);
        ++nGets;
        hGiven = hGlobal;
        arg_pMedium->tymed = TYMED_HGLOBAL;
        arg_pMedium->hGlobal = hGlobal;
        // The medium is given back through its owner: the count tells whether it was.
        arg_pMedium->pUnkForRelease = &medium;
        medium.AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD arg_nDirection, IEnumFORMATETC** arg_ppOut) override
    {
        if (arg_nDirection != DATADIR_GET)
            return E_NOTIMPL;
        *arg_ppOut = new OZTestFormats(_vFormats, formats);   // freed with the test below
        vpEnums.emplace_back(static_cast<OZTestFormats*>(*arg_ppOut));
        formats.AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    OZReleaseCounter formats;
    OZReleaseCounter medium;
    std::vector<std::unique_ptr<OZTestFormats>> vpEnums;
    int nGets = 0;
    HGLOBAL hGiven = nullptr;

private:
    std::vector<FORMATETC> _vFormats;
    std::vector<std::wstring> _vsFiles;
};
