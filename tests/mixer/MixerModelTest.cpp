// The mixer held to a model of its own: four channels, each on its own driver pair, get racks that
// join and leave at random (Insert, a rack file replacing the rack, delete, the undo of a delete and
// the redo of an insert, with the strip moved while the channel had no rack) while their strips
// are soloed, muted, bypassed and moved. After every edit one buffer runs, and each driver output
// pair must hold what the model says, the strips must show what the racks do, and each output
// module's solo lamp and silence must follow the mixer's one solo.
//
// The model: a rack plays its channel's input pair (0.5 on both sides) through its devices (one of
// gain 0.5 in a rack file's rack, none in an inserted one; skipped with fx off), then the strip's
// balance and volume, unless it is muted or another channel is soloed. A rack brings its own mute
// and fx switches (as it was saved); the volume, balance and the mixer's solo are the channel's.
#include "MixerTestSupport.h"

#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/OZBattery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using MixerTest::OZMixerFixture;
using MixerTest::RACKSPEC;

constexpr uint32_t kModelChannels = 4;
constexpr int kNoSolo = -1;
constexpr float kInput = 0.5f;
constexpr float kFileDeviceGain = 0.5f;

struct CHANNEL
{
    bool bRack = false;
    float fDeviceGain = 1.0f;   // of the rack's devices while fx is on
    float fVolume = 1.0f;
    float fPan = 0.5f;
    int nMute = 0;
    int nFx = 0;
};

class OZMixerModel
{
public:
    CHANNEL aChannels[kModelChannels];
    int nSoloed = kNoSolo;

    // The output pair of the channel as the model hears it.
    void Expected(uint32_t arg_nChannel, float& arg_rfLeft, float& arg_rfRight) const
    {
        const CHANNEL& r = aChannels[arg_nChannel];
        arg_rfLeft = arg_rfRight = 0.0f;
        const bool bSilenced = nSoloed != kNoSolo && nSoloed != static_cast<int>(arg_nChannel);
        if (!r.bRack || r.nMute || bSilenced)
            return;
        float fLeft = kInput * (r.nFx ? r.fDeviceGain : 1.0f);
        float fRight = fLeft;
        if (r.fPan < 0.5f)
        {
            const float fGain = (0.5f - r.fPan) * 2.0f;
            fLeft += fRight * fGain;
            fRight *= 1.0f - fGain;
        }
        else if (r.fPan > 0.5f)
        {
            const float fGain = (r.fPan - 0.5f) * 2.0f;
            fRight += fLeft * fGain;
            fLeft *= 1.0f - fGain;
        }
        arg_rfLeft = fLeft * r.fVolume;
        arg_rfRight = fRight * r.fVolume;
    }
};

// The scene: the fixture, one rack file per channel (on the channel's pair, one device of gain 0.5,
// its output module saved soloed, at another volume and balance than any strip), the model.
class OZModelScene
{
public:
    OZModelScene()
    {
        for (uint32_t i = 0; i < kModelChannels; ++i)
        {
            _asFiles[i] = f.Harness().TempFolder().Path(L"model" + std::to_wstring(i) + L".nxr");
            MixerTest::OZRackStates states(RACKSPEC{Pair(i), Pair(i), {kFileDeviceGain}});
            OZXmlDocument doc = OZXmlDocument::New();
            EXPECT_TRUE(doc.Parse("<device type=\"output\" solo=\"true\" vol=\"0.875\" pan=\"0.125\" outpair=\"" +
                                  std::to_string(Pair(i)) + "\"/>"));
            OZOutput::OZState saved(doc.GetRoot());
            OZVector<const IDevice::IState*> vpiStates = states.Get();
            vpiStates.back() = &saved;
            EXPECT_TRUE(f.Harness().NewRack(&vpiStates, L"{model-file}")->_WriteFile(_asFiles[i]));
            f.SetInput(Pair(i), kInput);
            f.SetInput(Pair(i) + 1, kInput);
        }
    }

    static uint32_t Pair(uint32_t arg_nChannel) { return 2 * arg_nChannel; }

    OZMixerFixture f;
    OZMixerModel model;
    const OZStrW& File(uint32_t arg_nChannel) const { return _asFiles[arg_nChannel]; }

    // The pairs a user picks for a new empty rack.
    void Route(uint32_t arg_nChannel)
    {
        OZRack* pRack = f.Channel(arg_nChannel).GetRack();
        pRack->GetInput()->GetInputState().nInPair.store(Pair(arg_nChannel));
        pRack->GetOutput()->GetOutputState().nOutPair.store(Pair(arg_nChannel));
    }

    // The strip's switch pressed to the value: the model follows as the mixer should.
    void Solo(uint32_t arg_nChannel, int arg_nValue, bool arg_bModule)
    {
        OZChannel& rChannel = f.Channel(arg_nChannel);
        OZButtonSwitch* pSwitch = arg_bModule && rChannel.GetRack()
                                      ? rChannel.GetRack()->GetOutput()->GetOutputState().switchSolo.GetControl()
                                      : rChannel.GetState().switchSolo.GetControl();
        const int nWas = pSwitch->GetValue();
        pSwitch->SetValue(arg_nValue);
        if (nWas == arg_nValue)
            return;
        model.nSoloed = arg_nValue ? static_cast<int>(arg_nChannel) : kNoSolo;
    }

    // Whether the mixer is as the model says; the reason when not.
    std::string Check()
    {
        f.Buffer(16);
        for (uint32_t i = 0; i < kModelChannels; ++i)
        {
            const std::string sChannel = "channel " + std::to_string(i) + ": ";
            const CHANNEL& r = model.aChannels[i];
            OZChannel& rChannel = f.Channel(i);
            OZChannel::STRIPSTATE& rStrip = rChannel.GetState();
            OZRack* pRack = rChannel.GetRack();
            if ((pRack != nullptr) != r.bRack)
                return sChannel + (r.bRack ? "no rack" : "a rack");
            const int nSolo = model.nSoloed == static_cast<int>(i) ? 1 : 0;
            if (rStrip.switchSolo.GetValue() != nSolo)
                return sChannel + "strip solo " + std::to_string(rStrip.switchSolo.GetValue());
            if (pRack)
            {
                OZOutput* pOutput = pRack->GetOutput();
                OZOutput::OZState& rOut = pOutput->GetOutputState();
                if (rOut.switchSolo.GetValue() != nSolo)
                    return sChannel + "solo lamp " + std::to_string(rOut.switchSolo.GetValue());
                const uint32_t bSilenced = model.nSoloed != kNoSolo && !nSolo ? 1 : 0;
                if (pOutput->IsSilenced() != bSilenced)
                    return sChannel + "silenced " + std::to_string(pOutput->IsSilenced());
                if (rOut.wheelVol.GetValue() != rStrip.trackVol.GetValue() ||
                    rOut.wheelPan.GetValue() != rStrip.wheelPan.GetValue())
                    return sChannel + "module volume " + std::to_string(rOut.wheelVol.GetValue()) + " pan " +
                           std::to_string(rOut.wheelPan.GetValue()) + " against the strip's";
                if (rOut.switchMute.GetValue() != rStrip.switchMute.GetValue() ||
                    rOut.switchFx.GetValue() != rStrip.switchFx.GetValue() ||
                    static_cast<int>(pRack->GetFx()) != (rStrip.switchFx.GetValue() > 0 ? 1 : 0))
                    return sChannel + "module switches against the strip's";
            }
            if (rStrip.trackVol.GetValue() != r.fVolume || rStrip.wheelPan.GetValue() != r.fPan)
                return sChannel + "strip volume " + std::to_string(rStrip.trackVol.GetValue());
            if (r.bRack && (rStrip.switchMute.GetValue() != r.nMute || rStrip.switchFx.GetValue() != r.nFx))
                return sChannel + "strip mute " + std::to_string(rStrip.switchMute.GetValue()) + " fx " +
                       std::to_string(rStrip.switchFx.GetValue());
            float fLeft = 0.0f, fRight = 0.0f;
            model.Expected(i, fLeft, fRight);
            for (uint32_t nSide = 0; nSide < 2; ++nSide)
            {
                const float fWanted = nSide ? fRight : fLeft;
                const float fHeard = f.Outputs()[Pair(i) + nSide].Samples()[8];
                if (std::fabs(fHeard - fWanted) > 1e-6f)
                    return sChannel + "output " + std::to_string(nSide) + " " + std::to_string(fHeard) +
                           ", the model says " + std::to_string(fWanted);
            }
        }
        return std::string();
    }

    // A strip moved while its channel has no rack (or has one): volume, balance, mute or solo.
    void MoveStrip(uint32_t arg_nChannel, std::mt19937& arg_rRandom)
    {
        OZChannel::STRIPSTATE& rStrip = f.Channel(arg_nChannel).GetState();
        CHANNEL& r = model.aChannels[arg_nChannel];
        switch (arg_rRandom() % 4)
        {
        case 0:
            r.fVolume = static_cast<float>(arg_rRandom() % 9) / 8.0f;
            rStrip.trackVol.GetControl()->SetValue(r.fVolume, 0);
            break;
        case 1:
            r.fPan = static_cast<float>(arg_rRandom() % 9) / 8.0f;
            rStrip.wheelPan.GetControl()->SetValue(r.fPan, 0);
            break;
        case 2:
            r.nMute = static_cast<int>(arg_rRandom() % 2);
            rStrip.switchMute.GetControl()->SetValue(r.nMute);
            break;
        default: Solo(static_cast<uint32_t>(arg_rRandom() % kModelChannels), 1, false); break;
        }
    }

    // The rack the channel just got from the rack list: a new empty one, or one from a rack file.
    void Joined(uint32_t arg_nChannel, bool arg_bFromFile)
    {
        CHANNEL& r = model.aChannels[arg_nChannel];
        r.bRack = true;
        r.fDeviceGain = arg_bFromFile ? kFileDeviceGain : 1.0f;
        r.nMute = 0;
        r.nFx = 1;
        if (!arg_bFromFile)
            Route(arg_nChannel);
    }

private:
    OZStrW _asFiles[kModelChannels];
};

struct MODELEDIT
{
    const char* pszName;
    uint32_t nWeight;
    // Makes the edit on the channel and brings the model along; false when it did not apply.
    std::function<bool(OZModelScene&, uint32_t, std::mt19937&)> fnRun;
};

const std::vector<MODELEDIT>& ModelEdits()
{
    using RANDOM = std::mt19937;
    static const std::vector<MODELEDIT> s_vEdits = {
        {"Insert", 3,
         [](OZModelScene& s, uint32_t n, RANDOM&) {
             if (s.f.Channel(n).GetRack())
                 return false;
             s.f.Mixer().SelectChannel(&s.f.Channel(n), 0);
             s.f.Mixer().RackAdd();
             s.Joined(n, false);
             return true;
         }},
        {"rack file", 3,
         [](OZModelScene& s, uint32_t n, RANDOM&) {
             // A rack that holds devices would ask before it goes: it is deleted first, unasked.
             if (OZRack* pRack = s.f.Channel(n).GetRack())
                 s.f.Mixer().GetBattery()->RackDelete(pRack, 0);
             DeviceTest::OZDeviceHarness::ReleasePass();
             if (s.f.Channel(n).RackLoad(s.File(n), 0) != 1)
                 return false;
             s.Joined(n, true);
             return true;
         }},
        {"delete", 2,
         [](OZModelScene& s, uint32_t n, RANDOM&) {
             OZRack* pRack = s.f.Channel(n).GetRack();
             if (!pRack || s.f.Mixer().GetBattery()->RackDelete(pRack, 0) != 1)
                 return false;
             s.model.aChannels[n].bRack = false;
             return true;
         }},
        // The rack comes back as it went (its mute, fx and devices) into the channel as it is now.
        {"delete, strip moved, undo", 3,
         [](OZModelScene& s, uint32_t n, RANDOM& rRandom) {
             OZRack* pRack = s.f.Channel(n).GetRack();
             if (!pRack)
                 return false;
             const CHANNEL saved = s.model.aChannels[n];
             if (s.f.Mixer().GetBattery()->RackDelete(pRack, 0) != 1)
                 return false;
             DeviceTest::OZDeviceHarness::ReleasePass();
             s.model.aChannels[n].bRack = false;
             s.MoveStrip(n, rRandom);
             for (int i = 0; i < 3 && !s.f.Channel(n).GetRack(); ++i)
                 Actions::Undo();
             CHANNEL& r = s.model.aChannels[n];
             r.bRack = true;
             r.fDeviceGain = saved.fDeviceGain;
             r.nMute = saved.nMute;
             r.nFx = saved.nFx;
             return true;
         }},
        {"insert, undo, strip moved, redo", 2,
         [](OZModelScene& s, uint32_t n, RANDOM& rRandom) {
             if (s.f.Channel(n).GetRack() || s.f.Channel(n).RackAdd() != 1)
                 return false;
             s.Joined(n, false);
             // A selection the insert brought along may come first in the history.
             for (int i = 0; i < 3 && s.f.Channel(n).GetRack(); ++i)
                 Actions::Undo();
             DeviceTest::OZDeviceHarness::ReleasePass();
             s.model.aChannels[n].bRack = s.f.Channel(n).GetRack() != nullptr;
             s.MoveStrip(n, rRandom);
             for (int i = 0; i < 3 && !s.f.Channel(n).GetRack(); ++i)
                 Actions::Redo();
             // It comes back as it went: new, empty, routed.
             s.Joined(n, false);
             return true;
         }},
        {"solo on the strip", 4,
         [](OZModelScene& s, uint32_t n, RANDOM& rRandom) {
             s.Solo(n, static_cast<int>(rRandom() % 2), false);
             return true;
         }},
        {"solo on the rack", 2,
         [](OZModelScene& s, uint32_t n, RANDOM& rRandom) {
             if (!s.f.Channel(n).GetRack())
                 return false;
             s.Solo(n, static_cast<int>(rRandom() % 2), true);
             return true;
         }},
        {"strip moved", 6,
         [](OZModelScene& s, uint32_t n, RANDOM& rRandom) {
             s.MoveStrip(n, rRandom);
             return true;
         }},
        {"fx", 2,
         [](OZModelScene& s, uint32_t n, RANDOM& rRandom) {
             if (!s.f.Channel(n).GetRack())
                 return false;
             s.model.aChannels[n].nFx = static_cast<int>(rRandom() % 2);
             s.f.Channel(n).SetFx(s.model.aChannels[n].nFx);
             return true;
         }},
        {"the rack's volume", 2,
         [](OZModelScene& s, uint32_t n, RANDOM& rRandom) {
             OZRack* pRack = s.f.Channel(n).GetRack();
             if (!pRack)
                 return false;
             s.model.aChannels[n].fVolume = static_cast<float>(rRandom() % 9) / 8.0f;
             pRack->GetOutput()->GetOutputState().wheelVol.GetControl()->SetValue(s.model.aChannels[n].fVolume, 0);
             return true;
         }},
    };
    return s_vEdits;
}

}   // namespace

TEST(MixerModel, RacksJoiningAndLeavingWhileStripsAreSoloedMutedAndMovedPlayWhatTheModelSays)
{
    std::vector<uint32_t> vnRan(ModelEdits().size(), 0);
    for (const uint32_t nSeed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
    {
        SCOPED_TRACE("seed " + std::to_string(nSeed));
        OZModelScene scene;
        std::mt19937 random(nSeed);
        std::string sHistory;
        for (int nEdit = 0; nEdit < 300; ++nEdit)
        {
            const uint32_t nChannel = random() % kModelChannels;
            const size_t nKind = MixerTest::PickWeighted(ModelEdits(), random);
            const MODELEDIT& rEdit = ModelEdits()[nKind];
            if (!rEdit.fnRun(scene, nChannel, random))
                continue;
            ++vnRan[nKind];
            DeviceTest::OZDeviceHarness::ReleasePass();
            sHistory += std::string(rEdit.pszName) + " on " + std::to_string(nChannel) + "; ";
            const std::string sFault = scene.Check();
            ASSERT_EQ(sFault, "") << "after " << sHistory;
        }
    }
    // Every kind of edit was made and held to the model.
    for (size_t i = 0; i < vnRan.size(); ++i)
        EXPECT_GT(vnRan[i], 10u) << ModelEdits()[i].pszName;
}
