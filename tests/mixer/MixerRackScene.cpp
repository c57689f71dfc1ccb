/*
 * Fills a mixer with racks and changes it through one weighted table of edits. The constructor
 * racks, chains and links the channels, then saves the result as XML, which the load edit reads
 * back later. SceneEdits joins its own edits with wrapped ones from LiveEdits; a caller draws an
 * index with PickSceneEdit and runs that entry's fnRun with the scene, a channel and a generator.
 * The fixture is held by reference, so it must outlive the scene.
 */
#include "MixerRackScene.h"

#include "core/undo/OZActions.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"

#include <cstring>

namespace MixerTest {

OZRackScene::OZRackScene(OZMixerFixture& arg_rFixture) : _rFixture(arg_rFixture)
{
    // Links are set through static calls, not on the hub object, so any left from earlier are
    // dropped first.
    OZMIDI::ClearLinks();
    auto* pHub = new OZMIDI(nullptr);
    _piHub = OZAutoInterface<OZMIDI>(pHub);
    // _piHub holds its own reference, so the one from new is given back here.
    pHub->Release();

    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
    {
        OZChannel& rChannel = _rFixture.Channel(i);
        AddRack(rChannel);
        // Channel 0 gets no send, since i - 1 would wrap around for it.
        if (i)
            rChannel.SetSend(i - 1, 0.5f);
        OZChannel::STRIPSTATE& rState = rChannel.GetState();
        OZMIDI::SetLink(rState.trackVol.GetControl(), {0, kVolume, i}, 0);
        OZMIDI::SetLink(rState.wheelPan.GetControl(), {0, kPan, i}, 0);
        OZMIDI::SetLink(rState.switchMute.GetControl(), {0, kMute, i}, 0);
        OZMIDI::SetLink(rState.switchFx.GetControl(), {0, kFx, i}, 0);
        OZMIDI::SetLink(rState.switchSolo.GetControl(), {0, kSolo, i}, 0);
        OZMIDI::SetLink(rState.wheelSend.GetControl(), {0, kSend, i}, 0);
        // The fader already has its own link under 0, so the group link goes in under 1.
        if (i < kGroupSize)
            OZMIDI::SetLink(rState.trackVol.GetControl(), {kGroupPort, 0, 0}, 1);
    }
    Mixer().SelectChannel(&_rFixture.Channel(7), 0);
    // The rack adds above were undoable; with the history emptied, an undo made by a later edit
    // cannot reach back into this setup.
    Actions::Clear();

    _saved = OZXmlDocument::New();
    _saved.Parse("<project/>");
    OZXmlElement project = _saved.GetRoot();
    Mixer().SaveXml(project);
}

OZRackScene::~OZRackScene()
{
    OZMIDI::ClearLinks();
    // Posted work holds the hub until it has run.
    DeviceTest::OZDeviceHarness::ReleasePass();
    _piHub = nullptr;
}

int OZRackScene::AddRack(OZChannel& arg_rChannel)
{
    const OZRackStates states(SixDevices(arg_rChannel.GetIndex()));
    return arg_rChannel.RackAdd(&states.Get());
}

uint32_t OZRackScene::RackCount()
{
    // Counted from the channels rather than the rack list, so edits that compare it see whether
    // strips gained or lost a rack.
    uint32_t nRacks = 0;
    for (uint32_t i = 0; i < OZMixer::kChannels; ++i)
        nRacks += _rFixture.Channel(i).GetRack() ? 1 : 0;
    return nRacks;
}

uint32_t OZRackScene::Message(uint32_t arg_nKind, uint32_t arg_nChannel, uint32_t arg_nValue)
{
    // Status, controller and value fill the low three bytes: kPan (1), channel 5, value 100 gives
    // 0x6405B1. The kind must stay below 16 or it would spill into the status bits.
    return (0xB0 | arg_nKind) | arg_nChannel << 8 | (arg_nValue & 0x7F) << 16;
}

uint32_t OZRackScene::GroupMessage(uint32_t arg_nValue)
{
    return 0xB0 | (arg_nValue & 0x7F) << 16;
}

const std::vector<SCENEEDIT>& SceneEdits()
{
    using RANDOM = std::mt19937;
    static const std::vector<SCENEEDIT> s_vEdits = [] {
        std::vector<SCENEEDIT> vEdits = {
            {"rack add", 6,
             [](OZRackScene&, OZChannel& rChannel, RANDOM&) {
                 return !rChannel.GetRack() && OZRackScene::AddRack(rChannel) == 1;
             }},
            {"insert", 2,
             [](OZRackScene& rScene, OZChannel& rChannel, RANDOM&) {
                 const uint32_t nBefore = rScene.RackCount();
                 rScene.Mixer().SelectChannel(&rChannel, 0);
                 rScene.Mixer().RackAdd();
                 return rScene.RackCount() > nBefore;
             }},
            {"rack delete", 6,
             [](OZRackScene& rScene, OZChannel& rChannel, RANDOM&) {
                 OZRack* pRack = rChannel.GetRack();
                 return pRack && rScene.Battery().RackDelete(pRack, 0) == 1 && !rChannel.GetRack();
             }},
            // The rack comes back from the delete's history file under its identifier.
            {"rack delete and undo", 2,
             [](OZRackScene& rScene, OZChannel& rChannel, RANDOM&) {
                 OZRack* pRack = rChannel.GetRack();
                 if (!pRack || !rScene.Battery().RackDelete(pRack, 0))
                     return false;
                 DeviceTest::OZDeviceHarness::ReleasePass();
                 // The delete may be followed by the selection of the rack the row snapped to.
                 for (int n = 0; n < 2 && !rChannel.GetRack(); ++n)
                     Actions::Undo();
                 return rChannel.GetRack() != nullptr;
             }},
            {"rack list clear", 1,
             [](OZRackScene& rScene, OZChannel&, RANDOM&) {
                 // Read before the clear, because clearing an empty list changes nothing and has
                 // to answer false.
                 const bool bHad = !rScene.Battery().GetRacks().empty();
                 rScene.Battery().Clear();
                 return bHad && rScene.RackCount() == 0;
             }},
            {"mixer clear", 1,
             [](OZRackScene& rScene, OZChannel&, RANDOM&) {
                 rScene.Mixer().Clear();
                 return rScene.RackCount() == 0;
             }},
            // 32 racks of six devices, the sends and the links, into the cleared mixer.
            {"mixer load", 1,
             [](OZRackScene& rScene, OZChannel&, RANDOM&) {
                 rScene.Mixer().Clear();
                 return rScene.Mixer().Load(rScene.Saved()) == 1 && rScene.RackCount() == OZMixer::kChannels;
             }},
            // On the UI thread the linked controls' listeners run at once.
            {"MIDI on the UI thread", 6,
             [](OZRackScene& rScene, OZChannel& rChannel, RANDOM& rRandom) {
                 const uint32_t nValue = rRandom() % 128;
                 const uint32_t nKind = rRandom() % (OZRackScene::kKinds + 1);
                 // One draw in seven is the group message, which ignores the channel; the others
                 // pick a kind from kVolume to kSend.
                 if (nKind == OZRackScene::kKinds)
                     rScene.Hub().OnMIDI(OZRackScene::kGroupPort, OZRackScene::GroupMessage(nValue), 0);
                 else
                     rScene.Hub().OnMIDI(0, OZRackScene::Message(nKind, rChannel.GetIndex(), nValue), 0);
                 return true;
             }},
        };
        for (const EDIT& rEdit : LiveEdits())
        {
            // Matched by name, so renaming that entry in LiveEdits would let it into this table.
            if (std::strcmp(rEdit.pszName, "rack attach") == 0)
                continue;
            const auto fnRun = rEdit.fnRun;
            // The wrapper hands the edit the fixture instead of the scene. Each wrapped edit
            // weighs 2, whatever its weight in LiveEdits.
            vEdits.push_back({rEdit.pszName, 2, [fnRun](OZRackScene& rScene, OZChannel& rChannel, RANDOM& rRandom) {
                                  return fnRun(rScene.Fixture(), rChannel, rRandom);
                              }});
        }
        return vEdits;
    }();
    return s_vEdits;
}

size_t PickSceneEdit(std::mt19937& arg_rRandom)
{
    // The weights add up to 45, 25 for the scene's own edits and 20 for the ten wrapped ones, so a
    // mixer load comes about once in 45 draws.
    return PickWeighted(SceneEdits(), arg_rRandom);
}

}   // namespace MixerTest
