#pragma once
// The mixer as the program runs it, for edits of the rack list, the project and MIDI while audio
// runs: every rack made by the rack list (OZChannel::RackAdd through OZBattery's undoable add), a
// chain of sends, the MIDI hub with the strip controls linked, and the mixer saved once as a
// project's "mixer" element with 32 racks. The live test and the mixer benchmark run the same
// table of edits on it.
#include "MixerTestSupport.h"

#include "core/xml/OZXmlDocument.h"
#include "rack/OZBattery.h"
#include "rack/midi/OZMIDI.h"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace MixerTest {

class OZRackScene
{
public:
    // Which strip control a link of port 0 moves: the link's MIDI channel is the kind, its controller
    // the mixer channel's index.
    enum KIND : uint32_t
    {
        kVolume,
        kPan,
        kMute,
        kFx,
        kSolo,
        kSend,
        kKinds
    };
    // Port 1, MIDI channel 0, controller 0 moves the volume faders of channels 0 to 7 at once.
    static constexpr uint32_t kGroupPort = 1;
    static constexpr uint32_t kGroupSize = 8;

    /** Racks of six test devices on every channel through the rack list, the chain of sends
        31 -> 30 -> ... -> 0, the links, channel 7 active; then the saved project element. */
    explicit OZRackScene(OZMixerFixture& arg_rFixture);
    /** Unlinks every control and lets the hub go once its posted work has run. */
    ~OZRackScene();
    OZRackScene(const OZRackScene&) = delete;
    OZRackScene& operator=(const OZRackScene&) = delete;

    OZMixerFixture& Fixture() { return _rFixture; }
    OZMixer& Mixer() { return _rFixture.Mixer(); }
    OZBattery& Battery() { return *_rFixture.Mixer().GetBattery(); }
    OZMIDI& Hub() { return *_piHub; }
    /** The project element ("project" with its "mixer" child) saved when the scene was built. */
    OZXmlElement Saved() const { return _saved.GetRoot(); }

    /** A rack of six test devices for the channel through the rack list; 1 when one was made. */
    static int AddRack(OZChannel& arg_rChannel);
    /** The racks the channels have. */
    uint32_t RackCount();
    /** A Control Change of port 0 for the kind's control of the channel. */
    static uint32_t Message(uint32_t arg_nKind, uint32_t arg_nChannel, uint32_t arg_nValue);
    /** The Control Change that moves the group of volume faders (on kGroupPort). */
    static uint32_t GroupMessage(uint32_t arg_nValue);

private:
    OZMixerFixture& _rFixture;
    OZAutoInterface<OZMIDI> _piHub;
    OZXmlDocument _saved;
};

// One edit of the scene made on the UI thread: it picks what to change in the channel with the
// generator and answers whether it changed anything; the weight is how often the live test picks it.
struct SCENEEDIT
{
    const char* pszName;
    uint32_t nWeight;
    std::function<bool(OZRackScene&, OZChannel&, std::mt19937&)> fnRun;
};
// Rack add, Insert, rack delete (and its undo), the rack list cleared, the mixer cleared, the saved
// 32-rack element loaded into the cleared mixer, MIDI Control Changes on the UI thread; and the
// device, send and strip edits of LiveEdits (not its rack attach: here the rack list owns the racks).
const std::vector<SCENEEDIT>& SceneEdits();
// An index of SceneEdits drawn by the weights.
size_t PickSceneEdit(std::mt19937& arg_rRandom);

}   // namespace MixerTest
