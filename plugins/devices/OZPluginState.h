#pragma once
// The persistent state of every plug-in device: which plug-in file, sub-plugin and preset, the
// plug-in's parameter values or its own state chunk, the editor windows, volume, balance, mix and
// power, the channel routing, the MIDI input choice and the MIDI-learn links of the generic panel.
// Subclasses with the same layout (OZVST2::OZStateEx, OZVST3::OZStateEx, OZReWire::OZStateEx) only
// tell the device factory which device to build; a plain state stands for a DirectX device.
//
//     <device app="518046" ver="..." type="vst2" vol="1.000000" pan="0.500000" mix="1.000000"
//             power="true" guid="{...}" path="C:\...\Gain.dll" preset="0" subpluginname=""
//             editorintpos="-1 -1" editorextpos="-1 -1" expanded="false" stereoinl="0" stereoinr="1"
//             stereooutl="0" stereooutr="1" midiin_device="" midiin_channel="-1" [editorintvis="true"]
//             [editorextvis="false"] [color="ff8040c0"] params="3">
//         <param value="0.750000"/> ...                    (or, for a chunk: <preset>Base64</preset>)
//         <midilink value="0 1 7 0" index="2"/> ...
//     </device>
//
// Either the chunk or the parameter values are written, never both. The attribute "preset" (the
// preset number) and the child element "preset" (the chunk) share their name.
//
// Threads: the UI thread, except the stereo selections, which the audio thread reads.
#include "core/objects/OZGeometry.h"
#include "plugins/OZSharedBuffer.h"
#include "plugins/devices/OZPlugin.h"
#include "rack/device/OZDeviceState.h"

#include <atomic>
#include <cstdint>
#include <string>

class OZPlugin::OZState : public OZDevice::OZDeviceState
{
public:
    // A MIDI-learn link of one parameter slider of the generic panel.
    struct PARAMLINK
    {
        OZMIDI::LINK link;
        uint32_t nIndex = 0;
    };

    /** A new state for a plug-in file: a new guid, unity volume, centre balance, full mix, preset -1,
        no values, the editor not decided yet (-1) and the generic panel open (1), both editors placed
        by the system (-1, -1), any MIDI port and channel, the first two channels each way. */
    explicit OZState(const OZStrW& arg_sPath);
    /** Read from a "device" element (see the layout above); missing attributes take their defaults. */
    explicit OZState(const OZXmlElement& arg_rElement);
    /** Every field copied; the chunk is shared. */
    OZState(const OZState& arg_rOther);
    OZState& operator=(const OZState&) = delete;
    ~OZState() override;

    /** A new plain state (a DirectX device's) for the path; the caller owns it. */
    static OZState* OZStateFromPath(const OZStrW& arg_sPath);
    /** A new plain state read from the element; the caller owns it. */
    static OZState* OZStateFromXml(const OZXmlElement& arg_rElement);
    /** The plug-in path of a plug-in state (empty for other states): the device factory names it
        when the plug-in does not load. */
    static OZStrW PathOf(const IDevice::IState* arg_piState);

    // ---- IDevice::IState ----
    void Save(OZXmlElement& arg_rElement) override { WriteXml(arg_rElement); }
    uint32_t IsExpanded() const override { return GetExpanded(); }
    /** Writes the state into its "device" element. */
    void WriteXml(OZXmlElement& arg_rElement);

    /** Appends the link of parameter arg_nIndex unless the index is -1, whatever the link. */
    void MidiLinkAdd(const OZMIDI::LINK& arg_rLink, uint32_t arg_nIndex);
    /** With parameter controls: the links become those the MIDI-learn table holds for them (the
        control's position is the index). Without any, the links stay as they are. */
    void MidiLinksCollect(const OZVector<OZTrackBar*>& arg_rvpControls);
    /** Whether a link names a MIDI input (the generic panel is then built with the device). */
    bool HasMidiLinks() const;

    /** A stereo selection read for the audio thread: -1 for none. */
    static int32_t Selection(const std::atomic<int32_t>& arg_rnSelection)
    {
        return arg_rnSelection.load(std::memory_order_relaxed);
    }

    // "vst2", "vst3", "rewire" or "dx": set by the state's class (a plain state is a DirectX one), so
    // that a state saved without its device (a copy, a clone) reads back as the same kind.
    std::string sType = "dx";
    OZStrW sPath;        // the plug-in file ("ReWire" for the ReWire device)
    std::string sGuid;   // names the generic panel too
    OZVCWheel wheelVol;
    OZVCWheel wheelPan;
    OZVCWheel wheelMix;
    int32_t nPreset = -1;
    OZStrW sSubPluginName;
    OZVector<float> vfParams;
    OZVector<PARAMLINK> vParamLinks;
    OZSharedBuffer sChunk;
    int32_t nEditorIntVis = -1;   // -1 not decided, 0 closed, 1 open
    int32_t nEditorExtVis = 1;
    OZPoint ptEditorIntPos{-1, -1};
    OZPoint ptEditorExtPos{-1, -1};
    OZStrW sMidiInDevice;   // the port's name; empty for any
    int32_t nMidiInChannel = -1;
    // Plug-in channel indices; -1 none. The UI writes, the audio thread reads.
    std::atomic<int32_t> nStereoInL{0};
    std::atomic<int32_t> nStereoInR{1};
    std::atomic<int32_t> nStereoOutL{0};
    std::atomic<int32_t> nStereoOutR{1};
    // Which sides' selections are the defaults, not a choice of the user's (a new state, a sub-plugin
    // switch): the device fits each side to the plug-in's channels once the side has any. Never saved.
    enum : uint32_t
    {
        kRoutingDefaultInputs = 1,
        kRoutingDefaultOutputs = 2,
        kRoutingDefaultBoth = kRoutingDefaultInputs | kRoutingDefaultOutputs,
    };
    uint32_t nRoutingDefault = 0;
};
