#pragma once
// The frame that every built-in device shares (gain, noise gate, panner, phase inverter, the
// meters, the filters, the reverb, the analysers, the oscilloscope and the tape deck), and the few
// helpers that build it.
//
// A member is a class of its own on OZDeviceOZ (a few derive from OZDevice directly) with:
//   - a static GetDisplayName: the name of its INFO record and of its plug-in list entry;
//   - a nested OZState on OZDevice::OZDeviceState holding the member's value bindings in the order
//     its file is written, with three constructors and Save:
//         OZState()                    every binding at its default, power on, nothing linked
//         OZState(const OZState&)      the common part and every binding (the live control values)
//         OZState(const OZXmlElement&) the common part, then each binding under its name; an absent
//                                      or non-finite value takes the binding's default, an absent
//                                      "power" is on
//         Save(element)                "type", then the power binding, then each own binding, each
//                                      with its MIDI link under name + "midi" when learned; switches
//                                      "true"/"false"; neither "color" nor "expanded" unless the
//                                      member keeps them (oscilloscope, tape deck)
//   - a constructor (engine, panel parent, const OZState&, events) that, in this order:
//         1. copies the state (the device owns the copy),
//         2-3. builds the OZDeviceOZ base with the display name, the device type, the input and
//              output counts, the skin id and the panel flags (INFO record, panel, bindings handed
//              the device's registry, valid flag),
//         4. resolves its named controls (OZControlRef: Get once here, Cached on the audio thread),
//         5. resolves the controls of its bindings (GetControl), so that Process reads only what
//            the UI thread found,
//         6. sets its hint laws (SetHintLaw below),
//         7. calls each value handler once with its control's value, then subscribes it
//            (OZSubscriptions below: a second subscription adds nothing);
//   - value handlers that hand the value back to the control through the binding (nothing happens
//     when the control already holds it), recompute the derived fields (atomics: the audio thread
//     reads them) and update the displays, which store and redraw only a changed value;
//   - Process: the power preamble (OZDevice::IsPowerOn, on when the skin has no power switch), then
//     the member's DSP over the rack's pair in pieces of at most kMaxPiece frames
//     (ForEachStereoPiece); a vector with fewer blocks than the member reads is left as it is.
//
// A control that the skin lacks leaves its handle null and its binding on the stored value: the
// device skips the displays through it and keeps processing.
//
// Threads: construction, value handlers and hint laws run on the UI thread (a MIDI-learned control
// is set from the MIDI input thread, which hands its listeners to the UI thread). Process runs on
// the audio thread: it allocates nothing, takes no lock and looks nothing up; meters, bars, LEDs
// and read-outs are written through their atomic setters.
#include "audio/OZAudioBlock.h"
#include "audio/OZAudioEngine.h"
#include "audio/WinALRecords.h"
#include "core/objects/OZEventList.h"
#include "core/objects/OZMethod.h"
#include "gui/OZHint.h"

#include <algorithm>
#include <cstdint>

class OZProgressBar;

namespace OZDeviceFrame {

// The most frames Process hands to a member's DSP at once: what the fixed buffers of the members
// (filter accumulators, reverb and analyser work buffers) are sized for.
constexpr uint32_t kMaxPiece = WINAL::kMaxBlockSize;

// ---- the audio thread ----

/** [audio thread] The frames of the buffer that the block holds: the buffer's frame count, cut to the
    block's length; 0 for a block without samples. */
inline uint32_t Frames(const OZAudioEngine::TIMEINFO& arg_rTime, const WINAL::OZAudioBlock& arg_rBlock)
{
    return arg_rBlock.Samples() ? std::min(arg_rTime.nFrames, arg_rBlock.Frames()) : 0;
}

/** [audio thread] Calls arg_fnPiece(offset, count) for consecutive pieces of at most kMaxPiece of
    arg_nFrames frames. */
template <class F> void ForEachPiece(uint32_t arg_nFrames, F&& arg_fnPiece)
{
    for (uint32_t nOffset = 0; nOffset < arg_nFrames; nOffset += kMaxPiece)
        arg_fnPiece(nOffset, std::min(kMaxPiece, arg_nFrames - nOffset));
}

/** [audio thread] Calls arg_fnPiece(left samples, right samples, count) over the rack's pair (blocks
    0 and 1) in pieces of at most kMaxPiece frames, from the blocks' start frames, for the frames of
    the buffer that both blocks hold. Nothing for a vector of fewer than two blocks. */
template <class F>
void ForEachStereoPiece(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime, F&& arg_fnPiece)
{
    if (arg_rvBlocks.size() < 2)
        return;
    float* pfLeft = arg_rvBlocks[0].Samples();
    float* pfRight = arg_rvBlocks[1].Samples();
    const uint32_t nFrames = std::min(Frames(arg_rTime, arg_rvBlocks[0]), Frames(arg_rTime, arg_rvBlocks[1]));
    ForEachPiece(nFrames, [&](uint32_t arg_nOffset, uint32_t arg_nCount) {
        arg_fnPiece(pfLeft + arg_nOffset, pfRight + arg_nOffset, arg_nCount);
    });
}

// The block operations on a piece (the same paths as OZAudioBlock's, which work on whole blocks).
/** [audio thread] The largest magnitude of the samples; 0 for none. */
float Peak(const float* arg_pfSamples, uint32_t arg_nCount);
/** [audio thread] Multiplies the samples by the gain; a gain of exactly 1.0 touches nothing. */
void Scale(float* arg_pfSamples, uint32_t arg_nCount, float arg_fGain);
/** [audio thread] dest += gain x source; a gain of exactly 0.0 touches nothing. */
void MixAdd(float* arg_pfDest, const float* arg_pfSource, uint32_t arg_nCount, float arg_fGain);

/** [any thread] Shows the value on the bar (stored and redrawn only when it changed); nothing
    without a bar. */
void ShowBar(OZProgressBar* arg_pBar, float arg_fValue);

/** The value within [0, 1] (NaN gives 0): what bars show. */
inline float Clamp01(float arg_fValue)
{
    return arg_fValue > 0.0f ? (arg_fValue < 1.0f ? arg_fValue : 1.0f) : 0.0f;
}

// ---- the UI thread ----

// The device's delegates in its controls' event lists. A subscription adds a delegate only when the
// list holds none for the same device and member function; the delegates leave their lists when the
// device dies (its panel, which holds the controls, dies after the member's own part).
class OZSubscriptions
{
public:
    OZSubscriptions() = default;
    ~OZSubscriptions();
    OZSubscriptions(const OZSubscriptions&) = delete;
    OZSubscriptions& operator=(const OZSubscriptions&) = delete;

    /** Any delegate class of core/objects/OZMethod.h (its Connect finds a listed twin and then adds
        nothing); nothing for a null list (the skin lacks the control). */
    template <class Delegate, class D, class M>
    void Add(OZEventList* arg_pList, D* arg_pDevice, M arg_pMethod, uint64_t arg_nUserValue = 0)
    {
        if (!arg_pList)
            return;
        OZAutoInterface<IEvent> piDelegate = Delegate::Connect(*arg_pList, arg_pDevice, arg_pMethod, arg_nUserValue);
        if (piDelegate.IsValid())
            _vEntries.push_back({arg_pList, piDelegate});
    }
    /** A value handler on a wheel's, track bar's or switch's value event. */
    template <class C, class D, class T> void Value(C* arg_pControl, D* arg_pDevice, void (D::*arg_pMethod)(T))
    {
        Add<OZMethodValue1<D, T>>(arg_pControl ? &arg_pControl->_evValue : nullptr, arg_pDevice, arg_pMethod);
    }

private:
    struct ENTRY
    {
        OZEventList* pList;
        OZAutoInterface<IEvent> piDelegate;
    };
    OZVector<ENTRY> _vEntries;
};

/** Gives the control a new law of that class (the control keeps the only reference); nothing
    without a control. */
template <class Law, class C> void SetHintLaw(C* arg_pControl)
{
    if (!arg_pControl)
        return;
    Law* pLaw = new Law();
    arg_pControl->SetHintLaw(OZAutoInterface<OZHint::OZLaw>(pLaw));
    pLaw->Release();
}

/** N + ": " + the text + " " + the localised unit, N being the control's hint text. */
OZStrW HintText(const OZControl* arg_pControl, const OZStrW& arg_sValue, const wchar_t* arg_pszUnitKey);

}   // namespace OZDeviceFrame
