// The undo history over racks and their devices: whatever rebuilds a device (a rack's delete or add
// undone and redone, a rack file's load) leaves the device actions recorded before on the devices the
// racks hold. Every sequence of device adds, deletes, moves, pastes and replaces, rack adds, deletes
// and loads, undos and redos gives the racks, at every step, what a model of the same edits gives,
// each recorded device action names the device the model says, and no device that left the racks
// lives on for the history's sake.
#include "core/system/OZClipboard.h"
#include "rack/actions/OZActDeviceAddState.h"
#include "rack/actions/OZActDeviceDelete.h"

#include "support/BatteryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace BatteryTest;

constexpr uint32_t kChannels = 3;
constexpr uint32_t kLast = OZRack::kLast;
// No rack on the channel (in a channel's list of device numbers).
constexpr int kNoRack = -1;

// Device n of a sequence has the gain n / 100 (a copy has its original's), so a rack reads back as
// the numbers of its devices.
float GainOf(int arg_nDevice)
{
    return static_cast<float>(arg_nDevice) / 100.0f;
}
int NumberOf(float arg_fGain)
{
    return static_cast<int>(std::lround(arg_fGain * 100.0f));
}

enum KIND
{
    kAddDevice,      // a new device in the channel's rack at a list index (kLast: before the output)
    kDeleteDevice,   // the device at a place of the channel's rack
    kAddRack,        // a rack of two new devices for the channel (Insert)
    kDeleteRack,     // the channel's rack, without the question
    kLoadRack,       // a rack file of two new devices for the channel (the question answered Yes)
    kMove,           // cut the device at a place, paste it into the channel's rack (Ctrl+V)
    kCut,            // cut the device at a place; it stays on the clipboard for later steps
    kPasteCut,       // paste what the clipboard holds into the channel's rack (Ctrl+V)
    kPaste,          // copy the device at a place, paste it into the channel's rack (Ctrl+V)
    kPasteAfter,     // copy the device at a place, paste it after the channel's device at a place
    kReplace,        // copy the device at a place, replace the channel's device at a place with it
    kExpand,         // expand or collapse the channel's device at a place
    kUndo,
    kRedo,
};

struct STEP
{
    KIND eKind;
    uint32_t nChannel = 0;   // the channel whose rack the step changes
    uint32_t nPlace = 0;     // a place among that rack's devices (modules not counted); kAddDevice: the list index
    uint32_t nFrom = 0;      // the channel of the device copied or cut
    uint32_t nFromPlace = 0;
};

std::string Describe(const STEP& arg_rStep)
{
    static const char* const s_apszNames[] = {"add",     "delete", "rack add",  "rack delete", "rack load",
                                              "move",    "cut",    "paste cut", "paste",       "paste after",
                                              "replace", "expand", "undo",      "redo"};
    std::ostringstream out;
    out << s_apszNames[arg_rStep.eKind] << " ch" << arg_rStep.nChannel << " @" << static_cast<int>(arg_rStep.nPlace)
        << " from ch" << arg_rStep.nFrom << " @" << arg_rStep.nFromPlace;
    return out.str();
}

STEP Add(uint32_t arg_nChannel, uint32_t arg_nIndex = kLast)
{
    return {kAddDevice, arg_nChannel, arg_nIndex};
}
STEP Delete(uint32_t arg_nChannel, uint32_t arg_nPlace)
{
    return {kDeleteDevice, arg_nChannel, arg_nPlace};
}
STEP RackAdd(uint32_t arg_nChannel)
{
    return {kAddRack, arg_nChannel};
}
STEP RackDelete(uint32_t arg_nChannel)
{
    return {kDeleteRack, arg_nChannel};
}
STEP RackLoad(uint32_t arg_nChannel)
{
    return {kLoadRack, arg_nChannel};
}
STEP Move(uint32_t arg_nFrom, uint32_t arg_nFromPlace, uint32_t arg_nChannel)
{
    return {kMove, arg_nChannel, 0, arg_nFrom, arg_nFromPlace};
}
STEP Cut(uint32_t arg_nFrom, uint32_t arg_nFromPlace)
{
    return {kCut, 0, 0, arg_nFrom, arg_nFromPlace};
}
STEP PasteCut(uint32_t arg_nChannel)
{
    return {kPasteCut, arg_nChannel};
}
STEP Paste(uint32_t arg_nFrom, uint32_t arg_nFromPlace, uint32_t arg_nChannel)
{
    return {kPaste, arg_nChannel, 0, arg_nFrom, arg_nFromPlace};
}
STEP PasteAfter(uint32_t arg_nFrom, uint32_t arg_nFromPlace, uint32_t arg_nChannel, uint32_t arg_nPlace)
{
    return {kPasteAfter, arg_nChannel, arg_nPlace, arg_nFrom, arg_nFromPlace};
}
STEP Replace(uint32_t arg_nFrom, uint32_t arg_nFromPlace, uint32_t arg_nChannel, uint32_t arg_nPlace)
{
    return {kReplace, arg_nChannel, arg_nPlace, arg_nFrom, arg_nFromPlace};
}
STEP Expand(uint32_t arg_nChannel, uint32_t arg_nPlace)
{
    return {kExpand, arg_nChannel, arg_nPlace};
}
STEP Undo()
{
    return {kUndo};
}
STEP Redo()
{
    return {kRedo};
}

// The racks and the history as the edits define them: racks hold device identities, a device built
// again keeps its identity, undo puts back what it undid where it was, and a move is no entry.
class OZModel
{
public:
    struct RACK
    {
        uint32_t nChannel = 0;
        bool bPresent = false;
        std::vector<int> vnDevices;   // between the modules, in order
        std::vector<int> vnKept;      // what it held when it was last taken out
    };
    struct ENTRY
    {
        KIND eKind;        // kAddDevice, kDeleteDevice, kAddRack, kDeleteRack or kExpand
        int nRack;         // the rack added to, deleted from, added or deleted
        uint32_t nIndex;   // a device add's list index; a delete's list index when it deleted
        int nDevice;       // the device added, deleted or expanded
        bool bDone;        // a device delete: its last redo deleted the device
    };

    std::vector<RACK> vRacks;      // by rack, in order of making
    std::vector<int> vnNumbers;    // by device identity: the device's number (its gain)
    std::vector<int> vbExpanded;   // by device identity: whether its panel is expanded
    std::vector<ENTRY> vEntries;
    int32_t nIndex = -1;
    std::vector<int> vnCut;   // the devices on the clipboard

    int RackOf(uint32_t arg_nChannel) const
    {
        for (size_t i = 0; i < vRacks.size(); ++i)
        {
            if (vRacks[i].bPresent && vRacks[i].nChannel == arg_nChannel)
                return static_cast<int>(i);
        }
        return -1;
    }
    bool Where(int arg_nDevice, int& arg_rnRack, size_t& arg_rnPlace) const
    {
        for (size_t i = 0; i < vRacks.size(); ++i)
        {
            const std::vector<int>& rv = vRacks[i].vnDevices;
            const auto it = std::find(rv.begin(), rv.end(), arg_nDevice);
            if (vRacks[i].bPresent && it != rv.end())
            {
                arg_rnRack = static_cast<int>(i);
                arg_rnPlace = static_cast<size_t>(it - rv.begin());
                return true;
            }
        }
        return false;
    }
    // Whether each device of the channel's rack is expanded; empty without a rack.
    std::vector<int> Expanded(uint32_t arg_nChannel) const
    {
        const int nRack = RackOf(arg_nChannel);
        std::vector<int> vb;
        for (int nDevice : nRack < 0 ? std::vector<int>() : vRacks[static_cast<size_t>(nRack)].vnDevices)
            vb.push_back(vbExpanded[static_cast<size_t>(nDevice)]);
        return vb;
    }
    // What the channel's rack holds, as device numbers; {kNoRack} without a rack.
    std::vector<int> Numbers(uint32_t arg_nChannel) const
    {
        const int nRack = RackOf(arg_nChannel);
        if (nRack < 0)
            return {kNoRack};
        std::vector<int> vn;
        for (int nDevice : vRacks[static_cast<size_t>(nRack)].vnDevices)
            vn.push_back(vnNumbers[static_cast<size_t>(nDevice)]);
        return vn;
    }
    size_t Devices() const
    {
        size_t n = 0;
        for (const RACK& rRack : vRacks)
            n += rRack.bPresent ? rRack.vnDevices.size() : 0;
        return n;
    }

    int NewDevice(int arg_nNumber, int arg_bExpanded = 0)
    {
        vnNumbers.push_back(arg_nNumber);
        vbExpanded.push_back(arg_bExpanded);
        return static_cast<int>(vnNumbers.size()) - 1;
    }
    int NewRack(uint32_t arg_nChannel, const std::vector<int>& arg_rvnDevices)
    {
        RACK rack;
        rack.nChannel = arg_nChannel;
        rack.bPresent = true;
        rack.vnDevices = arg_rvnDevices;
        vRacks.push_back(rack);
        const int nRack = static_cast<int>(vRacks.size()) - 1;
        Record({kAddRack, nRack, 0, -1, false}, false);
        return nRack;
    }
    // A list index as the rack takes it: kept between the modules, kLast before the output.
    void Insert(int arg_nRack, uint32_t arg_nIndex, int arg_nDevice)
    {
        std::vector<int>& rv = vRacks[static_cast<size_t>(arg_nRack)].vnDevices;
        const size_t nCount = rv.size();
        const size_t nPlace =
            arg_nIndex == kLast ? nCount : std::min<size_t>(std::max<uint32_t>(arg_nIndex, 1), nCount + 1) - 1;
        rv.insert(rv.begin() + static_cast<std::ptrdiff_t>(nPlace), arg_nDevice);
    }
    void Take(int arg_nDevice)
    {
        int nRack = -1;
        size_t nPlace = 0;
        if (Where(arg_nDevice, nRack, nPlace))
        {
            std::vector<int>& rv = vRacks[static_cast<size_t>(nRack)].vnDevices;
            rv.erase(rv.begin() + static_cast<std::ptrdiff_t>(nPlace));
        }
    }
    void Record(const ENTRY& arg_rEntry, bool arg_bPerform = true)
    {
        vEntries.resize(static_cast<size_t>(nIndex + 1));
        vEntries.push_back(arg_rEntry);
        ++nIndex;
        if (arg_bPerform)
            Perform(vEntries.back());
    }
    void Perform(ENTRY& arg_rEntry)
    {
        int nRack = -1;
        size_t nPlace = 0;
        RACK* pRack = arg_rEntry.nRack >= 0 ? &vRacks[static_cast<size_t>(arg_rEntry.nRack)] : nullptr;
        switch (arg_rEntry.eKind)
        {
        case kAddDevice:
            if (!Where(arg_rEntry.nDevice, nRack, nPlace) && pRack->bPresent)
                Insert(arg_rEntry.nRack, arg_rEntry.nIndex, arg_rEntry.nDevice);
            break;
        case kDeleteDevice:
            if (Where(arg_rEntry.nDevice, nRack, nPlace))
            {
                arg_rEntry.nRack = nRack;
                arg_rEntry.nIndex = static_cast<uint32_t>(nPlace + 1);
                Take(arg_rEntry.nDevice);
                arg_rEntry.bDone = true;
            }
            break;
        case kExpand:
            if (Where(arg_rEntry.nDevice, nRack, nPlace))
                vbExpanded[static_cast<size_t>(arg_rEntry.nDevice)] ^= 1;
            break;
        case kAddRack:
            if (!pRack->bPresent)
            {
                pRack->bPresent = true;
                pRack->vnDevices = pRack->vnKept;
            }
            break;
        default:   // kDeleteRack
            if (pRack->bPresent)
            {
                pRack->vnKept = pRack->vnDevices;
                pRack->vnDevices.clear();
                pRack->bPresent = false;
            }
            break;
        }
    }
    void Revert(ENTRY& arg_rEntry)
    {
        RACK& rRack = vRacks[static_cast<size_t>(arg_rEntry.nRack >= 0 ? arg_rEntry.nRack : 0)];
        switch (arg_rEntry.eKind)
        {
        case kExpand:
            Perform(arg_rEntry);   // the same toggle
            break;
        case kAddDevice: Take(arg_rEntry.nDevice); break;
        case kDeleteDevice:
            if (arg_rEntry.bDone && arg_rEntry.nRack >= 0 && rRack.bPresent)
            {
                Insert(arg_rEntry.nRack, arg_rEntry.nIndex, arg_rEntry.nDevice);
                arg_rEntry.bDone = false;
            }
            break;
        case kAddRack:
            if (rRack.bPresent)
            {
                rRack.vnKept = rRack.vnDevices;
                rRack.vnDevices.clear();
                rRack.bPresent = false;
            }
            break;
        default:   // kDeleteRack
            if (!rRack.bPresent)
            {
                rRack.bPresent = true;
                rRack.vnDevices = rRack.vnKept;
            }
            break;
        }
    }
    void Undo()
    {
        if (nIndex < 0)
            return;
        Revert(vEntries[static_cast<size_t>(nIndex)]);
        --nIndex;
    }
    void Redo()
    {
        if (nIndex + 1 >= static_cast<int32_t>(vEntries.size()))
            return;
        ++nIndex;
        Perform(vEntries[static_cast<size_t>(nIndex)]);
    }
};

// Runs steps on the rack list and on the model alike, and compares them after each step.
class OZSequence
{
public:
    explicit OZSequence(OZBatteryFixture& arg_rFixture) : _f(arg_rFixture) { Reset(); }
    ~OZSequence() { Reset(); }

    // Nothing in the racks or the history; the next device is number 1.
    void Reset()
    {
        Clipboard::Set(nullptr);
        Actions::Clear();
        _f.Battery().Clear();
        OZBatteryFixture::Pass();
        _model = OZModel();
        _nNext = 1;
        _nLivingBefore = OZTestDevice::s_nLiving;
    }

    // Whether the step can be taken now (its racks and places exist).
    bool CanTake(const STEP& arg_rStep) const
    {
        const auto places = [this](uint32_t arg_nChannel) -> int {
            const int nRack = _model.RackOf(arg_nChannel);
            return nRack < 0 ? -1 : static_cast<int>(_model.vRacks[static_cast<size_t>(nRack)].vnDevices.size());
        };
        const int nPlaces = places(arg_rStep.nChannel);
        const int nFromPlaces = places(arg_rStep.nFrom);
        switch (arg_rStep.eKind)
        {
        case kAddDevice: return nPlaces >= 0;
        case kDeleteDevice:
        case kExpand: return static_cast<int>(arg_rStep.nPlace) < nPlaces;
        case kAddRack: return nPlaces < 0;
        case kDeleteRack: return nPlaces >= 0;
        case kLoadRack: return true;
        case kCut: return static_cast<int>(arg_rStep.nFromPlace) < nFromPlaces;
        case kPasteCut: return nPlaces >= 0;
        case kMove:
        case kPaste: return nPlaces >= 0 && static_cast<int>(arg_rStep.nFromPlace) < nFromPlaces;
        case kPasteAfter:
        case kReplace:
            return static_cast<int>(arg_rStep.nPlace) < nPlaces && static_cast<int>(arg_rStep.nFromPlace) < nFromPlaces;
        default: return true;
        }
    }
    // At most this many new devices fit the numbering.
    bool HasNumbersLeft() const { return _nNext < 95; }

    void Take(const STEP& arg_rStep)
    {
        SCOPED_TRACE(Describe(arg_rStep));
        OZRack* pRack = _f.Channel(arg_rStep.nChannel).GetRack();
        const int nRack = _model.RackOf(arg_rStep.nChannel);
        switch (arg_rStep.eKind)
        {
        case kAddDevice:
        {
            const int nDevice = _model.NewDevice(_nNext++);
            const OZTestRackStates states({OZInput::kNone, OZOutput::kNone, {GainOf(_model.vnNumbers.back())}});
            pRack->DeviceAdd(states.Get()[1], arg_rStep.nPlace);
            _model.Record({kAddDevice, nRack, arg_rStep.nPlace, nDevice, false});
            break;
        }
        case kDeleteDevice:
        {
            pRack->DeviceDelete(pRack->GetDevices()[arg_rStep.nPlace + 1]);
            _model.Record({kDeleteDevice, -1, 0, _DeviceAt(nRack, arg_rStep.nPlace), false});
            break;
        }
        case kAddRack:
        {
            const std::vector<int> vnDevices = {_model.NewDevice(_nNext), _model.NewDevice(_nNext + 1)};
            _f.AddRack(arg_rStep.nChannel, {GainOf(_nNext), GainOf(_nNext + 1)});
            _nNext += 2;
            _model.NewRack(arg_rStep.nChannel, vnDevices);
            break;
        }
        case kDeleteRack:
            _f.Battery().RackDelete(pRack, 0);
            _model.Record({kDeleteRack, nRack, 0, -1, false});
            break;
        case kLoadRack:
        {
            const OZStrW sPath = _f.Harness().TempFolder().Path(L"load" + std::to_wstring(_nNext) + L".nxr");
            {
                const OZTestRackStates states({OZInput::kNone, OZOutput::kNone, {GainOf(_nNext), GainOf(_nNext + 1)}});
                ASSERT_TRUE(_f.Harness().NewRack(&states.Get(), L"{file}")->_WriteFile(sPath));
            }
            const std::vector<int> vnDevices = {_model.NewDevice(_nNext), _model.NewDevice(_nNext + 1)};
            _nNext += 2;
            {
                OZAnswers answers({"dlgYes"});   // deleting a rack that holds devices asks first
                EXPECT_EQ(_f.Channel(arg_rStep.nChannel).RackLoad(sPath, 0), 1);
            }
            DeleteFileW(sPath.c_str());
            if (nRack >= 0)
                _model.Record({kDeleteRack, nRack, 0, -1, false});
            _model.NewRack(arg_rStep.nChannel, vnDevices);
            break;
        }
        case kMove:
        {
            _SelectOnly(_f.Channel(arg_rStep.nFrom).GetRack()->GetDevices()[arg_rStep.nFromPlace + 1]);
            _f.Battery().CutSelected();
            pRack->Paste();
            const int nDevice = _DeviceAt(_model.RackOf(arg_rStep.nFrom), arg_rStep.nFromPlace);
            _model.Take(nDevice);
            _model.Insert(nRack, kLast, nDevice);
            _ClearClipboard();
            break;
        }
        case kCut:
            _SelectOnly(_f.Channel(arg_rStep.nFrom).GetRack()->GetDevices()[arg_rStep.nFromPlace + 1]);
            _f.Battery().CutSelected();
            _model.vnCut = {_DeviceAt(_model.RackOf(arg_rStep.nFrom), arg_rStep.nFromPlace)};
            break;
        case kPasteCut:
        {
            pRack->Paste();
            // The cut devices still in a rack move, in their order.
            std::vector<int> vnLive;
            for (int nDevice : _model.vnCut)
            {
                int nHolder = -1;
                size_t nPlace = 0;
                if (_model.Where(nDevice, nHolder, nPlace))
                    vnLive.push_back(nDevice);
            }
            for (int nDevice : vnLive)
            {
                _model.Take(nDevice);
                _model.Insert(nRack, kLast, nDevice);
            }
            break;
        }
        case kPaste:
        case kPasteAfter:
        case kReplace:
        {
            _SelectOnly(_f.Channel(arg_rStep.nFrom).GetRack()->GetDevices()[arg_rStep.nFromPlace + 1]);
            _f.Battery().CopySelected();
            const size_t nSource = static_cast<size_t>(_DeviceAt(_model.RackOf(arg_rStep.nFrom), arg_rStep.nFromPlace));
            const int nDevice = _model.NewDevice(_model.vnNumbers[nSource], _model.vbExpanded[nSource]);
            if (arg_rStep.eKind == kPaste)
            {
                pRack->Paste();
                _model.Record({kAddDevice, nRack, kLast, nDevice, false});
                _ClearClipboard();
                break;
            }
            IDevice* piTarget = pRack->GetDevices()[arg_rStep.nPlace + 1];
            const int nTarget = _DeviceAt(nRack, arg_rStep.nPlace);
            if (arg_rStep.eKind == kPasteAfter)
                _f.Battery().PasteAfter(piTarget);
            else
                _f.Battery().ReplaceWithPaste(piTarget);
            _model.Record({kAddDevice, nRack, arg_rStep.nPlace + 2, nDevice, false});
            if (arg_rStep.eKind == kReplace)
                _model.Record({kDeleteDevice, -1, 0, nTarget, false});
            _ClearClipboard();
            break;
        }
        case kExpand:
            dynamic_cast<OZTestDevice*>(pRack->GetDevices()[arg_rStep.nPlace + 1])->Expand();
            _model.Record({kExpand, -1, 0, _DeviceAt(nRack, arg_rStep.nPlace), false});
            break;
        case kUndo:
            Actions::Undo();
            _model.Undo();
            break;
        case kRedo:
            Actions::Redo();
            _model.Redo();
            break;
        }
        _SelectOnly(nullptr);
        OZBatteryFixture::Pass();
        Check();
    }

    // The racks, the history and the devices alive are the model's.
    void Check()
    {
        size_t nRacks = 0;
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            EXPECT_EQ(Numbers(c), _model.Numbers(c)) << "channel " << c;
            EXPECT_EQ(Expanded(c), _model.Expanded(c)) << "channel " << c;
            nRacks += _model.RackOf(c) >= 0 ? 1 : 0;
        }
        EXPECT_EQ(_f.Battery().GetRacks().size(), nRacks);
        ASSERT_EQ(Actions::_sHistory.vpiEntries.size(), _model.vEntries.size());
        ASSERT_EQ(Actions::_sHistory.nIndex, _model.nIndex);
        // Each device action names the object the racks hold for its device, or none.
        for (size_t i = 0; i < _model.vEntries.size(); ++i)
        {
            const OZModel::ENTRY& rEntry = _model.vEntries[i];
            IDevice* piNamed = nullptr;
            if (auto* pAdd = dynamic_cast<OZActDeviceAddState*>(Actions::_sHistory.vpiEntries[i]))
                piNamed = pAdd->GetDevice();
            else if (auto* pDelete = dynamic_cast<OZActDeviceDelete*>(Actions::_sHistory.vpiEntries[i]))
                piNamed = pDelete->GetDevice();
            else
                continue;
            int nRack = -1;
            size_t nPlace = 0;
            IDevice* piHeld = nullptr;
            const OZRack* pRack = _model.Where(rEntry.nDevice, nRack, nPlace)
                                      ? _f.Channel(_model.vRacks[static_cast<size_t>(nRack)].nChannel).GetRack()
                                      : nullptr;
            if (pRack && nPlace + 1 < pRack->GetDevices().Size())
                piHeld = pRack->GetDevices()[nPlace + 1];
            EXPECT_EQ(piNamed, piHeld) << "entry " << i;
        }
        EXPECT_EQ(OZTestDevice::s_nLiving - _nLivingBefore, static_cast<int32_t>(_model.Devices()))
            << "devices alive beside the racks'";
    }

    // What the channel's rack holds, as device numbers; {kNoRack} without a rack.
    std::vector<int> Numbers(uint32_t arg_nChannel)
    {
        const OZRack* pRack = _f.Channel(arg_nChannel).GetRack();
        if (!pRack)
            return {kNoRack};
        std::vector<int> vn;
        for (float fGain : OZBatteryFixture::Gains(pRack))
            vn.push_back(NumberOf(fGain));
        return vn;
    }

    // Whether each test device of the channel's rack is expanded.
    std::vector<int> Expanded(uint32_t arg_nChannel)
    {
        std::vector<int> vb;
        const OZRack* pRack = _f.Channel(arg_nChannel).GetRack();
        for (IDevice* piDevice : pRack ? pRack->GetDevices().Devices() : OZVector<IDevice*>())
        {
            if (auto* pTest = dynamic_cast<OZTestDevice*>(piDevice))
                vb.push_back(static_cast<int>(pTest->GetDeviceState().GetExpanded()));
        }
        return vb;
    }

private:
    int _DeviceAt(int arg_nRack, uint32_t arg_nPlace) const
    {
        return _model.vRacks[static_cast<size_t>(arg_nRack)].vnDevices[arg_nPlace];
    }
    // A copy's states leave the clipboard after their paste: later steps paste only cut devices.
    void _ClearClipboard()
    {
        Clipboard::Set(nullptr);
        _model.vnCut.clear();
    }
    void _SelectOnly(IDevice* arg_piDevice)
    {
        for (OZRack* pRack : _f.Battery().GetRacks())
            for (IDevice* piDevice : pRack->GetDevices().Devices())
                piDevice->SetSelected(piDevice == arg_piDevice ? 1 : 0);
    }

    OZBatteryFixture& _f;
    OZModel _model;
    int _nNext = 1;
    int32_t _nLivingBefore = 0;
};

struct SEQUENCE
{
    const char* pszName;
    std::vector<STEP> vSteps;
    // What each channel's rack holds at the end (device numbers; {kNoRack}: no rack).
    std::vector<std::vector<int>> vvnEnd;
};

TEST(DeviceHistory, SequencesThatRebuildDevicesKeepTheirActionsOnTheRacksDevices)
{
    const SEQUENCE aSequences[] = {
        // Rack 1 and 2 on channel 0, device 3 added; the rack's delete undone rebuilds device 3,
        // whose add then goes and comes back once.
        {"add, rack delete, undo both, redo",
         {RackAdd(0), Add(0), RackDelete(0), Undo(), Undo(), Redo(), Redo(), Undo(), Undo()},
         {{1, 2}, {kNoRack}, {kNoRack}}},
        {"add, rack delete, undo all, redo all",
         {RackAdd(0), Add(0), RackDelete(0), Undo(), Undo(), Undo(), Redo(), Redo(), Redo(), Undo()},
         {{1, 2, 3}, {kNoRack}, {kNoRack}}},
        {"delete, rack delete, undo both, redo both",
         {RackAdd(0), Delete(0, 0), RackDelete(0), Undo(), Undo(), Redo(), Redo(), Undo()},
         {{2}, {kNoRack}, {kNoRack}}},
        {"a rack add undone and redone keeps its devices' actions",
         {RackAdd(1), Delete(1, 1), Undo(), Undo(), Redo(), Redo(), Undo(), Add(1, 1), Undo(), Undo(), Redo(), Redo()},
         {{kNoRack}, {3, 1, 2}, {kNoRack}}},
        {"a rack file's load over a rack with an added device",
         {RackAdd(0), Add(0), RackLoad(0), Undo(), Undo(), Undo(), Redo(), Redo(), Undo(), Undo(), Redo()},
         {{1, 2, 3}, {kNoRack}, {kNoRack}}},
        {"a moved device's add undone from the rack it moved to",
         {RackAdd(0), RackAdd(1), Add(0), Move(0, 2, 1), Undo(), Redo(), RackDelete(1), Undo(), Undo()},
         {{1, 2}, {3, 4}, {kNoRack}}},
        {"paste and replace, the rack deleted, all undone and redone",
         {RackAdd(0), RackAdd(2), Paste(0, 0, 2), PasteAfter(2, 2, 0, 0), Replace(0, 1, 2, 0), RackDelete(2),
          RackDelete(0), Undo(), Undo(), Undo(), Undo(), Undo(), Redo(), Redo(), Redo(), Redo()},
         {{1, 1, 2}, {kNoRack}, {kNoRack}}},
        {"a cut device deleted and brought back by undos before its paste",
         {RackAdd(0), RackAdd(1), Cut(0, 0), Delete(0, 0), Undo(), RackDelete(0), Undo(), PasteCut(1), Undo(), Undo(),
          Redo(), Redo()},
         {{2}, {3, 4, 1}, {kNoRack}}},
        {"a cut device deleted is not pasted and not kept",
         {RackAdd(0), RackAdd(1), Cut(0, 1), RackDelete(0), PasteCut(1), Undo(), Delete(0, 1), PasteCut(1)},
         {{1}, {3, 4}, {kNoRack}}},
        {"an expand undone and redone after its device's rack was deleted and brought back",
         {RackAdd(0), Expand(0, 1), RackDelete(0), Undo(), Undo(), Redo(), Delete(0, 1), Undo(), Undo()},
         {{1, 2}, {kNoRack}, {kNoRack}}},
        {"a device moved after its delete's undo, its rack's add undone and redone",
         {RackAdd(0), RackAdd(1), Delete(0, 1), Undo(), Move(0, 1, 1), Redo(), Undo(), Undo(), Redo(), Redo(), Undo()},
         {{1}, {3, 4, 2}, {kNoRack}}},
    };
    OZBatteryFixture f(kChannels);
    for (const SEQUENCE& rSequence : aSequences)
    {
        SCOPED_TRACE(rSequence.pszName);
        OZSequence sequence(f);
        for (const STEP& rStep : rSequence.vSteps)
        {
            ASSERT_TRUE(sequence.CanTake(rStep)) << Describe(rStep);
            sequence.Take(rStep);
            if (testing::Test::HasFatalFailure())
                return;
        }
        for (uint32_t c = 0; c < kChannels; ++c)
            EXPECT_EQ(sequence.Numbers(c), rSequence.vvnEnd[c]) << "channel " << c;
    }
}

TEST(DeviceHistory, RandomSequencesGiveWhatTheModelGives)
{
    const uint32_t kSequences = 300;
    const uint32_t kSteps = 24;
    // Rare steps and common ones: undo and redo run between most edits.
    const std::vector<std::pair<KIND, int>> vWeights = {
        {kAddDevice, 16}, {kDeleteDevice, 10}, {kAddRack, 6},  {kDeleteRack, 6}, {kLoadRack, 1},
        {kMove, 4},       {kCut, 3},           {kPasteCut, 3}, {kPaste, 4},      {kPasteAfter, 3},
        {kReplace, 3},    {kExpand, 4},        {kUndo, 26},    {kRedo, 16},
    };
    std::vector<int> vnCumulative;
    int nTotal = 0;
    for (const auto& rWeight : vWeights)
        vnCumulative.push_back(nTotal += rWeight.second);

    OZBatteryFixture f(kChannels);
    for (uint32_t nSeed = 1; nSeed <= kSequences; ++nSeed)
    {
        SCOPED_TRACE("seed " + std::to_string(nSeed));
        std::mt19937 random(nSeed);
        OZSequence sequence(f);
        std::string sTaken;
        for (uint32_t nStep = 0; nStep < kSteps; ++nStep)
        {
            STEP step{kUndo};
            do
            {
                const int nPick = std::uniform_int_distribution<int>(0, nTotal - 1)(random);
                step.eKind =
                    vWeights[static_cast<size_t>(std::upper_bound(vnCumulative.begin(), vnCumulative.end(), nPick) -
                                                 vnCumulative.begin())]
                        .first;
                step.nChannel = std::uniform_int_distribution<uint32_t>(0, kChannels - 1)(random);
                step.nFrom = std::uniform_int_distribution<uint32_t>(0, kChannels - 1)(random);
                step.nPlace = std::uniform_int_distribution<uint32_t>(0, 3)(random);
                step.nFromPlace = std::uniform_int_distribution<uint32_t>(0, 3)(random);
                if (step.eKind == kAddDevice && step.nPlace == 3)
                    step.nPlace = kLast;
                else if (step.eKind == kAddDevice)
                    step.nPlace += 1;   // a list index: 1 is the first place after the input module
            } while (!sequence.CanTake(step) ||
                     (!sequence.HasNumbersLeft() && step.eKind != kUndo && step.eKind != kRedo &&
                      step.eKind != kDeleteDevice && step.eKind != kDeleteRack && step.eKind != kMove &&
                      step.eKind != kCut && step.eKind != kPasteCut));
            sTaken += Describe(step) + "; ";
            SCOPED_TRACE(sTaken);
            sequence.Take(step);
            if (testing::Test::HasFailure())
                return;
        }
    }
}

}   // namespace
