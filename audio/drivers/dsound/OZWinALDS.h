#pragma once
// The output-only driver layer of a DirectSound device: a looping 32-bit float secondary buffer of two
// halves with a notification at the start of each, and a worker thread of the layer's own that waits
// for the notifications, calls the audio callback for one half at a time and writes the output
// blocks into the half that has just finished playing. No inputs.
//
// Threads: construction, destruction and every IWinAL operation run on the UI thread; the worker is
// the layer's audio thread. The UI thread rebuilds the buffer and resizes the blocks only under the
// layer's Lock, or while the worker cannot run (before Start, after it ended).
#include "audio/OZWinAL.h"
#include "core/threads/OZThread.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <atomic>
#include <cstdint>

class OZWinALDS : public OZWinAL, public OZThread::IOnThread
{
public:
    static constexpr uint32_t kMinFrames = 128;
    static constexpr uint32_t kDefaultFrames = 8192;   // when the caller gives no length (all bits set)

    /** Opens the device whose description is the driver's name (the default device when none
        matches: DevicePlayingGet then names the default device) and creates its buffer with half length
       arg_nBufferLength, brought into [128, 16384]. IsOpen() tells whether a buffer exists; the worker waits,
       suspended, for Start. */
    OZWinALDS(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate, uint32_t arg_nBufferLength);
    /** Stops playback, ends the worker, then releases the buffer and the device. */
    ~OZWinALDS() override;

    void Start() override;
    void Stop() override;
    OZVector<OZStrW> DevicesGet() override { return DevicesGetAll(); }
    OZStrW DevicePlayingGet() override { return _sPlaying; }
    using OZWinAL::SampleRate;
    uint32_t SampleRate(uint32_t arg_nSampleRate) override;
    uint32_t BufferSizeSet(uint32_t arg_nFrames) override;
    uint32_t SampleRateSupported(uint32_t arg_nSampleRate) override;
    uint32_t SampleFormatGet() override { return WINAL::kSampleFormatFloat32; }
    OZChannelNameLists ChannelNamesGet() override;

    /** The descriptions of the machine's DirectSound devices, in enumeration order. */
    static OZVector<OZStrW> DevicesGetAll();

    /** The device's capabilities as queried at opening. */
    const DSCAPS& CapsGet() const { return _sCaps; }
    /** The secondary buffer (null without one); tests inspect its halves. */
    IDirectSoundBuffer8* BufferGet() const { return _piBuffer; }

private:
    /** The GUID of the device described arg_sName; false (the default device) for an empty name or
        when no description matches, and then arg_rbListed says whether one matched at all. */
    static bool _DeviceGuidFind(const OZStrW& arg_sName, GUID& arg_rsGuid, bool& arg_rbListed);
    /** The description the machine gives its default device (the entry without a GUID). */
    static OZStrW _DefaultName();
    /** Replaces the secondary buffer for the current rate and length; true when one exists. */
    bool _ReCreateBuffer();
    static uint32_t _Clamp(uint32_t arg_nFrames);

    /** [worker] Waits for notifications and fills one half per notification. */
    void OnThread(uint64_t arg_nUserValue) override;

    IDirectSound8* _piDirectSound = nullptr;
    IDirectSoundBuffer8* _piBuffer = nullptr;
    HWND _hwndFocus = nullptr;
    DSCAPS _sCaps = {};
    HANDLE _hNotify = nullptr;
    OZThread* _pWorker = nullptr;
    std::atomic<uint32_t> _nHalf{0};
    std::atomic<uint32_t> _bRunning{1};
    WAVEFORMATEX _sFormat = {};
    OZStrW _sPlaying;   // the device opened: the driver's, or the default one standing in for it
};
