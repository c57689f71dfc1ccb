#pragma once
// The rack-list tests' fixture: the device harness (headless UI, a test layer), a mixer without
// strips of its own, a few channels made with the rack list (their strips from the mixer tests'
// stand-in skin), and the rack list itself, whose channel picks the fixture records. Racks are
// added the way the user adds them: OZChannel::RackAdd, through the undoable action.
//
// Message boxes run their own loop on the test's thread: OZAnswers answers the ones that come up,
// in order, by firing the box's own answer handler from a thread timer.
#include "core/files/OZFileSystem.h"
#include "core/undo/OZActions.h"
#include "gui/OZForm.h"
#include "core/xml/OZXmlDocument.h"
#include "rack/OZBattery.h"
#include "rack/OZRack.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"
#include "rack/modules/OZInput.h"
#include "rack/modules/OZOutput.h"

#include "support/OZDeviceHarness.h"
#include "support/OZTestRackStates.h"

#include <windows.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace BatteryTest {

// Records the channels the rack list picks.
class OZChannelPicks : public IEventValue1<OZChannel*>
{
public:
    using IEventValue1<OZChannel*>::Fire;
    void Fire(OZChannel* arg_pChannel, uint64_t) override { vpPicks.push_back(arg_pChannel); }
    std::vector<OZChannel*> vpPicks;
};

class OZAnswers;

class OZBatteryFixture
{
public:
    explicit OZBatteryFixture(uint32_t arg_nChannels = 4, bool arg_bMake = true);
    // The rack list (its dockable form under the parent, when given) and the channels; the
    // constructor makes them unless told not to, so a test can build a window first.
    void Make(OZForm* arg_pParent, uint32_t arg_nChannels = 4);
    ~OZBatteryFixture();
    OZBatteryFixture(const OZBatteryFixture&) = delete;
    OZBatteryFixture& operator=(const OZBatteryFixture&) = delete;

    DeviceTest::OZDeviceHarness& Harness() { return _harness; }
    OZBattery& Battery() { return *_piBattery; }
    OZChannel& Channel(uint32_t arg_nIndex) { return *_vpChannels[arg_nIndex]; }
    const std::vector<OZChannel*>& Picks() const { return _piPicks->vpPicks; }
    void ClearPicks() { _piPicks->vpPicks.clear(); }

    // A rack for the channel with test devices of those gains (none: the two modules), through
    // OZChannel::RackAdd; answers the channel's rack.
    OZRack* AddRack(uint32_t arg_nChannel, const std::vector<float>& arg_vfGains = {});
    // The gains of the test devices of a rack, in list order.
    static std::vector<float> Gains(const OZRack* arg_pRack);
    // One UI message's end (release queue, posted work).
    static void Pass() { DeviceTest::OZDeviceHarness::ReleasePass(); }

private:
    DeviceTest::OZDeviceHarness _harness;
    std::unique_ptr<OZAnswers> _pAnswers;   // closes a box no test expects
    std::unique_ptr<OZMixer> _pMixer;
    OZAutoInterface<OZChannelPicks> _piPicks;
    OZAutoInterface<OZBattery> _piBattery;
    std::vector<OZChannel*> _vpChannels;   // owned
};

// Answers the next message boxes with "dlgYes", "dlgNo" ... in order, and counts the boxes; a box
// beyond the answers is closed (8).
class OZAnswers
{
public:
    explicit OZAnswers(std::vector<std::string> arg_vsAnswers);
    ~OZAnswers();
    OZAnswers(const OZAnswers&) = delete;
    OZAnswers& operator=(const OZAnswers&) = delete;

    uint32_t Shown() const { return _nShown; }
    // The texts the boxes showed.
    const std::vector<OZStrW>& Texts() const { return _vsTexts; }

private:
    static void CALLBACK _OnTimer(HWND, UINT, UINT_PTR, DWORD);

    std::vector<std::string> _vsAnswers;
    uint32_t _nShown = 0;
    std::vector<OZStrW> _vsTexts;
    UINT_PTR _nTimer = 0;
    OZAnswers* _pOuter = nullptr;   // the answerer this one stands in for
    static OZAnswers* _spCurrent;
};

// Answers the program's file dialogs with the queued paths (empty or none left: cancelled) and
// records their filters.
class OZDialogs : public OZInterface, public OZFileSystem::IDialogs
{
public:
    OZDialogs() { OZFileSystem::SetDialogs(this); }
    ~OZDialogs() override { OZFileSystem::SetDialogs(nullptr); }

    bool ShowOpen(OPENFILENAMEW& arg_rofn) override { return _Answer(arg_rofn); }
    bool ShowSave(OPENFILENAMEW& arg_rofn) override { return _Answer(arg_rofn); }
    OZStrW ShowBrowse(BROWSEINFOW&) override { return OZStrW(); }

    std::deque<OZStrW> qAnswers;
    std::vector<OZStrW> vsFilters;

private:
    bool _Answer(OPENFILENAMEW& arg_rofn);
};

}   // namespace BatteryTest
