/*
 * Enumerates the active audio endpoints through COM and builds the driver list, the endpoint
 * lookup and the mix format query on that one walk. The constructor looks the driver's name up,
 * activates an audio client on the endpoint found, reads the buffer length and mix format from it
 * and lets the client go. The endpoint and the mix format stay with the object until its
 * destructor, and the channel names are later derived from the stored format. COM has to be
 * initialised before the enumeration runs, otherwise the enumerator cannot be created and no
 * endpoint is found.
 */
#include <windows.h>
#include <initguid.h>   // defines the core audio interface ids used here

#include "audio/drivers/wasapi/OZWinALWASAPI.h"

#include "core/log/OZLog.h"

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <propidl.h>

#include <functional>

namespace {

// The endpoint property and the two wave sub-formats, as the system defines them.
const PROPERTYKEY kFriendlyName = {{0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};
const GUID kSubtypePcm = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};
const GUID kSubtypeFloat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// Calls arg_fnVisit(endpoint, friendly name) for every active endpoint, render first, until it
// answers false. Every interface and property value is released.
void EnumerateEndpoints(const std::function<bool(IMMDevice*, const wchar_t*)>& arg_fnVisit)
{
    IMMDeviceEnumerator* piEnumerator = nullptr;
    if (FAILED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                reinterpret_cast<void**>(&piEnumerator))) ||
        !piEnumerator)
        return;
    bool bGoOn = true;
    for (EDataFlow nFlow : {eRender, eCapture})
    {
        // Once the visitor has answered false, the test of bGoOn comes first, so no collection is
        // requested that would then need releasing.
        IMMDeviceCollection* piCollection = nullptr;
        if (!bGoOn || FAILED(piEnumerator->EnumAudioEndpoints(nFlow, DEVICE_STATE_ACTIVE, &piCollection)) ||
            !piCollection)
            continue;
        // Stays 0 if GetCount fails, so the loop below is skipped.
        UINT nCount = 0;
        piCollection->GetCount(&nCount);
        for (UINT i = 0; i < nCount && bGoOn; ++i)
        {
            IMMDevice* piDevice = nullptr;
            if (FAILED(piCollection->Item(i, &piDevice)) || !piDevice)
                continue;
            IPropertyStore* piStore = nullptr;
            if (SUCCEEDED(piDevice->OpenPropertyStore(STGM_READ, &piStore)) && piStore)
            {
                PROPVARIANT sValue;
                PropVariantInit(&sValue);
                // An endpoint without a readable string name is never visited. The name belongs to
                // sValue and is gone after PropVariantClear, so a visitor must not keep the
                // pointer.
                if (SUCCEEDED(piStore->GetValue(kFriendlyName, &sValue)) && sValue.vt == VT_LPWSTR && sValue.pwszVal)
                    bGoOn = arg_fnVisit(piDevice, sValue.pwszVal);
                PropVariantClear(&sValue);
                piStore->Release();
            }
            // Drops the enumeration's own reference; a visitor that keeps the device must have
            // added one.
            piDevice->Release();
        }
        piCollection->Release();
    }
    piEnumerator->Release();
}

}   // namespace

OZWinALWASAPI::OZWinALWASAPI(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate)
    : OZWinAL(arg_rsDriver, arg_nSampleRate)
{
    // The early returns here and below leave before _bIsOpen is set to 1; the endpoint, if found,
    // is still released by the destructor.
    if (!_EndpointFind(_sDriver.Name()))
        return;
    IAudioClient* piClient = nullptr;
    if (FAILED(_piEndpoint->Activate(IID_IAudioClient, CLSCTX_INPROC_SERVER, nullptr,
                                     reinterpret_cast<void**>(&piClient))) ||
        !piClient)
        return;
    // The client is never initialised, so it normally answers no length and the sizes stay 0.
    UINT32 nFrames = 0;
    if (FAILED(piClient->GetBufferSize(&nFrames)))
        nFrames = 0;
    // A failed query does not stop the layer from opening: it then has no mix format, keeps its
    // initial sample format and lists no channel names.
    if (SUCCEEDED(piClient->GetMixFormat(&_psMixFormat)) && _psMixFormat)
        _nSampleFormat = _GetFormat(_psMixFormat, _nSampleFormat);
    else
        _psMixFormat = nullptr;
    _sBuffer.nMinimum = _sBuffer.nMaximum = _sBuffer.nLength = nFrames;
    piClient->Release();
    _bIsOpen = 1;
}

OZWinALWASAPI::~OZWinALWASAPI()
{
    if (_piEndpoint)
        _piEndpoint->Release();
    if (_psMixFormat)
        CoTaskMemFree(_psMixFormat);
}

bool OZWinALWASAPI::_EndpointFind(const OZStrW& arg_sName)
{
    EnumerateEndpoints([&](IMMDevice* arg_piDevice, const wchar_t* arg_pszName) {
        // The first match wins, so a name borne by both a render and a capture endpoint opens the
        // render one.
        if (!arg_sName.Equals(arg_pszName))
            return true;
        arg_piDevice->AddRef();
        _piEndpoint = arg_piDevice;
        // Ending the walk here keeps a second match from overwriting the pointer and leaking the
        // first reference.
        return false;
    });
    return _piEndpoint != nullptr;
}

OZVector<OZStrW> OZWinALWASAPI::DriversGet()
{
    OZVector<OZStrW> vsNames;
    EnumerateEndpoints([&](IMMDevice*, const wchar_t* arg_pszName) {
        // Duplicate names are kept, but opening by such a name reaches the first endpoint.
        vsNames.push_back(arg_pszName);
        return true;
    });
    return vsNames;
}

OZChannelNameLists OZWinALWASAPI::ChannelNamesGet()
{
    OZChannelNameLists sNames;
    if (_psMixFormat && _psMixFormat->nChannels >= 1)
        sNames.vsOutputs.push_back(L"WASAPI Out L");
    if (_psMixFormat && _psMixFormat->nChannels == 2)
        sNames.vsOutputs.push_back(L"WASAPI Out R");
    return sNames;
}

uint32_t OZWinALWASAPI::_GetFormat(const WAVEFORMATEX* arg_psFormat, uint32_t arg_nCode)
{
    if (!arg_psFormat)
        return arg_nCode;
    bool bPcm = arg_psFormat->wFormatTag == WAVE_FORMAT_PCM;
    bool bFloat = arg_psFormat->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    // The extensible record is only read when the format says it carries one.
    if (arg_psFormat->wFormatTag == WAVE_FORMAT_EXTENSIBLE && arg_psFormat->cbSize >= 22)
    {
        // The cast relies on the 22 extra bytes checked above; a shorter record leaves both flags
        // false, so the caller's code comes back unlogged.
        const GUID& rsSubFormat = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(arg_psFormat)->SubFormat;
        bPcm = IsEqualGUID(rsSubFormat, kSubtypePcm) != 0;
        bFloat = IsEqualGUID(rsSubFormat, kSubtypeFloat) != 0;
    }
    const wchar_t* pszType = nullptr;
    uint32_t nCode = arg_nCode;
    if (bPcm)
    {
        // For example, 16-bit PCM gives kSampleFormatInt16 and logs "Short", while 20 bits logs
        // "Unknown" and keeps arg_nCode.
        switch (arg_psFormat->wBitsPerSample)
        {
        case 8:
            nCode = WINAL::kSampleFormatInt8;
            pszType = L"Byte";
            break;
        case 16:
            nCode = WINAL::kSampleFormatInt16;
            pszType = L"Short";
            break;
        case 24:
            nCode = WINAL::kSampleFormatInt24;
            pszType = L"Triple";
            break;
        case 32:
            nCode = WINAL::kSampleFormatInt32;
            pszType = L"Int";
            break;
        default: pszType = L"Unknown"; break;
        }
    }
    else if (bFloat)
    {
        nCode = WINAL::kSampleFormatFloat32;
        pszType = L"Float";
    }
    if (pszType)
        OZLog::Write(0, OZStrW(L"WASAPI Sample Type: ") + pszType, L"OZWinALWASAPI::_GetFormat", __LINE__,
                     OZLog::kInformation);
    return nCode;
}
