#pragma once
// The driver layer of an audio endpoint of the Windows core audio API: finds the endpoint whose
// friendly name is the driver's name (render or capture), reads its mix format and reports the
// sample format and channels. It streams nothing: Start and Stop do nothing and the audio callback
// is never called through it.
//
// Threads: UI thread only. COM must be initialised on it (the layer does not do so itself).
#include "audio/OZWinAL.h"

#include <windows.h>
#include <mmreg.h>

#include <cstdint>

struct IMMDevice;

class OZWinALWASAPI : public OZWinAL
{
public:
    /** Opens the endpoint and reads its mix format; IsOpen() is 0 when no endpoint of that name or no
        audio client exists (nothing is logged here). */
    OZWinALWASAPI(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate);
    /** Releases the endpoint and frees the mix format. */
    ~OZWinALWASAPI() override;

    void Start() override {}
    void Stop() override {}
    OZVector<OZStrW> DevicesGet() override { return DriversGet(); }
    uint32_t ControlPanelAvailable() override { return 1; }
    void ControlPanelShow() override {}
    uint32_t SampleFormatGet() override { return _nSampleFormat; }
    OZChannelNameLists ChannelNamesGet() override;

    /** The friendly names of the machine's active endpoints, render then capture; empty when the
        device enumerator cannot be created. */
    static OZVector<OZStrW> DriversGet();

    /** The mix format as the audio client gave it (null when none was read). */
    const WAVEFORMATEX* MixFormatGet() const { return _psMixFormat; }

    /** The sample-format code of a mix format, logging its "WASAPI Sample Type: " line; a format the
        table does not name leaves arg_nCode as it is. */
    static uint32_t _GetFormat(const WAVEFORMATEX* arg_psFormat, uint32_t arg_nCode);

private:
    bool _EndpointFind(const OZStrW& arg_sName);

    IMMDevice* _piEndpoint = nullptr;
    WAVEFORMATEX* _psMixFormat = nullptr;   // the audio client's memory, freed with CoTaskMemFree
    uint32_t _nSampleFormat = WINAL::kSampleFormatNone;
};
