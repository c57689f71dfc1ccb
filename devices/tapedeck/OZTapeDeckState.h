#pragma once
// The tape deck's persistent state: its value bindings, output routing, loop limits, audio file and
// path. Written as
//
//     <device app=".." ver=".." type="tapedeck" vol pan power play rec loop sync pos embed overdub
//             autorec recthreshold expanded stereooutl stereooutr begin end [color] path/>
//
// with the switches "true"/"false", the wheels and the position with six decimals, "begin" and
// "end" from the live position bar (the state's own limits when no bar is bound), and "path" the
// name of the entry embedded into the container being written when "embed" is on, else the file's
// own path; while no file is loaded the path the state was given, and nothing for a new recording
// that holds no frames yet.
//
// A copy shares the file object with its original (counted); a deck drops it from its own copy
// before using it, and loads its path or starts a new recording.
#include "app/OZApplicationAsset.h"
#include "devices/tapedeck/OZAudioNULL.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "rack/device/OZDeviceState.h"

#include <atomic>
#include <cstdint>

class OZTapeDeck::OZState : public OZDevice::OZDeviceState
{
public:
    /** Every binding at its default, routing 0 and 1, no file, limits 0 and 1, the given path (empty:
        a new recording; else the file the deck loads). */
    explicit OZState(const OZStrW& arg_sPath = OZStrW());
    /** From a "device" element: absent or non-finite values take their defaults. */
    explicit OZState(const OZXmlElement& arg_rElement);
    OZState(const OZState& arg_rOther);
    ~OZState() override = default;

    /** Writes the element (WriteXml), embedding into the asset of the save in progress. */
    void Save(OZXmlElement& arg_rElement) override;
    /** Fills the "device" element; with "embed" on the file goes into the container (none: the
        file's own path is written, as nothing can be embedded). A file that cannot be embedded
        makes the container's save fail. */
    void WriteXml(OZXmlElement& arg_rElement, OZApplication::ASSET* arg_pContainer);

    /** The file, or the null file while the state holds none. */
    WINAL::IAudioFile& File() { return piFile.IsValid() ? *piFile.PObject() : fileNull; }
    uint32_t HasFile() const { return piFile.IsValid() ? 1 : 0; }

    WINAL::OZAudioNULL fileNull;
    OZVCWheel wheelVol;
    OZVCWheel wheelPan;
    OZVCWheel wheelRecThreshold;
    OZVCBtnSwitch switchPlay;
    OZVCBtnSwitch switchRec;
    OZVCBtnSwitch switchLoop;
    OZVCBtnSwitch switchSync;
    OZVCBtnSwitch switchEmbed;
    OZVCTrack trackPos;
    OZVCBtnSwitch switchOverdub;
    OZVCBtnSwitch switchAutoRec;
    // The file channel routed to each output: -1 none, 0 channel 1, 1 channel 2 (the audio side
    // reads them).
    std::atomic<int32_t> nStereoOutL{0};
    std::atomic<int32_t> nStereoOutR{1};
    OZAutoInterface<WINAL::IAudioFile> piFile;
    float fBegin = 0.0f;
    float fEnd = 1.0f;
    OZStrW sPath;
    // Set by the deck while a save runs whose recording the disk has not all written: what the
    // container's save fails with (never written into a document).
    OZStrW sUnwritten;

private:
    /** "path": the state's own while no file is loaded, empty for a new recording that holds
        nothing, the embedded entry's name with "embed" on, else the file's path. */
    OZStrW _PathToWrite(OZApplication::ASSET* arg_pContainer);
};
