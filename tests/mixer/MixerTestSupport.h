#pragma once
// The mixer tests' fixture: the device harness (headless UI, a test layer with 8 inputs and 8
// outputs by default), a mixer with its 32 strips built from the stand-in skin tests\data\mixer\mixer.xml, and
// racks made for channels the way the rack list makes them (with the channel, so the modules follow
// it) and attached with OZChannel::_OnRackAttached.
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include "support/OZDeviceHarness.h"
#include "support/OZTestRackStates.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace MixerTest {

using RACKSPEC = OZTestRackStates::SPEC;
using OZRackStates = OZTestRackStates;

class OZMixerFixture
{
public:
    explicit OZMixerFixture(uint32_t arg_nInputs = 8, uint32_t arg_nOutputs = 8);
    ~OZMixerFixture();
    OZMixerFixture(const OZMixerFixture&) = delete;
    OZMixerFixture& operator=(const OZMixerFixture&) = delete;

    OZMixer& Mixer() { return *_pMixer; }
    OZChannel& Channel(uint32_t arg_nIndex) { return *_pMixer->GetChannel(arg_nIndex); }
    DeviceTest::OZDeviceHarness& Harness() { return _harness; }
    // The control the strips are children of.
    OZControl* Strips() { return _pStrips; }

    // A new rack for the channel, attached to it; a rack the channel had goes first (Detach).
    OZRack* Attach(uint32_t arg_nChannel, const RACKSPEC& arg_rsSpec);
    // The channel lets its rack go as the rack list does: the channel forgets it, the audio thread
    // is waited out, the rack is destroyed.
    void Detach(uint32_t arg_nChannel);

    // One buffer through the pass loop, from the fixture's driver blocks (Inputs, Outputs); the
    // outputs are silenced first, as a driver hands them over.
    void Buffer(uint32_t arg_nFrames);
    WINAL::OZAudioBlocks& Inputs() { return _vInputs; }
    WINAL::OZAudioBlocks& Outputs() { return _vOutputs; }
    // Every sample of the input block at the value.
    void SetInput(uint32_t arg_nBlock, float arg_fValue);
    // Whether the first frames of the output block all hold the value.
    bool OutputIs(uint32_t arg_nBlock, float arg_fValue, uint32_t arg_nFrames) const;

    // Whether every attached rack's working pair is silent over the frames.
    bool WorkingPairsSilent(uint32_t arg_nFrames);

private:
    DeviceTest::OZDeviceHarness _harness;
    OZControl* _pStrips = nullptr;
    std::unique_ptr<OZMixer> _pMixer;
    std::vector<OZAutoInterface<OZRack>> _vpiRacks;   // one slot per channel
    WINAL::OZAudioBlocks _vInputs;
    WINAL::OZAudioBlocks _vOutputs;
    uint32_t _nRacksMade = 0;
};

// A rack of six unity test devices on a driver pair that depends on the channel.
RACKSPEC SixDevices(uint32_t arg_nChannel);

// One kind of edit the UI thread makes while audio runs: it picks what to change in the channel with
// the generator and answers whether it changed anything. The live test and the mixer benchmark run
// the same table; the weight is how often the live test picks the kind.
struct EDIT
{
    const char* pszName;
    uint32_t nWeight;
    std::function<bool(OZMixerFixture&, OZChannel&, std::mt19937&)> fnRun;
};
// Device insert, move and delete; send add, change and remove; mute, solo, fx, volume; a new rack
// of six devices attached.
const std::vector<EDIT>& LiveEdits();
// An index of LiveEdits drawn by the weights.
size_t PickEdit(std::mt19937& arg_rRandom);

// An index of a table of edit kinds drawn by their weights (nWeight).
template <class T> size_t PickWeighted(const std::vector<T>& arg_rvKinds, std::mt19937& arg_rRandom)
{
    uint32_t nTotal = 0;
    for (const T& rKind : arg_rvKinds)
        nTotal += rKind.nWeight;
    uint32_t nDraw = arg_rRandom() % nTotal;
    for (size_t i = 0; i < arg_rvKinds.size(); ++i)
    {
        if (nDraw < arg_rvKinds[i].nWeight)
            return i;
        nDraw -= arg_rvKinds[i].nWeight;
    }
    return arg_rvKinds.size() - 1;
}

}   // namespace MixerTest
