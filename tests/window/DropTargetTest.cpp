// The OS window's drop target with a test data object: file lists (long paths too), data that
// offers no file list, what reaches a form that takes file lists, and that everything the shell
// hands over is given back.
#include "window/WindowTestSupport.h"
#include "support/OZTestPointer.h"

#include "core/files/OZFS.h"
#include "core/files/OZResource.h"
#include "gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace WindowTest;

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

FORMATETC Format(CLIPFORMAT arg_nFormat, DWORD arg_nMedium)
{
    return FORMATETC{arg_nFormat, nullptr, DVASPECT_CONTENT, -1, arg_nMedium};
}

struct DROPCASE
{
    const char* pszName;
    std::vector<FORMATETC> vFormats;
    std::vector<std::wstring> vsFiles;
    bool bTaken;
};

const std::wstring kLongPath = L"C:\\" + std::wstring(150, L'a') + L"\\" + std::wstring(150, L'b') + L".nxp";

const DROPCASE kDropCases[] = {
    {"TwoFiles", {Format(CF_HDROP, TYMED_HGLOBAL)}, {L"C:\\racks\\one.nxr", L"C:\\two.nxp"}, true},
    {"FileListAfterText",
     {Format(CF_UNICODETEXT, TYMED_HGLOBAL), Format(CF_HDROP, TYMED_HGLOBAL)},
     {L"C:\\x.nxd"},
     true},
    {"PathLongerThanMaxPath", {Format(CF_HDROP, TYMED_HGLOBAL)}, {kLongPath}, true},
    {"TextOnly", {Format(CF_UNICODETEXT, TYMED_HGLOBAL)}, {}, false},
    {"FileListOnAnotherMedium", {Format(CF_HDROP, TYMED_ISTREAM)}, {}, false},
    {"NoFormats", {}, {}, false},
};

class DropTarget : public ::testing::TestWithParam<DROPCASE>
{
protected:
    void TearDown() override
    {
        piWindow = nullptr;
        TakeQuit();
    }
    GuiTest::FAKEUI ui;
    OZAutoInterface<OZFileWindow> piWindow;
};

TEST_P(DropTarget, HandsFileListsToTheFormThatTakesThem)
{
    const DROPCASE& rCase = GetParam();
    piWindow = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(60, 60, 300, 200));
    OZFormOS::OZDropTarget& rTarget = piWindow->GetDropTarget();
    RECT rc = {};
    GetWindowRect(piWindow->GetHwnd(), &rc);
    // The drag reports the window's middle while this program's view of the pointer still lies
    // outside the window, as it can for a drag from another program: the reported point counts.
    GuiTest::PlacePointer(rc.right + 40, rc.bottom + 40);
    const POINTL pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};

    OZTestData data(rCase.vFormats, rCase.vsFiles);
    DWORD nEffect = DROPEFFECT_COPY;
    EXPECT_EQ(rTarget.DragEnter(&data, 0, pt, &nEffect), S_OK);
    EXPECT_EQ(nEffect, static_cast<DWORD>(rCase.bTaken ? DROPEFFECT_COPY : DROPEFFECT_NONE));
    EXPECT_EQ(piWindow->GetDragData() != nullptr, rCase.bTaken);
    EXPECT_EQ(data.formats.nRefs, 0u) << "the format enumerator is released";
    if (rCase.bTaken)
    {
        EXPECT_EQ(data.medium.nReleases, 1u) << "the storage medium is released";
    }

    nEffect = DROPEFFECT_COPY;
    EXPECT_EQ(rTarget.DragOver(0, pt, &nEffect), S_OK);
    EXPECT_EQ(nEffect, static_cast<DWORD>(rCase.bTaken ? DROPEFFECT_COPY : DROPEFFECT_NONE));
    if (rCase.bTaken)
    {
        EXPECT_EQ(OZFormOS::_shCursor, LoadCursorW(OZResource::GetModule(), L"IDC_DDCOPY"));
    }

    nEffect = DROPEFFECT_COPY;
    EXPECT_EQ(rTarget.Drop(&data, 0, pt, &nEffect), S_OK);
    EXPECT_EQ(nEffect, static_cast<DWORD>(rCase.bTaken ? DROPEFFECT_COPY : DROPEFFECT_NONE));
    EXPECT_EQ(piWindow->GetDragData(), nullptr);
    EXPECT_EQ(OZFormOS::_shCursor, LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)));
    if (rCase.bTaken)
    {
        ASSERT_EQ(piWindow->vDropped.size(), 1u);
        EXPECT_EQ(piWindow->vDropped[0], FS::FILES(rCase.vsFiles.begin(), rCase.vsFiles.end()));
    }
    else
    {
        EXPECT_TRUE(piWindow->vDropped.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Shell, DropTarget, ::testing::ValuesIn(kDropCases),
                         [](const auto& arg_rInfo) { return std::string(arg_rInfo.param.pszName); });

TEST(DropTargetCalls, NullArgumentsAreAnsweredWithoutEffect)
{
    GuiTest::FAKEUI ui;
    OZAutoInterface<OZFileWindow> piWindow = NewWindow<OZFileWindow>(ui.piRenderer, OZRect(60, 60, 200, 100));
    OZTestData data({Format(CF_HDROP, TYMED_HGLOBAL)}, {L"C:\\a.nxp"});
    EXPECT_EQ(piWindow->GetDropTarget().DragEnter(&data, 0, POINTL{0, 0}, nullptr), S_OK);
    DWORD nEffect = DROPEFFECT_COPY;
    EXPECT_EQ(piWindow->GetDropTarget().DragEnter(nullptr, 0, POINTL{0, 0}, &nEffect), S_OK);
    EXPECT_EQ(data.nGets, 0);
    EXPECT_EQ(piWindow->GetDragData(), nullptr);
    EXPECT_EQ(piWindow->GetDropTarget().DragLeave(), S_OK);
    piWindow = nullptr;
    TakeQuit();
}

}   // namespace
