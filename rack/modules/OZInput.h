#pragma once
// The input module, first device of every rack. It owns the rack's working block pair, which every
// device of the rack processes in place: on each buffer it adds the chosen driver input pair to it
// (the pair already holds what other channels sent), applies balance and volume and feeds its
// meters. Its panel chooses the input pair and has the left and right input switches, balance,
// volume and the send knob that the mixer shows in send mode. The rack runs it directly, never
// through its device loop, and never lets it be selected, moved or deleted.
//
// Threads: Process and SendAdd run on the audio thread and read the knobs and switches resolved when
// the module was built, and inpair, without a lock. Everything else runs on the UI thread; the
// working blocks are sized at a driver switch, while no audio thread uses the new layer.
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <atomic>
#include <cstdint>

class OZChannel;

class OZInput : public OZDeviceOZ
{
public:
    // The settings-store id of skins\default\devices\input.xml.
    static constexpr uint32_t kSkinId = 20;
    // inpair when no input is chosen.
    static constexpr uint32_t kNone = 0xFFFFFFFF;

    // vol (1.0), pan (0.5), inl (1), inr (1), send (0.0) and inpair, the left channel of the chosen
    // driver input pair (none by default). Written: type "input", vol, pan, send, inl, inr, inpair
    // (signed: "-1" for none); no "power".
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        void Save(OZXmlElement& arg_rElement) override;

        OZVCWheel wheelVol;
        OZVCWheel wheelPan;
        OZVCBtnSwitch switchInL;
        OZVCBtnSwitch switchInR;
        OZVCWheel wheelSend;
        std::atomic<uint32_t> nInPair{kNone};   // the UI writes, the audio thread reads
    };

    // The combo box's chosen entry: its id's low 32 bits become inpair.
    class OZOnInput : public IEventValue1<unsigned long long>
    {
    public:
        explicit OZOnInput(OZInput* arg_pInput) : _pInput(arg_pInput) {}
        using IEventValue1<unsigned long long>::Fire;
        void Fire(unsigned long long arg_nValue, uint64_t) override;

    private:
        OZInput* _pInput;
    };

    /** The state is copied. The driver's input channels are offered at once. */
    OZInput(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
            const IDevice::EVENTS* arg_pEvents);
    ~OZInput() override;

    /** Does nothing: the rack runs the module through the operation below. */
    void Process(WINAL::OZAudioBlocks&, const OZAudioEngine::TIMEINFO&) override {}
    /** [audio thread] Adds the chosen input pair to the working pair, applies balance and volume,
        feeds the meters and answers the working pair. */
    WINAL::OZAudioBlocks& Process(const WINAL::OZAudioBlocks& arg_rvInputs, const OZAudioEngine::TIMEINFO& arg_rTime);
    /** [audio thread] Adds another channel's pair, scaled by the gain (a single block: left only). */
    void SendAdd(const WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime, float arg_fGain);
    /** Sizes the working pair and offers the new driver's input channels; keeps inpair when the
        driver has that channel, else chooses no input. */
    void OnEngineSwitch(const OZAudioEngine& arg_rEngine) override;
    /** Volume, balance and the two input switches back to their defaults (send and inpair stay). */
    void Reset() override;
    /** The owning channel follows the module: the switches "inl" and "inr" and the knob "send" tell
        the channel's setters (each delegate once). */
    void ConnectChannel(OZChannel* arg_pChannel);
    /** Takes the channel's delegates out again (the channel lets the rack go). */
    void DisconnectChannel(OZChannel* arg_pChannel);
    /** Shows or hides the send knob and its caption. */
    void ShowSend(uint32_t arg_bShow);
    /** The module is never selected. */
    void SetSelected(uint32_t) override {}

    OZState& GetInputState() { return *static_cast<OZState*>(_piState); }
    WINAL::OZAudioBlocks& GetBlocks() { return _vBlocks; }

private:
    OZOnInput _evInput;
    WINAL::OZAudioBlocks _vBlocks;
};
