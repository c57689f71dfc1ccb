// The other program of the shell drop tests: drags a list of files from its own process with OLE, as
// a file manager does, onto whatever window lies at a screen point.
//
//     drop_source.exe [--hold <entered> <release>] [--steps <n>] <x> <y> <path>...
//
// The pointer is put on the point; the drag offers the paths as a file list (CF_HDROP) and lets the
// button go there once the target has shown for a few steps that it takes the drag (as a user waits
// for the copy cursor), so that the window under the pointer gets the drag's enter, moves and the
// drop; a target that never takes it gets the drop after 400 steps. --steps lets go after that many
// steps at the point, taken or not. --hold makes the data slow to come, as from an archive or a
// network folder: the first request for the file list sets the named event <entered> and is answered
// only once the named event <release> is set (or after two minutes). The exit code is 0 for a drop the
// target took, 1 for one it refused, 2 for a failed drag and 100 for wrong arguments.
#include <ole2.h>
#include <shlobj.h>
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

class OZFormats final : public IEnumFORMATETC
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rId, void** arg_ppObject) override
    {
        if (IsEqualIID(arg_rId, IID_IUnknown) || IsEqualIID(arg_rId, IID_IEnumFORMATETC))
        {
            *arg_ppObject = static_cast<IEnumFORMATETC*>(this);
            AddRef();
            return S_OK;
        }
        *arg_ppObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG n = --_nRefs;
        if (n == 0)
            delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG arg_nCount, FORMATETC* arg_pOut, ULONG* arg_pnFetched) override
    {
        ULONG n = 0;
        if (arg_nCount > 0 && _nNext == 0)
        {
            arg_pOut[0] = FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
            _nNext = 1;
            n = 1;
        }
        if (arg_pnFetched)
            *arg_pnFetched = n;
        return n == arg_nCount ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG arg_nCount) override
    {
        _nNext += arg_nCount;
        return _nNext <= 1 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        _nNext = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** arg_ppOut) override
    {
        auto* pClone = new OZFormats();
        pClone->_nNext = _nNext;
        *arg_ppOut = pClone;
        return S_OK;
    }

private:
    ULONG _nRefs = 1;
    ULONG _nNext = 0;
};

class OZFileList : public IDataObject
{
public:
    OZFileList(const std::vector<std::wstring>& arg_rvsFiles, HANDLE arg_hEntered, HANDLE arg_hRelease)
        : _vsFiles(arg_rvsFiles), _hEntered(arg_hEntered), _hRelease(arg_hRelease)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rId, void** arg_ppObject) override
    {
        if (IsEqualIID(arg_rId, IID_IUnknown) || IsEqualIID(arg_rId, IID_IDataObject))
        {
            *arg_ppObject = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *arg_ppObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++_nRefs; }
    ULONG STDMETHODCALLTYPE Release() override { return --_nRefs; }   // lives on main's stack
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* arg_pFormat, STGMEDIUM* arg_pMedium) override
    {
        if (arg_pFormat->cfFormat != CF_HDROP || !(arg_pFormat->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        if (_hEntered && _hRelease)
        {
            SetEvent(_hEntered);
            WaitForSingleObject(_hRelease, 120000);
        }
        std::wstring sList;
        for (const std::wstring& rsFile : _vsFiles)
            sList += rsFile + L'\0';
        sList += L'\0';
        const size_t nBytes = sizeof(DROPFILES) + sList.size() * sizeof(wchar_t);
        HGLOBAL hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, nBytes);
        if (!hGlobal)
            return E_OUTOFMEMORY;
        auto* pDrop = static_cast<DROPFILES*>(GlobalLock(hGlobal));
        pDrop->pFiles = sizeof(DROPFILES);
        pDrop->fWide = TRUE;
        std::memcpy(pDrop + 1, sList.data(), sList.size() * sizeof(wchar_t));
        GlobalUnlock(hGlobal);
        arg_pMedium->tymed = TYMED_HGLOBAL;
        arg_pMedium->hGlobal = hGlobal;
        arg_pMedium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* arg_pFormat) override
    {
        return arg_pFormat && arg_pFormat->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* arg_pOut) override
    {
        if (arg_pOut)
            arg_pOut->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD arg_nDirection, IEnumFORMATETC** arg_ppOut) override
    {
        if (arg_nDirection != DATADIR_GET)
            return E_NOTIMPL;
        *arg_ppOut = new OZFormats();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    ULONG _nRefs = 1;
    std::vector<std::wstring> _vsFiles;
    const HANDLE _hEntered;
    const HANDLE _hRelease;
};

// Holds the button with the pointer at the target until the target has taken the drag for a few steps
// (or for a given number of steps, taken or not), then lets it go there. Under a window server a late
// report of an earlier pointer move (another program's) can put the pointer back where it was: the
// pointer is put at the target again and the count starts over.
class OZReleasingSource : public IDropSource
{
public:
    OZReleasingSource(int arg_nX, int arg_nY, int arg_nSteps) : _nX(arg_nX), _nY(arg_nY), _nSteps(arg_nSteps) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rId, void** arg_ppObject) override
    {
        if (IsEqualIID(arg_rId, IID_IUnknown) || IsEqualIID(arg_rId, IID_IDropSource))
        {
            *arg_ppObject = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *arg_ppObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL arg_bEscape, DWORD) override
    {
        if (arg_bEscape)
            return DRAGDROP_S_CANCEL;
        if (++_nCalls > 400)
            return DRAGDROP_S_DROP;
        POINT pt = {};
        if (!GetCursorPos(&pt) || pt.x != _nX || pt.y != _nY)
        {
            SetCursorPos(_nX, _nY);
            _nAtTarget = 0;
            _nTaken = 0;
            return S_OK;
        }
        ++_nAtTarget;
        if (_nSteps > 0)
            return _nAtTarget >= _nSteps ? DRAGDROP_S_DROP : S_OK;
        return _nAtTarget >= 6 && _nTaken >= 3 ? DRAGDROP_S_DROP : S_OK;
    }
    // Comes after each step with what the target answered there.
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD arg_nEffect) override
    {
        _nTaken = arg_nEffect == DROPEFFECT_COPY && _nAtTarget > 0 ? _nTaken + 1 : 0;
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }

private:
    const int _nX;
    const int _nY;
    const int _nSteps;
    int _nAtTarget = 0;
    int _nTaken = 0;   // steps in a row at the target that the target took
    int _nCalls = 0;
};

}   // namespace

int wmain(int argc, wchar_t** argv)
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    HANDLE hEntered = nullptr, hRelease = nullptr;
    int nSteps = 0;
    int nArg = 1;
    for (; nArg < argc && argv[nArg][0] == L'-'; ++nArg)
    {
        if (std::wcscmp(argv[nArg], L"--hold") == 0 && nArg + 2 < argc)
        {
            hEntered = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[++nArg]);
            hRelease = OpenEventW(SYNCHRONIZE, FALSE, argv[++nArg]);
            if (!hEntered || !hRelease)
                return 100;
        }
        else if (std::wcscmp(argv[nArg], L"--steps") == 0 && nArg + 1 < argc)
            nSteps = static_cast<int>(std::wcstol(argv[++nArg], nullptr, 10));
        else
            return 100;
    }
    if (argc - nArg < 3)
        return 100;
    const int nX = static_cast<int>(std::wcstol(argv[nArg], nullptr, 10));
    const int nY = static_cast<int>(std::wcstol(argv[nArg + 1], nullptr, 10));
    std::vector<std::wstring> vsFiles;
    for (int i = nArg + 2; i < argc; ++i)
        vsFiles.emplace_back(argv[i]);
    if (FAILED(OleInitialize(nullptr)))
        return 2;
    // The drag starts from the place given. Under a window server the move can reach this program's
    // view of the pointer a little later: the drag's positions come from that view, so it waits.
    for (int i = 0; i < 100; ++i)
    {
        SetCursorPos(nX, nY);
        Sleep(20);
        POINT pt = {};
        if (GetCursorPos(&pt) && pt.x == nX && pt.y == nY)
            break;
    }
    OZFileList data(vsFiles, hEntered, hRelease);
    OZReleasingSource source(nX, nY, nSteps);
    DWORD nEffect = DROPEFFECT_NONE;
    const HRESULT hr = DoDragDrop(&data, &source, DROPEFFECT_COPY, &nEffect);
    OleUninitialize();
    if (hr == DRAGDROP_S_DROP)
        return nEffect == DROPEFFECT_COPY ? 0 : 1;
    return 2;
}
