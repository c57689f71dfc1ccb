/*
 * Creates one fixed DirectShow filter through COM and keeps it, with its name, for the life of the
 * host. The constructor runs _FilterCreate, whose result becomes _bValid: it needs a graph builder
 * and the filter, while listing the installed filters and walking the pins have no say in it. Each
 * enumeration is bounded by a limit from PluginLimits, and what it hands out is released within
 * the loop that fetched it. The filter itself is the one COM object that stays, until the
 * destructor.
 */
#include "plugins/dx/OZAudioPluginDX.h"

#include "plugins/AudioPluginCreate.h"
#include "plugins/OZPluginLimits.h"

#include <windows.h>

#include <dshow.h>

namespace PluginLimits = WINAL::PluginLimits;

namespace {

// The filter class every DirectX device hosts.
const CLSID kFilterClass = {0x00000008, 0x0F56, 0x11D2, {0x98, 0x87, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x5B}};

// Frees a media type that an enumerator handed out, with its format block and its object.
void MediaTypeDelete(AM_MEDIA_TYPE* arg_psType)
{
    if (!arg_psType)
        return;
    // The format block is an allocation of its own, so it has to go before the structure that
    // holds the pointer to it.
    if (arg_psType->pbFormat)
        CoTaskMemFree(arg_psType->pbFormat);
    if (arg_psType->pUnk)
        arg_psType->pUnk->Release();
    CoTaskMemFree(arg_psType);
}

// Takes the pointer by reference and clears it, so a second call does nothing and a loop variable
// starts the next round as null.
template <class T> void SafeRelease(T*& arg_rpiObject)
{
    if (arg_rpiObject)
        arg_rpiObject->Release();
    arg_rpiObject = nullptr;
}

}   // namespace

OZAudioPlugin* WINAL::CreateAudioPluginDX(const OZStrW& arg_sPath, uint32_t arg_nSampleRate)
{
    return new OZAudioPluginDX(arg_sPath, arg_nSampleRate);
}

OZAudioPluginDX::OZAudioPluginDX(const OZStrW& arg_sPath, uint32_t arg_nSampleRate)
    : OZAudioPlugin(arg_sPath, arg_nSampleRate)
{
    // A thread that already chose the single-threaded model keeps it; the calls below work in both.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    _bValid = _FilterCreate();
}

OZAudioPluginDX::~OZAudioPluginDX()
{
    SafeRelease(_piFilter);
}

uint32_t OZAudioPluginDX::_FilterCreate()
{
    // The graph is a precondition for a valid host: if it cannot be created, the filter is not
    // tried and the answer is 0.
    IGraphBuilder* piGraph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&piGraph))) ||
        !piGraph)
        return 0;
    _FiltersEnum();
    // Nothing uses the graph afterwards.
    SafeRelease(piGraph);

    if (FAILED(CoCreateInstance(kFilterClass, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&_piFilter))) ||
        !_piFilter)
    {
        // Cleared on this path so that the destructor finds no filter to release.
        _piFilter = nullptr;
        return 0;
    }
    _sFilterName = _FilterName(_piFilter);

    IEnumPins* piPins = nullptr;
    if (SUCCEEDED(_piFilter->EnumPins(&piPins)) && piPins)
    {
        IPin* piPin = nullptr;
        for (uint32_t nPins = 0; piPins->Next(1, &piPin, nullptr) == S_OK && piPin; ++nPins)
        {
            // The check comes after the fetch: pins 0 to kMaxPins - 1 are walked, and the one
            // after them is already held here, so it must be released before leaving.
            if (nPins == PluginLimits::kMaxPins)
            {
                // An enumerator that never ends: what came so far is all there is.
                SafeRelease(piPin);
                _CountCutLog(kCountPins, PluginLimits::kMaxPins, OZStrW(), L"OZAudioPluginDX::_FilterCreate");
                break;
            }
            PIN_DIRECTION nDirection = PINDIR_INPUT;
            piPin->QueryDirection(&nDirection);
            IEnumMediaTypes* piTypes = nullptr;
            if (SUCCEEDED(piPin->EnumMediaTypes(&piTypes)) && piTypes)
            {
                AM_MEDIA_TYPE* apsTypes[12] = {};
                ULONG nFetched = 0;
                HRESULT hr = S_OK;
                uint32_t nTypes = 0;
                // Types come in batches of 12, and a short batch ends the loop. With 30 types the
                // calls fetch 12, 12 and 6; with exactly 24 a third call fetches none and ends it.
                do
                {
                    // Tested between batches, so the last batch may run past the limit by up to 11
                    // types.
                    if (nTypes >= PluginLimits::kMaxMediaTypes)
                    {
                        _CountCutLog(kCountMediaTypes, PluginLimits::kMaxMediaTypes, OZStrW(),
                                     L"OZAudioPluginDX::_FilterCreate");
                        break;
                    }
                    // Reset for each batch: if Next fails without writing the count, the old one
                    // would make the loop below free the previous batch a second time.
                    nFetched = 0;
                    hr = piTypes->Next(12, apsTypes, &nFetched);
                    // An enumerator never hands out more than asked for; the count is trusted no further.
                    for (ULONG i = 0; i < nFetched && i < 12; ++i)
                        MediaTypeDelete(apsTypes[i]);
                    nTypes += 12;
                } while (hr == S_OK && nFetched == 12);
                SafeRelease(piTypes);
            }
            SafeRelease(piPin);
        }
        SafeRelease(piPins);
    }
    return 1;
}

OZVector<OZStrW> OZAudioPluginDX::_FiltersEnum()
{
    OZVector<OZStrW> vsNames;
    IFilterMapper2* piMapper = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IFilterMapper2, reinterpret_cast<void**>(&piMapper))) ||
        !piMapper)
        return vsNames;

    // One pair of major type and subtype, used for both the input and the output side. GUID_NULL
    // as subtype matches any audio format.
    const GUID asAudio[2] = {MEDIATYPE_Audio, GUID_NULL};
    IEnumMoniker* piMonikers = nullptr;
    if (SUCCEEDED(piMapper->EnumMatchingFilters(&piMonikers, 0, TRUE, MERIT_DO_NOT_USE, TRUE, 1, asAudio, nullptr,
                                                nullptr, FALSE, TRUE, 1, asAudio, nullptr, nullptr)) &&
        piMonikers)
    {
        IMoniker* piMoniker = nullptr;
        for (uint32_t nFilters = 0; piMonikers->Next(1, &piMoniker, nullptr) == S_OK && piMoniker; ++nFilters)
        {
            if (nFilters == PluginLimits::kMaxClasses)
            {
                SafeRelease(piMoniker);
                _CountCutLog(kCountClasses, PluginLimits::kMaxClasses, OZStrW(), L"OZAudioPluginDX::_FiltersEnum");
                break;
            }
            IPropertyBag* piBag = nullptr;
            if (SUCCEEDED(
                    piMoniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&piBag))) &&
                piBag)
            {
                VARIANT sName;
                VariantInit(&sName);
                // Only a real, non-null string is taken; a filter whose name is missing or of
                // another type is left out of the list.
                if (SUCCEEDED(piBag->Read(L"FriendlyName", &sName, nullptr)) && sName.vt == VT_BSTR && sName.bstrVal)
                    vsNames.push_back(sName.bstrVal);
                // Frees the string that Read allocated, so the name has to be taken before this.
                VariantClear(&sName);
            }
            IBaseFilter* piFilter = nullptr;
            // This creates the filter object itself. The result needs no check: on failure the
            // pointer is still null, and SafeRelease passes over it.
            piMoniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&piFilter));
            SafeRelease(piFilter);
            SafeRelease(piBag);
            SafeRelease(piMoniker);
        }
    }
    SafeRelease(piMonikers);
    SafeRelease(piMapper);
    return vsNames;
}

OZStrW OZAudioPluginDX::_FilterName(IBaseFilter* arg_piFilter)
{
    if (!arg_piFilter)
        return OZStrW();
    FILTER_INFO sInfo;
    ZeroMemory(&sInfo, sizeof(sInfo));
    if (FAILED(arg_piFilter->QueryFilterInfo(&sInfo)))
        return OZStrW();
    // The graph the filter reports is a reference of ours.
    if (sInfo.pGraph)
        sInfo.pGraph->Release();
    // Ends the name within its array even if the filter filled every character.
    sInfo.achName[MAX_FILTER_NAME - 1] = L'\0';
    return OZStrW(sInfo.achName);
}
