#pragma once
// The driver layer of an ASIO driver: loads one installed driver by name, reads its channels and
// buffer sizes, creates its double buffers, and on every buffer switch converts the driver's inputs
// into float blocks, calls the audio callback, converts the output blocks back into the driver's
// format (silence while the layer is locked) and tells the driver the output is ready.
//
// The process has one current ASIO driver, so at most one ASIO layer exists at a time; the static
// callbacks find it through a process-wide pointer that lives exactly as long as the layer.
//
// Threads: construction, destruction and every IWinAL operation run on the UI thread. The buffer
// switch callbacks run on the driver's audio thread; the rate-change and message callbacks on
// whatever thread the driver calls them from, which may be its audio thread: a reported rate change
// and what a message logs are handed to the UI thread and dealt with there.
#include "asio/AsioAbi.h"
#include "audio/OZWinAL.h"
#include "core/threads/OZTimer.h"

#include <atomic>
#include <cstdint>

class OZWinALASIO : public OZWinAL, public OZTimer::IOnTimer
{
public:
    /** One channel of the driver. */
    struct CHANNEL
    {
        void* apBuffers[2] = {nullptr, nullptr};   // the driver's two halves of the double buffer
        uint32_t bIsActive = 0;
        uint32_t nGroup = 0;
        uint32_t nType = 0xFFFFFFFFu;   // ASIOSampleType; none until the driver tells it
        OZStrW sName;
        uint32_t nIndex = 0;   // channel number within its direction
    };

    /** Opens the driver; IsOpen() tells whether it succeeded (each failed step is logged). A rate the
        driver refuses is replaced by 44100. The stream is not started. */
    OZWinALASIO(const WINAL::DRIVER& arg_rsDriver, uint32_t arg_nSampleRate);
    /** Locks the layer for good, stops the driver, disposes its buffers and unloads it. */
    ~OZWinALASIO() override;

    void Start() override;
    void Stop() override;
    OZVector<OZStrW> DevicesGet() override { return DriversGet(); }
    using OZWinAL::SampleRate;
    uint32_t SampleRate(uint32_t arg_nSampleRate) override;
    uint32_t SampleRateSupported(uint32_t arg_nSampleRate) override;
    uint32_t ControlPanelAvailable() override { return 1; }
    void ControlPanelShow() override;
    uint32_t SampleFormatGet() override { return _nSampleFormat; }
    OZChannelNameLists ChannelNamesGet() override;

    /** The names of the installed ASIO drivers, in the driver list's order. */
    static OZVector<OZStrW> DriversGet();

    /** The channels as the driver described them (tests and the status line read them). */
    const OZVector<CHANNEL>& InputChannelsGet() const { return _vInputChannels; }
    const OZVector<CHANNEL>& OutputChannelsGet() const { return _vOutputChannels; }

    // ---- The driver's callbacks ----
    static void _ASIOCallback_BufferSwitch(int32_t arg_nIndex, ASIOBool arg_bDirectProcess);
    static void _ASIOCallback_SampleRateDidChange(ASIOSampleRate arg_fSampleRate);
    static int32_t _ASIOCallback_AsioMessages(int32_t arg_nSelector, int32_t arg_nValue, void* arg_pMessage,
                                              double* arg_pfOpt);
    static ASIOTime* _ASIOCallback_BufferSwitchTimeInfo(ASIOTime* arg_psTime, int32_t arg_nIndex,
                                                        ASIOBool arg_bDirectProcess);

    /** Driver half to floats and back for the five converted types; false (nothing written) for
        any other type. [audio thread] */
    static bool _ToFloat(uint32_t arg_nType, const void* arg_pSource, float* arg_pfDestination,
                         uint32_t arg_nFrames) noexcept;
    static bool _FromFloat(uint32_t arg_nType, void* arg_pDestination, const float* arg_pfSource,
                           uint32_t arg_nFrames) noexcept;

private:
    bool _GetConfiguration();
    bool _CreateBuffers();
    void _LogSampleType(uint32_t arg_bIsInput, uint32_t arg_nType);
    void _LogError(const OZStrW& arg_sText, const wchar_t* arg_pszSource, uint32_t arg_nLine);

    /** [audio thread] One buffer switch of half arg_nIndex. */
    void _BufferSwitch(const ASIOTime* arg_psTime, int32_t arg_nIndex) noexcept;

    // Failures the audio thread may only note: the UI thread logs each once per layer.
    void OnTimer(uint32_t arg_nInterval, uint64_t arg_nUserValue) override;
    void _LogNotedFailures();

    /** The line a driver message logs ("Not Implemented: ..."), or null for a message that logs none. */
    static const wchar_t* _MessageLine(int32_t arg_nSelector);
    /** [driver thread] Hands a message's line to the UI thread; repeats of a selector whose line is
        still on its way are one line. */
    void _MessageNote(int32_t arg_nSelector) noexcept;
    /** [UI thread] A rate change or a message line handed over by a driver thread. */
    void _OnUiPost(uint32_t arg_nKind, uint32_t arg_nValue) override;

    ASIOCallbacks _sCallbacks = {};
    ASIODriverInfo _sDriverInfo = {};
    uint32_t _bDriverLoaded = 0;
    uint32_t _bOutputReady = 0;
    uint32_t _nInputLatency = 0;
    uint32_t _nOutputLatency = 0;
    uint32_t _nSampleFormat = WINAL::kSampleFormatNone;
    OZVector<CHANNEL> _vInputChannels;
    OZVector<CHANNEL> _vOutputChannels;

    enum : uint32_t
    {
        kFailurePosition = 1,   // ASIOGetSamplePosition failed in the plain buffer switch
        kFailureRate = 2,       // ASIOGetSampleRate failed there
    };
    std::atomic<uint32_t> _nFailuresNoted{0};
    uint32_t _nFailuresLogged = 0;
    OZTimer _timerFailures;

    enum : uint32_t
    {
        kPostRate = 1,      // value: the rate the driver reported
        kPostMessage = 2,   // value: the selector whose line to log
    };
    std::atomic<uint32_t> _nMessagesPending{0};   // one bit per selector whose line is on its way

    static std::atomic<OZWinALASIO*> _spInstance;
};
