#pragma once
// The output module, last device of every rack. It applies the rack's balance and volume to the
// working pair, feeds its meters and the owning channel strip's, and adds the pair to the chosen
// driver output pair unless it is muted or silenced by another channel's solo. Its panel chooses
// the output pair and has balance, volume and the mute, solo and fx switches. The rack runs it
// directly after its devices, and never lets it be selected, moved or deleted.
//
// Threads: Process runs on the audio thread and reads the knobs and switches resolved when the module
// was built, outpair and the silenced flag, without a lock. Everything else runs on the UI thread.
#include "rack/device/OZDeviceOZ.h"
#include "rack/device/OZDeviceState.h"

#include <atomic>
#include <cstdint>

class OZChannel;
class OZPeakMeter;

class OZOutput : public OZDeviceOZ
{
public:
    // The settings-store id of skins\default\devices\output.xml.
    static constexpr uint32_t kSkinId = 21;
    // outpair when no output is chosen.
    static constexpr uint32_t kNone = 0xFFFFFFFF;

    // vol (1.0), pan (0.5), mute (0), solo (0), fx (1) and outpair, the left channel of the chosen
    // driver output pair (none by default). Written: type "output", vol, pan, mute, solo, fx,
    // outpair (signed: "-1" for none); no "power".
    class OZState : public OZDevice::OZDeviceState
    {
    public:
        OZState();
        explicit OZState(const OZXmlElement& arg_rElement);
        OZState(const OZState& arg_rOther);

        void Save(OZXmlElement& arg_rElement) override;

        OZVCWheel wheelVol;
        OZVCWheel wheelPan;
        OZVCBtnSwitch switchMute;
        OZVCBtnSwitch switchSolo;
        OZVCBtnSwitch switchFx;
        std::atomic<uint32_t> nOutPair{kNone};   // the UI writes, the audio thread reads
    };

    // The combo box's chosen entry: its id's low 32 bits become outpair.
    class OZOnOutput : public IEventValue1<unsigned long long>
    {
    public:
        explicit OZOnOutput(OZOutput* arg_pOutput) : _pOutput(arg_pOutput) {}
        using IEventValue1<unsigned long long>::Fire;
        void Fire(unsigned long long arg_nValue, uint64_t) override;

    private:
        OZOutput* _pOutput;
    };

    /** The state is copied. The driver's output channels are offered at once. */
    OZOutput(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
             const IDevice::EVENTS* arg_pEvents);
    ~OZOutput() override;

    /** Does nothing: the rack runs the module through the operation below. */
    void Process(WINAL::OZAudioBlocks&, const OZAudioEngine::TIMEINFO&) override {}
    /** [audio thread] Balance, volume, meters, then the pair into the chosen driver outputs unless
        muted or silenced. */
    void Process(WINAL::OZAudioBlocks& arg_rvBlocks, WINAL::OZAudioBlocks& arg_rvOutputs,
                 const OZAudioEngine::TIMEINFO& arg_rTime);
    /** Offers the new driver's output channels; keeps outpair when the driver has that channel, else
        chooses no output. */
    void OnEngineSwitch(const OZAudioEngine& arg_rEngine) override;
    /** Volume, balance, mute, solo and fx back to their defaults (outpair stays). */
    void Reset() override;
    /** The module is never selected. */
    void SetSelected(uint32_t) override {}

    /** The owning channel follows the module: "vol" and "pan" tell the channel's setters, "solo" the
        mixer's exclusive solo (the global handler "solo", with the channel), "mute" and "fx" the
        channel's setters (each delegate once); the channel's strip meters are fed from then on. */
    void ConnectChannel(OZChannel* arg_pChannel);
    /** Takes the channel's delegates and meters out again (the channel lets the rack go). */
    void DisconnectChannel(OZChannel* arg_pChannel);
    /** 1 while another channel is soloed: nothing reaches the driver. */
    void SetSilenced(uint32_t arg_bSilenced) { _bSilenced.store(arg_bSilenced); }
    uint32_t IsSilenced() const { return _bSilenced.load(); }
    /** The owning channel strip's meters, fed after the module's own (null: none). */
    void SetChannelMeters(OZPeakMeter* arg_pLeft, OZPeakMeter* arg_pRight);

    OZState& GetOutputState() { return *static_cast<OZState*>(_piState); }

private:
    OZOnOutput _evOutput;
    std::atomic<uint32_t> _bSilenced{0};
    std::atomic<OZPeakMeter*> _apChannelMeters[2] = {};
};
