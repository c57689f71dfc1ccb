// The mixer held to a model of its own: four channels, each on its own driver pair, get racks that
// join and leave at random (Insert, a rack file replacing the rack, delete, the undo of a delete and
// the redo of an insert, with the strip moved while the channel had no rack) while their strips
// are soloed, muted, bypassed and moved. After every edit one buffer runs, and each driver output
// pair must hold what the model says, the strips must show what the racks do, and each output
// module's solo lamp and silence must follow the mixer's one solo.
//
// Project loads are held to the same model with the audio thread running: random projects of
// racks holding the gain test plug-in, on random channels, soloed at a random place in the channel
// order, are loaded one after another as the product loads them (the mixer cleared, then read, the
// project's tempo and signature set last) while the test layer's thread runs blocks without pause.
// Every block is compared: it holds the previous project whole, silence, or the loaded project
// whole, in that order, and a block that runs a plug-in tells it the time of the project whose
// racks it plays.
//
// The model: a rack plays its channel's input pair (0.5 on both sides) through its devices (one of
// gain 0.5 in a rack file's rack, none in an inserted one; skipped with fx off), then the strip's
// balance and volume, unless it is muted or another channel is soloed. A rack brings its own mute
// and fx switches (as it was saved); the volume, balance and the mixer's solo are the channel's.
#include "MixerTestSupport.h"

#include "app/OZApplication.h"
#include "core/text/OZString.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/OZBattery.h"

#include "plugindevices/PluginDeviceTestSupport.h"
#include "plugins/Vst2TestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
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

namespace {

// ---- project loads with the audio thread running ----

constexpr uint32_t kLoadFrames = 64;
constexpr uint32_t kOutputs = 2 * kModelChannels;

// One project: the model of its mixer and the time its plug-ins are told.
struct PROJECT
{
    OZMixerModel model;
    double fTempo = 0.0;
    int32_t nNumerator = 0;
    int32_t nDenominator = 0;
};

// What a block of a project holds: each driver output's level, whether any rack plays a plug-in,
// and the time the plug-ins are told.
struct HEARD
{
    float afOutputs[kOutputs] = {};
    bool bPlugins = false;
    double fTempo = 0.0;
    int32_t nNumerator = 0;
    int32_t nDenominator = 0;
};

HEARD HeardOf(const PROJECT& arg_rProject)
{
    HEARD sHeard;
    for (uint32_t i = 0; i < kModelChannels; ++i)
    {
        arg_rProject.model.Expected(i, sHeard.afOutputs[OZModelScene::Pair(i)],
                                    sHeard.afOutputs[OZModelScene::Pair(i) + 1]);
        sHeard.bPlugins = sHeard.bPlugins || arg_rProject.model.aChannels[i].bRack;
    }
    sHeard.fTempo = arg_rProject.fTempo;
    sHeard.nNumerator = arg_rProject.nNumerator;
    sHeard.nDenominator = arg_rProject.nDenominator;
    return sHeard;
}

bool Audible(const HEARD& arg_rHeard)
{
    for (float fLevel : arg_rHeard.afOutputs)
    {
        if (fLevel != 0.0f)
            return true;
    }
    return false;
}

bool SameOutputs(const HEARD& arg_rA, const HEARD& arg_rB)
{
    for (uint32_t i = 0; i < kOutputs; ++i)
    {
        if (std::fabs(arg_rA.afOutputs[i] - arg_rB.afOutputs[i]) > 1e-3f)
            return false;
    }
    return true;
}

// A random project that plays something and is heard, and timed, unlike the one before: racks on
// random channels, every one with the gain plug-in between its modules, on the channel's pair; the
// strips at random volumes and balances, some muted, at most one soloed, anywhere in the order.
PROJECT RandomProject(std::mt19937& arg_rRandom, const HEARD& arg_rBefore)
{
    static const double s_afTempos[] = {60.0, 90.0, 120.0, 174.0, 360.0};
    static const int32_t s_anDenominators[] = {1, 2, 4, 8};
    for (;;)
    {
        PROJECT sProject;
        for (CHANNEL& r : sProject.model.aChannels)
        {
            r.bRack = arg_rRandom() % 4 != 0;
            r.fVolume = static_cast<float>(1 + arg_rRandom() % 8) / 8.0f;
            r.fPan = static_cast<float>(arg_rRandom() % 9) / 8.0f;
            r.nMute = arg_rRandom() % 4 == 0 ? 1 : 0;
            r.nFx = 1;
        }
        sProject.model.nSoloed = arg_rRandom() % 2 ? static_cast<int>(arg_rRandom() % kModelChannels) : kNoSolo;
        sProject.fTempo = s_afTempos[arg_rRandom() % 5];
        sProject.nNumerator = static_cast<int32_t>(1 + arg_rRandom() % 8);
        sProject.nDenominator = s_anDenominators[arg_rRandom() % 4];
        const HEARD sHeard = HeardOf(sProject);
        if (Audible(sHeard) && !SameOutputs(sHeard, arg_rBefore) && sProject.fTempo != arg_rBefore.fTempo)
            return sProject;
    }
}

// The project file's element as the program writes it.
std::string ProjectText(const PROJECT& arg_rProject, const std::string& arg_sPlugin)
{
    const std::string sApp = OZString::WideToMultiByte(OZApplication::kAppId, OZString::kEncodingUtf8);
    const auto Switch = [](int arg_nValue) { return arg_nValue ? "\"true\"" : "\"false\""; };
    std::string sText = "<project app=\"" + sApp + "\" tempo=\"" + std::to_string(arg_rProject.fTempo) +
                        "\" signatureN=\"" + std::to_string(arg_rProject.nNumerator) + "\" signatureD=\"" +
                        std::to_string(arg_rProject.nDenominator) + "\"><mixer app=\"" + sApp + "\" active=\"-1\">";
    for (uint32_t i = 0; i < kModelChannels; ++i)
    {
        const CHANNEL& r = arg_rProject.model.aChannels[i];
        const std::string sPair = std::to_string(OZModelScene::Pair(i));
        sText += "<channel vol=\"" + std::to_string(r.fVolume) + "\" pan=\"" + std::to_string(r.fPan) +
                 "\" mute=" + Switch(r.nMute) + " solo=" + Switch(arg_rProject.model.nSoloed == static_cast<int>(i)) +
                 " fx=" + Switch(r.nFx) + ">";
        if (r.bRack)
            sText += "<rack app=\"" + sApp + "\"><device type=\"input\" inpair=\"" + sPair +
                     "\"/><device type=\"vst2\" path=\"" + arg_sPlugin + "\"/><device type=\"output\" outpair=\"" +
                     sPair + "\"/></rack>";
        sText += "</channel>";
    }
    return sText + "</mixer></project>";
}

// What the audio thread compares every block with, and what it found. Round r (the r-th load) reads
// the expectations of slot r % 3 (the loaded project) and slot (r - 1) % 3 (the one before); the UI
// thread fills slot (r + 1) % 3 only once a block of round r has ended, so no block reads a slot
// while it is written.
struct LOADSIDE
{
    enum FAULT : uint32_t
    {
        kNone,
        kHeardNeither,       // the block is neither project whole nor silence, or goes back
        kPluginsInSilence,   // a rack ran a plug-in, though no project is heard whole
        kPluginsUntimely,    // a plug-in was told another time than its project's
    };

    HEARD asSlots[3];
    std::atomic<uint32_t> nRound{0};
    // The project the project time stands for: what the callback tells the racks, as the product's
    // transport does.
    std::atomic<double> fTempo{0.0};
    std::atomic<int32_t> nNumerator{0};
    std::atomic<int32_t> nDenominator{0};

    // Written by the audio thread only.
    std::atomic<uint32_t> nSeenRound{0};      // the round of the last block, stored after its counts
    uint32_t nState = 0;                      // 0 the project before, 1 silence, 2 the loaded project
    std::atomic<uint32_t> nLoadedBlocks{0};   // blocks of the round that held the loaded project
    std::atomic<uint64_t> nBlocks{0};
    std::atomic<uint64_t> nPluginBlocks{0};
    std::atomic<uint32_t> nFaults{0};
    // The first fault.
    std::atomic<uint32_t> nFault{kNone};
    uint32_t nFaultRound = 0;
    uint32_t nFaultState = 0;
    HEARD sFaultHeard;

    void Fault(FAULT arg_nFault, const HEARD& arg_rHeard)
    {
        if (nFaults.fetch_add(1) != 0)
            return;
        nFaultRound = nSeenRound.load();
        nFaultState = nState;
        sFaultHeard = arg_rHeard;
        nFault.store(arg_nFault);
    }

    // [audio thread] The block of the round heard as arg_rHeard.
    void Compare(uint32_t arg_nRound, const HEARD& arg_rHeard)
    {
        if (arg_nRound != nSeenRound.load())
        {
            nState = 0;
            nLoadedBlocks.store(0);
            nSeenRound.store(arg_nRound);
        }
        const HEARD* apStates[3] = {&asSlots[(arg_nRound + 2) % 3], nullptr, &asSlots[arg_nRound % 3]};
        uint32_t nFound = 3;
        for (uint32_t n = nState; n < 3 && nFound == 3; ++n)
        {
            if (apStates[n] ? SameOutputs(arg_rHeard, *apStates[n]) : !Audible(arg_rHeard))
                nFound = n;
        }
        ++nBlocks;
        if (arg_rHeard.bPlugins)
            ++nPluginBlocks;
        if (nFound == 3)
            Fault(kHeardNeither, arg_rHeard);
        else
        {
            nState = nFound;
            const HEARD* pProject = apStates[nFound];
            if (arg_rHeard.bPlugins && (!pProject || !pProject->bPlugins))
                Fault(kPluginsInSilence, arg_rHeard);
            else if (arg_rHeard.bPlugins &&
                     (arg_rHeard.fTempo != pProject->fTempo || arg_rHeard.nNumerator != pProject->nNumerator ||
                      arg_rHeard.nDenominator != pProject->nDenominator))
                Fault(kPluginsUntimely, arg_rHeard);
            if (nFound == 2)
                ++nLoadedBlocks;
        }
    }

    std::string Describe() const
    {
        static const char* const s_apszFaults[] = {"none", "a block heard as neither project nor silence",
                                                   "a plug-in run in a block that held no project",
                                                   "a plug-in told another project's time"};
        std::string sText = std::string(s_apszFaults[nFault.load()]) + " in load " + std::to_string(nFaultRound) +
                            " (after state " + std::to_string(nFaultState) + "):";
        for (float fLevel : sFaultHeard.afOutputs)
            sText += " " + std::to_string(fLevel);
        if (sFaultHeard.bPlugins)
            sText += "; plug-ins told " + std::to_string(sFaultHeard.fTempo) + " in " +
                     std::to_string(sFaultHeard.nNumerator) + "/" + std::to_string(sFaultHeard.nDenominator);
        return sText;
    }
};

}   // namespace

TEST(MixerModel, ProjectLoadsWithTheAudioThreadRunningReachItWholeFromTheirFirstBlock)
{
    Vst2Test::OZTestModule module(L"Gain");
    ASSERT_TRUE(module.IsLoaded());
    const std::string sPlugin = OZString::WideToMultiByte(Vst2Test::PluginPath(L"Gain"), OZString::kEncodingUtf8);
    uint64_t nPluginBlocks = 0;
    for (const uint32_t nSeed : {11u, 12u, 13u})
    {
        SCOPED_TRACE("seed " + std::to_string(nSeed));
        // The audio side outlives the fixture, whose end stops the audio thread.
        LOADSIDE side;
        OZMixerFixture f;
        PluginDeviceTest::RegisterSkins();
        OZMixer& rMixer = f.Mixer();
        OZTestLayer& rLayer = f.Harness().Layer();
        for (uint32_t i = 0; i < kOutputs; ++i)
        {
            WINAL::OZAudioBlock& rBlock = rLayer.Inputs()[i];
            std::fill(rBlock.Samples(), rBlock.Samples() + rBlock.Frames(), kInput);
        }
        // The empty mixer comes first, at a time of its own.
        side.fTempo = 100.0;
        side.nNumerator = 7;
        side.nDenominator = 8;
        side.asSlots[0].fTempo = 100.0;
        side.asSlots[0].nNumerator = 7;
        side.asSlots[0].nDenominator = 8;
        const TESTVST2LOG& rLog = module.Log();
        f.Harness().Hook().fnProcess = [&rMixer, &side, &rLog](const WINAL::IOnProcess::DATA& arg_rsData) {
            // As the product's callback: the round and the hold first, then the project's time.
            const uint32_t nRound = side.nRound.load();
            const bool bHeld = rMixer.IsLoadHeld();
            OZAudioEngine::TIMEINFO sTime = DeviceTest::Time(arg_rsData.nFrames);
            sTime.fTempo = side.fTempo.load();
            sTime.fTimeSigNumerator = side.nNumerator.load();
            sTime.fTimeSigDenominator = side.nDenominator.load();
            const uint32_t nCalls = rLog.nProcessCalls;
            if (!bHeld)
                rMixer.Process(*arg_rsData.pvInputs, *arg_rsData.pvOutputs, sTime);
            HEARD sHeard;
            for (uint32_t i = 0; i < kOutputs; ++i)
                sHeard.afOutputs[i] = (*arg_rsData.pvOutputs)[i].Samples()[8];
            sHeard.bPlugins = rLog.nProcessCalls != nCalls;
            sHeard.fTempo = rLog.sTime.tempo;
            sHeard.nNumerator = rLog.sTime.timeSigNumerator;
            sHeard.nDenominator = rLog.sTime.timeSigDenominator;
            side.Compare(nRound, sHeard);
        };
        rLayer.StartThread(kLoadFrames, 0);

        std::mt19937 random(nSeed);
        std::string sHistory;
        for (uint32_t nRound = 1; nRound <= 8; ++nRound)
        {
            const PROJECT sProject = RandomProject(random, side.asSlots[(nRound + 2) % 3]);
            side.asSlots[nRound % 3] = HeardOf(sProject);
            OZXmlDocument doc = OZXmlDocument::New();
            ASSERT_TRUE(doc.Parse(ProjectText(sProject, sPlugin)));
            sHistory += "load " + std::to_string(nRound) + ": solo " + std::to_string(sProject.model.nSoloed) + ", " +
                        std::to_string(static_cast<int>(sProject.fTempo)) + " in " +
                        std::to_string(sProject.nNumerator) + "/" + std::to_string(sProject.nDenominator) + "; ";
            side.nRound.store(nRound);

            // The product's load: the open project closes, the file's mixer is read, and the file's
            // tempo and signature are set last, all under one hold.
            rMixer.Clear();
            DeviceTest::OZDeviceHarness::ReleasePass();
            {
                const OZMixer::OZLoadHold hold(&rMixer);
                ASSERT_EQ(rMixer.Load(doc.GetRoot()), 1);
                side.fTempo = sProject.fTempo;
                side.nNumerator = sProject.nNumerator;
                side.nDenominator = sProject.nDenominator;
            }
            DeviceTest::OZDeviceHarness::ReleasePass();
            // Some blocks of the loaded project, and a block of this round ended before the next
            // round's slot is written.
            const auto Loaded = [&side, nRound] {
                return side.nSeenRound.load() == nRound && side.nLoadedBlocks.load() >= 4;
            };
            for (int nWait = 0; nWait < 10000 && !Loaded() && side.nFaults.load() == 0; ++nWait)
                Sleep(1);
            ASSERT_EQ(side.nFaults.load(), 0u) << side.Describe() << "\nafter " << sHistory;
            ASSERT_TRUE(Loaded()) << "after " << sHistory;
        }
        rLayer.StopThread();
        f.Harness().Hook().fnProcess = nullptr;
        EXPECT_EQ(side.nFaults.load(), 0u) << side.Describe() << "\nafter " << sHistory;
        nPluginBlocks += side.nPluginBlocks.load();
        rMixer.Clear();
        DeviceTest::OZDeviceHarness::ReleasePass();
    }
    // The plug-ins did run, and told what they were told.
    EXPECT_GT(nPluginBlocks, 24u);
    EXPECT_EQ(module.Log().nTimeViolations, 0u);
}
