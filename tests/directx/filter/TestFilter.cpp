// An in-process DirectShow filter for the DirectX host's tests: one audio input pin and one audio
// output pin, each offering one audio media type. It processes nothing; it counts its live objects so
// a test can see that the host releases what it took. Made endless, its enumerators never run out.
#include "TestFilterControl.h"

#include <windows.h>

#include <dshow.h>

#include <atomic>
#include <cwchar>

namespace {

// A filter counts as three objects here, itself and its two pins, so creating one through the
// factory reads 4 while the factory lives and 3 once it is released. An extra reference to a
// living object does not change the number.
std::atomic<int32_t> g_nObjects{0};
std::atomic<int32_t> g_nFiltersCreated{0};
std::atomic<int32_t> g_bEndless{0};

// Reference counting and QueryInterface over a list of interfaces the object implements.
template <class Self> class ComObject
{
public:
    // Counting in the base class constructor and destructor covers every class below without code
    // of its own. The base destructor runs last, so a filter leaves the count only after it has
    // released its pins.
    ComObject() { ++g_nObjects; }
    virtual ~ComObject() { --g_nObjects; }

protected:
    ULONG _AddRef() { return ++_nRefs; }
    ULONG _Release()
    {
        // The new count is kept in a local because the member no longer exists after the delete.
        // The decrement is atomic, so only the caller that takes the count to 0 deletes.
        const ULONG nRefs = --_nRefs;
        if (nRefs == 0)
            delete static_cast<Self*>(this);
        return nRefs;
    }

private:
    // Starts at 1: whoever calls new already owns a reference. Code that returns a new object
    // hands that reference on without calling AddRef, and other code must release it.
    std::atomic<ULONG> _nRefs{1};
};

// ComObject does not derive from IUnknown, so its counting functions cannot override the
// interface's pure virtual ones. Each class expands this macro to forward the two calls.
#define TESTFILTER_REFCOUNT                                                                                            \
    ULONG STDMETHODCALLTYPE AddRef() override                                                                          \
    {                                                                                                                  \
        return _AddRef();                                                                                              \
    }                                                                                                                  \
    ULONG STDMETHODCALLTYPE Release() override                                                                         \
    {                                                                                                                  \
        return _Release();                                                                                             \
    }

class TestFilter;

// One audio media type, allocated as DirectShow callers free it.
AM_MEDIA_TYPE* NewAudioType()
{
    auto* pType = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pType)
        return nullptr;
    // Zeroing leaves pUnk and pbFormat null and cbFormat 0, so whoever frees the type finds no
    // stray pointers in the fields not set below.
    ZeroMemory(pType, sizeof(*pType));
    pType->majortype = MEDIATYPE_Audio;
    pType->subtype = MEDIASUBTYPE_PCM;
    pType->bFixedSizeSamples = TRUE;
    pType->lSampleSize = 4;
    pType->formattype = FORMAT_WaveFormatEx;
    auto* pFormat = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX)));
    // 16-bit stereo: 2 channels of 2 bytes make a 4-byte block, the same as lSampleSize above, and
    // 44100 blocks a second make 176400 bytes. Change these values together.
    if (pFormat)
    {
        *pFormat = WAVEFORMATEX{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
        pType->cbFormat = sizeof(WAVEFORMATEX);
        pType->pbFormat = reinterpret_cast<BYTE*>(pFormat);
    }
    return pType;
}

class TestEnumMediaTypes : public IEnumMediaTypes, public ComObject<TestEnumMediaTypes>
{
public:
    explicit TestEnumMediaTypes(ULONG arg_nPos = 0) : _nPos(arg_nPos) {}
    TESTFILTER_REFCOUNT
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rIid, void** arg_ppObject) override
    {
        // The comma operator stores the pointer first and then returns the right-hand value. A
        // refused interface therefore leaves the caller's pointer null and the reference count
        // unchanged.
        if (arg_rIid != IID_IUnknown && arg_rIid != IID_IEnumMediaTypes)
            return *arg_ppObject = nullptr, E_NOINTERFACE;
        AddRef();
        return *arg_ppObject = static_cast<IEnumMediaTypes*>(this), S_OK;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG arg_nCount, AM_MEDIA_TYPE** arg_ppTypes, ULONG* arg_pnFetched) override
    {
        ULONG nFetched = 0;
        // The list has one entry, so from the start Next(1) gives S_OK and the following Next(1)
        // gives S_FALSE with 0 fetched. Next(3) fetches one and gives S_FALSE, but with the
        // endless flag set it fetches three and gives S_OK. The flag is read on each pass, so it
        // also affects enumerators that already exist.
        while (nFetched < arg_nCount && (_nPos < 1 || g_bEndless))
        {
            arg_ppTypes[nFetched++] = NewAudioType();
            ++_nPos;
        }
        if (arg_pnFetched)
            *arg_pnFetched = nFetched;
        return nFetched == arg_nCount ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG arg_nCount) override
    {
        // The position is not clamped to the end: Skip(2) from the start leaves it at 2 and
        // returns S_FALSE, and Reset brings it back.
        _nPos += arg_nCount;
        return _nPos <= 1 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override { return _nPos = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** arg_ppEnum) override
    {
        // The copy continues from the current position, and its initial reference belongs to the
        // caller.
        return *arg_ppEnum = new TestEnumMediaTypes(_nPos), S_OK;
    }

private:
    ULONG _nPos;
};

class TestPin : public IPin, public ComObject<TestPin>
{
public:
    TestPin(IBaseFilter* arg_pFilter, PIN_DIRECTION arg_nDirection) : _pFilter(arg_pFilter), _nDirection(arg_nDirection)
    {
    }
    TESTFILTER_REFCOUNT
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rIid, void** arg_ppObject) override
    {
        if (arg_rIid != IID_IUnknown && arg_rIid != IID_IPin)
            return *arg_ppObject = nullptr, E_NOINTERFACE;
        AddRef();
        return *arg_ppObject = static_cast<IPin*>(this), S_OK;
    }
    // Both ways of connecting are refused, so a pin has no connected state to keep and the
    // connection queries below can give fixed answers.
    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** arg_ppPin) override
    {
        return *arg_ppPin = nullptr, VFW_E_NOT_CONNECTED;
    }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* arg_psInfo) override
    {
        arg_psInfo->pFilter = _pFilter;
        // The caller receives the filter pointer with a reference of its own and must release
        // pFilter, otherwise the filter and its pins stay in the object count.
        _pFilter->AddRef();
        arg_psInfo->dir = _nDirection;
        // FindPin in the filter compares against these same two names, so change them in both
        // places.
        wcscpy(arg_psInfo->achName, _nDirection == PINDIR_INPUT ? L"In" : L"Out");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* arg_pnDirection) override
    {
        return *arg_pnDirection = _nDirection, S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** arg_ppEnum) override
    {
        return *arg_ppEnum = new TestEnumMediaTypes, S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }

private:
    // Held without a reference on purpose of lifetime: the filter already holds its pins, and a
    // counted pointer back would form a cycle in which neither count reaches 0.
    IBaseFilter* _pFilter;   // the filter owns its pins
    PIN_DIRECTION _nDirection;
};

class TestEnumPins : public IEnumPins, public ComObject<TestEnumPins>
{
public:
    TestEnumPins(IPin* arg_pIn, IPin* arg_pOut, ULONG arg_nPos = 0) : _apPins{arg_pIn, arg_pOut}, _nPos(arg_nPos)
    {
        // The enumerator takes its own references, so the pins stay valid for it even if the
        // filter is released first. The destructor gives both back.
        arg_pIn->AddRef();
        arg_pOut->AddRef();
    }
    ~TestEnumPins() override
    {
        _apPins[0]->Release();
        _apPins[1]->Release();
    }
    TESTFILTER_REFCOUNT
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rIid, void** arg_ppObject) override
    {
        if (arg_rIid != IID_IUnknown && arg_rIid != IID_IEnumPins)
            return *arg_ppObject = nullptr, E_NOINTERFACE;
        AddRef();
        return *arg_ppObject = static_cast<IEnumPins*>(this), S_OK;
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG arg_nCount, IPin** arg_ppPins, ULONG* arg_pnFetched) override
    {
        ULONG nFetched = 0;
        while (nFetched < arg_nCount && (_nPos < 2 || g_bEndless))
        {
            // The remainder alternates between the pins when the enumerator is endless: positions
            // 0, 1, 2, 3 give In, Out, In, Out. In ordinary use the loop ends at position 2.
            arg_ppPins[nFetched] = _apPins[_nPos++ % 2];
            // Each entry handed out carries its own reference, even when an endless run returns
            // the same pin again, so the caller releases once per entry.
            arg_ppPins[nFetched++]->AddRef();
        }
        if (arg_pnFetched)
            *arg_pnFetched = nFetched;
        return nFetched == arg_nCount ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG arg_nCount) override
    {
        _nPos += arg_nCount;
        // Landing exactly on the end still counts as success: from the start, Skip(2) returns S_OK
        // and Skip(3) returns S_FALSE.
        return _nPos <= 2 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override { return _nPos = 0, S_OK; }
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** arg_ppEnum) override
    {
        // The constructor adds references for the copy, so original and copy can be released in
        // either order.
        return *arg_ppEnum = new TestEnumPins(_apPins[0], _apPins[1], _nPos), S_OK;
    }

private:
    IPin* _apPins[2];
    ULONG _nPos;
};

class TestFilter : public IBaseFilter, public ComObject<TestFilter>
{
public:
    // The pins only store the pointer to the filter, which is still under construction here. Their
    // initial references belong to the filter and are dropped in its destructor.
    TestFilter() : _pIn(new TestPin(this, PINDIR_INPUT)), _pOut(new TestPin(this, PINDIR_OUTPUT))
    {
        ++g_nFiltersCreated;
    }
    ~TestFilter() override
    {
        _pIn->Release();
        _pOut->Release();
    }
    TESTFILTER_REFCOUNT
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rIid, void** arg_ppObject) override
    {
        // These four interfaces form one inheritance chain ending in IBaseFilter, so a single
        // pointer serves them all.
        if (arg_rIid != IID_IUnknown && arg_rIid != IID_IPersist && arg_rIid != IID_IMediaFilter &&
            arg_rIid != IID_IBaseFilter)
            return *arg_ppObject = nullptr, E_NOINTERFACE;
        AddRef();
        return *arg_ppObject = static_cast<IBaseFilter*>(this), S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* arg_pClsid) override
    {
        return CLSIDFromString(TESTFILTER_CLSID_TEXT, arg_pClsid);
    }
    // State changes only record the new state and complete at once, which is why GetState can
    // ignore its timeout.
    HRESULT STDMETHODCALLTYPE Stop() override { return _nState = State_Stopped, S_OK; }
    HRESULT STDMETHODCALLTYPE Pause() override { return _nState = State_Paused, S_OK; }
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override { return _nState = State_Running, S_OK; }
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* arg_pnState) override
    {
        return *arg_pnState = _nState, S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** arg_ppClock) override
    {
        // SetSyncSource accepts a clock without storing it, so the answer here is a null clock
        // with success.
        return *arg_ppClock = nullptr, S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** arg_ppEnum) override
    {
        return *arg_ppEnum = new TestEnumPins(_pIn, _pOut), S_OK;
    }
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR arg_pszId, IPin** arg_ppPin) override
    {
        // The comparison is case-sensitive: "Out" finds the output pin, while "out" gives null and
        // VFW_E_NOT_FOUND. A pin that is found is returned with a reference for the caller.
        IPin* pPin = wcscmp(arg_pszId, L"In") == 0 ? _pIn : wcscmp(arg_pszId, L"Out") == 0 ? _pOut : nullptr;
        if (pPin)
            pPin->AddRef();
        *arg_ppPin = pPin;
        return pPin ? S_OK : VFW_E_NOT_FOUND;
    }
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* arg_psInfo) override
    {
        wcscpy(arg_psInfo->achName, TESTFILTER_NAME);
        // The graph is null until the filter joins one. Otherwise the caller gets a reference to
        // release, although the filter holds none itself.
        arg_psInfo->pGraph = _pGraph;
        if (_pGraph)
            _pGraph->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* arg_pGraph, LPCWSTR) override
    {
        // A null graph, passed when the filter leaves, simply clears the pointer. A counted
        // reference would form a cycle with the graph, which holds its filters.
        _pGraph = arg_pGraph;   // a filter does not hold its graph
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

private:
    IPin* _pIn;
    IPin* _pOut;
    IFilterGraph* _pGraph = nullptr;
    FILTER_STATE _nState = State_Stopped;
};

class TestFactory : public IClassFactory, public ComObject<TestFactory>
{
public:
    TESTFILTER_REFCOUNT
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID arg_rIid, void** arg_ppObject) override
    {
        if (arg_rIid != IID_IUnknown && arg_rIid != IID_IClassFactory)
            return *arg_ppObject = nullptr, E_NOINTERFACE;
        AddRef();
        return *arg_ppObject = static_cast<IClassFactory*>(this), S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* arg_pOuter, REFIID arg_rIid, void** arg_ppObject) override
    {
        *arg_ppObject = nullptr;
        // Aggregation is refused before anything is created, so neither counter changes.
        if (arg_pOuter)
            return CLASS_E_NOAGGREGATION;
        auto* pFilter = new TestFilter;
        const HRESULT hr = pFilter->QueryInterface(arg_rIid, arg_ppObject);
        // Drops the creator's reference. After a successful query the count goes from 2 to 1 and
        // the caller owns the filter; after a refused one it goes from 1 to 0 and the filter is
        // destroyed with its pins, though it stays in the created count.
        pFilter->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}   // namespace

extern "C"
{

    __declspec(dllexport) HRESULT STDMETHODCALLTYPE
        DllGetClassObject(REFCLSID arg_rClsid, REFIID arg_rIid, void** arg_ppObject)
    {
        CLSID sClsid;
        CLSIDFromString(TESTFILTER_CLSID_TEXT, &sClsid);
        *arg_ppObject = nullptr;
        if (arg_rClsid != sClsid)
            return CLASS_E_CLASSNOTAVAILABLE;
        auto* pFactory = new TestFactory;
        const HRESULT hr = pFactory->QueryInterface(arg_rIid, arg_ppObject);
        // The same hand-over as in CreateInstance: the factory survives only if the query gave the
        // caller a reference.
        pFactory->Release();
        return hr;
    }

    // The module stays loaded while the test program runs: it reads the object count afterwards.
    __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow()
    {
        return S_FALSE;
    }

    __declspec(dllexport) int32_t TestFilterObjects()
    {
        return g_nObjects.load();
    }

    // This number only grows, so a test that reads 0 live objects can tell a filter that was
    // released from one that was never created.
    __declspec(dllexport) int32_t TestFiltersCreated()
    {
        return g_nFiltersCreated.load();
    }

    __declspec(dllexport) void TestFilterEndless(int32_t arg_bEndless)
    {
        // Enumerators consult the flag inside Next, so a change reaches those already handed out,
        // and setting 0 lets a running enumeration end.
        g_bEndless = arg_bEndless;
    }

}   // extern "C"
