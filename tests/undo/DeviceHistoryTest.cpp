// The undo history over racks and their devices: whatever rebuilds a device (a rack's delete or add
// undone and redone, a rack file's load) leaves the device actions recorded before on the devices the
// racks hold. Every sequence of device adds, deletes, moves, pastes and replaces, rack adds, deletes
// and loads, undos and redos, saves and reopens gives the racks, at every step, what a model of the
// same edits gives, each recorded device action names the device the model says, and no device that
// left the racks lives on for the history's sake. A device that can no longer be built (a plug-in
// whose file went away) stays away, and no other device takes its place in the actions. A tape deck's
// embedded take keeps its frames through every rebuild, save and reopen, and its project's folder
// holds one copy of each take beside the copies its readers have open. Takes of the same names with
// other frames come in between a copy (of a deck, a whole rack, every channel's devices) and its
// paste: rack files and device files read, another project or a new one opened; every deck plays
// the frames the model says after every step, and every save holds each deck's take by its bytes.
// Decks get takes in every way a deck gets one besides: a file from the disk by their Open button
// (by a drive's path or a share's) in every format the program reads by itself and one Media
// Foundation reads, left as it is, recorded or
// overdubbed into, what they hold recorded into, a new recording; a copy of such a deck (pasted,
// dragged with Shift, its add undone and redone, its rack brought back, saved as and reopened) plays
// what the deck held, and every deck reads its take from a file of its own or one it shares with the
// deck it came from.
#include "app/OZApplicationAsset.h"
#include "audio/files/OZAudioFile.h"
#include "core/system/OZClipboard.h"
#include "core/system/OZSettingsStore.h"
#include "core/text/OZString.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "gui/controls/OZModalPhase.h"
#include "rack/actions/OZActDeviceAddState.h"
#include "rack/actions/OZActDeviceDelete.h"
#include "rack/actions/OZActRackDel.h"
#include "rack/clipboard/OZDeviceClipboard.h"
#include "rack/device/OZSaveAsset.h"

#include "support/BatteryTestSupport.h"
#include "support/OZTestContainer.h"
#include "support/OZTestFolder.h"
#include "support/OZTestHeldBytes.h"
#include "support/OZTestLog.h"
#include "support/OZTestShare.h"
#include "support/OZTestTakeFormats.h"
#include "support/OZTestWav.h"
#include "tapedeck/TapeDeckTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace BatteryTest;

constexpr uint32_t kChannels = 3;
constexpr uint32_t kLast = OZRack::kLast;
// No rack on the channel (in a channel's list of device numbers).
constexpr int kNoRack = -1;

// Device n of a sequence has the gain n / 100 (a deck the volume n / 100; a copy has its original's),
// so a rack reads back as the numbers of its devices.
float GainOf(int arg_nDevice)
{
    return static_cast<float>(arg_nDevice) / 100.0f;
}
int NumberOf(float arg_fGain)
{
    return static_cast<int>(std::lround(arg_fGain * 100.0f));
}

// ---- the takes a project's decks play

struct TAKE
{
    OZStrW sName;
    uint32_t nFrames;
    std::string sBytes;   // the WAV file embedded
};

// The takes of the project with decks (0 to 3): a name of the form saves gave, a plain name and one
// that differs from it only in case, and a name an earlier version grew by a braced GUID at each undo
// of its rack's delete (242 characters). Takes 4 to 7 carry the same names with other frames: the
// takes of another project, a rack file or a device file. A take is told by its frames and bytes.
// The takes decks get during a sequence (from the disk, recorded) follow them, each of frames of its
// own.
constexpr int kOtherTakes = 4;
constexpr size_t kFixedTakes = 8;
std::vector<TAKE>& Takes()
{
    static std::vector<TAKE> s_vTakes = [] {
        OZStrW sGrown;
        for (int i = 1; i <= 6; ++i)
            sGrown += L"{0C0C0C0C-0000-4000-8000-00000000000" + std::to_wstring(i) + L"}.";
        sGrown += L"Take.wav";
        const std::pair<OZStrW, uint32_t> aTakes[] = {{L"{0C0C0C0C-0000-4000-8000-00000000000A}.Take 1.wav", 480},
                                                      {L"Take 2.wav", 960},
                                                      {L"take 2.WAV", 720},
                                                      {sGrown, 240},
                                                      {L"{0C0C0C0C-0000-4000-8000-00000000000A}.Take 1.wav", 600},
                                                      {L"Take 2.wav", 840},
                                                      {L"take 2.WAV", 360},
                                                      {sGrown, 120}};
        std::vector<TAKE> vTakes;
        for (const auto& [sName, nFrames] : aTakes)
        {
            std::vector<float> vfSamples(static_cast<size_t>(nFrames) * 2);
            for (size_t i = 0; i < vfSamples.size(); ++i)
                vfSamples[i] = static_cast<float>(vTakes.size() + 1) / 10.0f + static_cast<float>(i % 97) / 1000.0f;
            vTakes.push_back({sName, nFrames, OZTestWav::Float(vfSamples, 2, 48000)});
        }
        return vTakes;
    }();
    return s_vTakes;
}
// The take whose bytes these are (-1: none).
int TakeHolding(const std::string& arg_sBytes)
{
    for (size_t i = 0; i < Takes().size(); ++i)
    {
        if (Takes()[i].sBytes == arg_sBytes)
            return static_cast<int>(i);
    }
    return -1;
}

// A file's bytes, read while readers have it open (a reader's own copy is another name of it).
std::string ReadShared(const OZStrW& arg_sPath)
{
    OZFile file(arg_sPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    std::string s(static_cast<size_t>(file.GetSize()), '\0');
    if (!s.empty() && file.Read(&s[0], static_cast<uint32_t>(s.size())) != s.size())
        s.clear();
    return s;
}

std::string Narrow(const OZStrW& arg_s)
{
    return OZString::WideToMultiByte(arg_s, OZString::kEncodingUtf8);
}

// The embedded files of an asset container, in order: name and bytes (none for plain XML).
using OZTestContainer::EmbeddedFiles;

// An asset container as the program writes it: the root element's children (XML text) and files.
void WriteContainer(const OZStrW& arg_sPath, const OZStrW& arg_sScratch, const char* arg_pszRoot,
                    const std::string& arg_sChildren, const std::vector<std::pair<OZStrW, std::string>>& arg_rvFiles)
{
    OZApplication::ASSET asset = OZApplication::ASSET::New(arg_pszRoot, arg_sPath);
    for (const auto& [sName, sBytes] : arg_rvFiles)
    {
        OZTestFolder::WriteBytes(arg_sScratch, sBytes);
        OZFile source(arg_sScratch, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        ASSERT_TRUE(asset.AddFile(sName, source));
    }
    OZXmlDocument doc = OZXmlDocument::New();
    ASSERT_TRUE(doc.Parse("<root>" + arg_sChildren + "</root>"));
    for (OZXmlElement child = doc.GetRoot().FirstChild(); child.IsValid(); child = child.NextSibling())
        asset.Root().AppendChild(child);
    ASSERT_TRUE(asset.Commit());
    DeleteFileW(arg_sScratch.c_str());
}

// A deck of that number (its volume) playing the embedded file of that name.
std::string DeckXml(int arg_nNumber, const OZStrW& arg_sName)
{
    return "<device type=\"tapedeck\" vol=\"" + std::to_string(GainOf(arg_nNumber)) + "\" embed=\"true\" path=\"" +
           Narrow(arg_sName) + "\"/>";
}
// A rack's devices between its modules.
std::string RackDevicesXml(const std::string& arg_sDevices)
{
    return "<device type=\"input\"/>" + arg_sDevices + "<device type=\"output\"/>";
}
std::string ChannelXml(const std::string& arg_sDevices)
{
    return "<channel><rack app=\"" + Narrow(OZApplication::_sAppId) + "\">" + RackDevicesXml(arg_sDevices) +
           "</rack></channel>";
}

// A project of decks only: by channel, its decks' numbers and takes, each take embedded once.
using DECKS = std::vector<std::pair<uint32_t, std::vector<std::pair<int, int>>>>;
void WriteDecksProject(const OZStrW& arg_sPath, const OZStrW& arg_sScratch, const DECKS& arg_rDecks)
{
    std::vector<std::pair<OZStrW, std::string>> vFiles;
    std::string sChannels;
    uint32_t nChannel = 0;
    for (const auto& [nOf, rvDecks] : arg_rDecks)
    {
        for (; nChannel < nOf; ++nChannel)
            sChannels += "<channel/>";
        std::string sDecks;
        for (const auto& [nNumber, nTake] : rvDecks)
        {
            const TAKE& rTake = Takes()[static_cast<size_t>(nTake)];
            sDecks += DeckXml(nNumber, rTake.sName);
            if (std::find_if(vFiles.begin(), vFiles.end(),
                             [&](const auto& rFile) { return rFile.first == rTake.sName; }) == vFiles.end())
                vFiles.emplace_back(rTake.sName, rTake.sBytes);
        }
        sChannels += ChannelXml(sDecks);
        ++nChannel;
    }
    WriteContainer(arg_sPath, arg_sScratch, "project", sChannels, vFiles);
}

// The project with decks that sequences open: channel 0's rack holds deck 1 (take 0), test device 2
// and deck 3 (take 1); channel 2's rack decks 4 (take 2) and 5 (take 3). Every take is embedded.
void WriteProject(const OZStrW& arg_sPath, const OZStrW& arg_sScratch)
{
    std::vector<std::pair<OZStrW, std::string>> vFiles;
    for (size_t i = 0; i < kOtherTakes; ++i)
        vFiles.emplace_back(Takes()[i].sName, Takes()[i].sBytes);
    WriteContainer(arg_sPath, arg_sScratch, "project",
                   ChannelXml(DeckXml(1, Takes()[0].sName) + "<device type=\"testdevice\" power=\"true\" gain=\"" +
                              std::to_string(GainOf(2)) + "\"/>" + DeckXml(3, Takes()[1].sName)) +
                       "<channel/>" + ChannelXml(DeckXml(4, Takes()[2].sName) + DeckXml(5, Takes()[3].sName)),
                   vFiles);
}

// Until every deck in the racks has ended its load and its end was taken over (at most 20 s).
void WaitDecks(OZBatteryFixture& arg_rFixture)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;)
    {
        bool bBusy = false;
        for (OZRack* pRack : arg_rFixture.Battery().GetRacks())
        {
            for (IDevice* piDevice : pRack->GetDevices().Devices())
            {
                if (auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice))
                    bBusy = bBusy || pDeck->GetHandshake() != OZTapeDeck::kDecodeIdle || pDeck->IsLoadPending();
            }
        }
        OZBatteryFixture::Pass();
        if (!bBusy)
            return;
        ASSERT_LT(std::chrono::steady_clock::now(), tEnd) << "a deck's load did not end";
        Sleep(1);
    }
}

// A project's file opened as the program opens it: its takes extracted into a folder of the
// project's own, each channel's rack built from its element, the history empty.
void OpenProjectFile(OZBatteryFixture& arg_rFixture, const OZStrW& arg_sPath)
{
    OZApplication::ASSET asset = OZApplication::ASSET::Read(arg_sPath);
    ASSERT_TRUE(asset.IsValid());
    ASSERT_TRUE(asset.ExtractFiles());
    uint32_t nChannel = 0;
    for (OZXmlElement channel = asset.Root().FirstChild("channel"); channel.IsValid() && nChannel < kChannels;
         channel = channel.NextSibling("channel"))
        arg_rFixture.Channel(nChannel++).LoadXml(channel);
    OZBatteryFixture::Pass();
    WaitDecks(arg_rFixture);
    Actions::Clear();
    OZBatteryFixture::Pass();
}

// The project saved as the program saves it: each channel's element and rack in one container.
void SaveProjectFile(OZBatteryFixture& arg_rFixture, const OZStrW& arg_sPath)
{
    OZApplication::ASSET asset = OZApplication::ASSET::New("project", arg_sPath);
    {
        OZSaveAsset scope(asset);
        for (uint32_t c = 0; c < kChannels; ++c)
            arg_rFixture.Channel(c).SavePreset(asset.Root());
    }
    ASSERT_TRUE(asset.Commit());
}

// The project closed: no rack, no history, and its folder gone with everything extracted. With
// arg_bKeepClipboard a copy on the clipboard stays, as it does when the program opens another
// project; the frames it holds keep the folder until it goes.
void CloseProject(OZBatteryFixture& arg_rFixture, bool arg_bKeepClipboard = false)
{
    if (!arg_bKeepClipboard)
        Clipboard::Set(nullptr);
    Actions::Clear();
    arg_rFixture.Battery().Clear();
    OZBatteryFixture::Pass();
    const OZStrW sFolder = OZApplication::ASSET::CurrentFolder();
    if (sFolder.empty())
        return;
    auto& rFiles = OZApplication::ASSET::_sFiles;
    for (auto it = rFiles.begin(); it != rFiles.end();)
        it = it->second.compare(0, sFolder.size(), sFolder) == 0 ? rFiles.erase(it) : std::next(it);
    OZApplication::ASSET::SetFolder(OZStrW());
    const bool bRemoved = OZApplication::ASSET::RemoveFolder(sFolder);
    EXPECT_TRUE(bRemoved || arg_bKeepClipboard) << "a file of the project is still open";
}

// The frames of the takes the decks of the channel's rack play (0: none).
std::vector<uint64_t> DeckFrames(OZBatteryFixture& arg_rFixture, uint32_t arg_nChannel)
{
    std::vector<uint64_t> vn;
    const OZRack* pRack = arg_rFixture.Channel(arg_nChannel).GetRack();
    for (IDevice* piDevice : pRack ? pRack->GetDevices().Devices() : OZVector<IDevice*>())
    {
        if (auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice))
            vn.push_back(pDeck->GetDeckState().HasFile() ? pDeck->GetDeckState().File().TimeGet(3).nSamples : 0);
    }
    return vn;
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
    kBreak,          // the test device at a place of the channel's rack can no longer be built, nor its copies
    kSave,           // the project saved to its file
    kSaveAs,         // the project saved to a new file, which is its file from then on
    kReopen,         // the project closed and its file opened again
    kCopy,           // copy the device at a place; the copy stays on the clipboard for a later paste
                     // (kPasteCut) until a project closes
    kCopyRack,       // copy every device of a rack (all selected in the rack list); kPasteCut pastes them
    kCutRack,        // cut every device of a rack
    kCopyChannels,   // copy every device of every channel's rack
    kCutChannels,    // cut every device of every channel's rack
    kLoadTakes,      // a rack file of two decks whose takes have the project's names, other frames
    kDropDevice,     // a device file of a deck with such a take dropped on the rack's first place
    kOpenOther,      // another project opened, whose decks' takes have the same names, other frames
    kNewProject,     // a new project: no rack, no folder; the clipboard stays
    kTakeChange,     // a deck of the channel's rack gets a take another way (OZSequence::TAKEWAY)
    kDragCopy,       // a copy of the device at a place dragged (Shift held) onto the channel's rack's first place
};

struct STEP
{
    KIND eKind;
    uint32_t nChannel = 0;   // the channel whose rack the step changes
    uint32_t nPlace = 0;     // a place among that rack's devices (modules not counted); kAddDevice: the list index
    uint32_t nFrom = 0;      // the channel of the device copied or cut
    uint32_t nFromPlace = 0;
    uint32_t nFormat = 0;   // kTakeChange: the format of a take from the disk, 0 the next in turn, k
                            // OZTest::TakeFormats()[k - 1]
};

std::string Describe(const STEP& arg_rStep)
{
    static const char* const s_apszNames[] = {
        "add",         "delete",     "rack add",    "rack delete",   "rack load",    "move",
        "cut",         "paste cut",  "paste",       "paste after",   "replace",      "expand",
        "undo",        "redo",       "break",       "save",          "save as",      "reopen",
        "copy",        "rack copy",  "rack cut",    "channels copy", "channels cut", "takes load",
        "device drop", "other open", "new project", "take given",    "drag copy"};
    std::ostringstream out;
    out << s_apszNames[arg_rStep.eKind] << " ch" << arg_rStep.nChannel << " @" << static_cast<int>(arg_rStep.nPlace)
        << " from ch" << arg_rStep.nFrom << " @" << arg_rStep.nFromPlace;
    if (arg_rStep.nFormat)
        out << " as " << OZTest::TakeFormatName(OZTest::TakeFormats()[arg_rStep.nFormat - 1]);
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
// A device file of a deck dropped on the rack's first place; its take: 4 + arg_nTake % 4.
STEP Drop(uint32_t arg_nChannel, uint32_t arg_nTake)
{
    return {kDropDevice, arg_nChannel, 0, 0, arg_nTake};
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
STEP Break(uint32_t arg_nChannel, uint32_t arg_nPlace)
{
    return {kBreak, arg_nChannel, arg_nPlace};
}
STEP Save()
{
    return {kSave};
}
STEP SaveAs()
{
    return {kSaveAs};
}
STEP Reopen()
{
    return {kReopen};
}
// The channel's deck (among its decks, in order) gets a take the way given (OZSequence::TAKEWAY); a take
// from the disk in the format given (none: the next in turn).
STEP TakeChange(uint32_t arg_nChannel, uint32_t arg_nDeck, uint32_t arg_nWay)
{
    return {kTakeChange, arg_nChannel, arg_nDeck, arg_nWay / 4, arg_nWay % 4};
}
STEP TakeChange(uint32_t arg_nChannel, uint32_t arg_nDeck, uint32_t arg_nWay, OZTest::eTakeFormat arg_eFormat)
{
    STEP step = TakeChange(arg_nChannel, arg_nDeck, arg_nWay);
    step.nFormat = static_cast<uint32_t>(arg_eFormat) + 1;
    return step;
}
// A copy of the device at a place of a channel's rack dragged onto the first place of the channel's.
STEP DragCopy(uint32_t arg_nFrom, uint32_t arg_nFromPlace, uint32_t arg_nChannel)
{
    return {kDragCopy, arg_nChannel, 0, arg_nFrom, arg_nFromPlace};
}

// The racks and the history as the edits define them: racks hold device identities, a device built
// again keeps its identity, undo puts back what it undid where it was, and a move is no entry. A
// device whose number is broken is never built again: what would rebuild it leaves it out.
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
        KIND eKind;             // kAddDevice, kDeleteDevice, kAddRack, kDeleteRack or kExpand
        int nRack;              // the rack added to, deleted from, added or deleted
        uint32_t nIndex;        // a device add's list index; a delete's list index when it deleted
        int nDevice;            // the device added, deleted or expanded
        bool bDone;             // a device delete: its last redo deleted the device; a device add: its last undo
                                // found the device it made in no rack and took nothing out
        bool bMade = false;     // a device add: a performance made the device, no undo took it out since
        bool bJoined = false;   // one undo step with the entry before it (one user action)
    };
    // A device as a saved file holds it.
    struct SAVED
    {
        int nNumber;
        int bExpanded;
        int nTake;
    };

    std::vector<RACK> vRacks;      // by rack, in order of making
    std::vector<int> vnNumbers;    // by device identity: the device's number (its gain)
    std::vector<int> vbExpanded;   // by device identity: whether its panel is expanded
    std::vector<int> vnTakes;      // by device identity: a deck's take, -1 for a test device
    std::vector<ENTRY> vEntries;
    int32_t nIndex = -1;
    // A user action under way whose entries are one undo step, and its first entry.
    bool bStep = false;
    int32_t nStepFirst = 0;
    std::vector<int> vnCut;   // the devices on the clipboard
    // A copy on the clipboard: what its device was when copied (a copy outlives its project).
    struct COPIED
    {
        int nNumber;
        int bExpanded;
        int nTake;
    };
    std::vector<COPIED> vCopied;
    std::set<int> setBroken;   // the numbers of test devices that can no longer be built
    // The takes the open project's folder holds, by entry name; bMixed once a take came in under a
    // name another take already had (which copy the name's file is then follows the history's reads).
    std::map<OZStrW, int> mapExtracted;
    bool bMixed = false;
    // The takes the project's file embeds, by entry name (as its save named them).
    std::map<OZStrW, int> mapSavedNames;
    // What the project's file holds: by channel, its rack's devices (absent: no rack).
    std::map<uint32_t, std::vector<SAVED>> mapSaved;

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
    // Whether the device can be built (again).
    bool Builds(int arg_nDevice) const
    {
        const size_t n = static_cast<size_t>(arg_nDevice);
        return vnTakes[n] >= 0 || setBroken.count(vnNumbers[n]) == 0;
    }
    std::vector<int> Buildable(const std::vector<int>& arg_rvnDevices) const
    {
        std::vector<int> vn;
        for (int nDevice : arg_rvnDevices)
        {
            if (Builds(nDevice))
                vn.push_back(nDevice);
        }
        return vn;
    }
    // Whether each device of the channel's rack is expanded; empty without a rack.
    std::vector<int> Expanded(uint32_t arg_nChannel) const
    {
        const int nRack = RackOf(arg_nChannel);
        std::vector<int> vb;
        for (int nDevice : nRack < 0 ? std::vector<int>() : vRacks[static_cast<size_t>(nRack)].vnDevices)
        {
            if (vnTakes[static_cast<size_t>(nDevice)] < 0)
                vb.push_back(vbExpanded[static_cast<size_t>(nDevice)]);
        }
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
    // The takes of the decks in the channel's rack, in order.
    std::vector<int> DeckTakes(uint32_t arg_nChannel) const
    {
        const int nRack = RackOf(arg_nChannel);
        std::vector<int> vn;
        for (int nDevice : nRack < 0 ? std::vector<int>() : vRacks[static_cast<size_t>(nRack)].vnDevices)
        {
            if (vnTakes[static_cast<size_t>(nDevice)] >= 0)
                vn.push_back(vnTakes[static_cast<size_t>(nDevice)]);
        }
        return vn;
    }
    // The decks in the racks.
    size_t DeckCount() const
    {
        size_t n = 0;
        for (uint32_t c = 0; c < kChannels; ++c)
            n += DeckTakes(c).size();
        return n;
    }
    // The test devices in the racks.
    size_t Devices() const
    {
        size_t n = 0;
        for (const RACK& rRack : vRacks)
        {
            for (int nDevice : rRack.bPresent ? rRack.vnDevices : std::vector<int>())
                n += vnTakes[static_cast<size_t>(nDevice)] < 0 ? 1 : 0;
        }
        return n;
    }

    int NewDevice(int arg_nNumber, int arg_bExpanded = 0, int arg_nTake = -1)
    {
        vnNumbers.push_back(arg_nNumber);
        vbExpanded.push_back(arg_bExpanded);
        vnTakes.push_back(arg_nTake);
        return static_cast<int>(vnNumbers.size()) - 1;
    }
    int NewRack(uint32_t arg_nChannel, const std::vector<int>& arg_rvnDevices, bool arg_bRecord = true)
    {
        RACK rack;
        rack.nChannel = arg_nChannel;
        rack.bPresent = true;
        rack.vnDevices = arg_rvnDevices;
        vRacks.push_back(rack);
        const int nRack = static_cast<int>(vRacks.size()) - 1;
        if (arg_bRecord)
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
        // A device that does not come up when added leaves no entry, and the steps to redo stay.
        if (arg_bPerform && arg_rEntry.eKind == kAddDevice && !Builds(arg_rEntry.nDevice))
            return;
        vEntries.resize(static_cast<size_t>(nIndex + 1));
        vEntries.push_back(arg_rEntry);
        vEntries.back().bJoined = bStep && nIndex + 1 > nStepFirst;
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
            // A redo after an undo that took nothing out adds nothing either.
            if (!Where(arg_rEntry.nDevice, nRack, nPlace) && !arg_rEntry.bDone)
            {
                arg_rEntry.bMade = pRack->bPresent && Builds(arg_rEntry.nDevice);
                if (arg_rEntry.bMade)
                    Insert(arg_rEntry.nRack, arg_rEntry.nIndex, arg_rEntry.nDevice);
            }
            arg_rEntry.bDone = false;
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
                pRack->vnDevices = Buildable(pRack->vnKept);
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
        case kAddDevice:
        {
            int nHolder = -1;
            size_t nAt = 0;
            const bool bHeld = Where(arg_rEntry.nDevice, nHolder, nAt);
            arg_rEntry.bDone = !bHeld && arg_rEntry.bMade;
            arg_rEntry.bMade = arg_rEntry.bMade && !bHeld;
            Take(arg_rEntry.nDevice);
            break;
        }
        case kDeleteDevice:
            if (arg_rEntry.bDone && arg_rEntry.nRack >= 0 && rRack.bPresent && Builds(arg_rEntry.nDevice))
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
                rRack.vnDevices = Buildable(rRack.vnKept);
            }
            break;
        }
    }
    // The entries of one user action are one undo step: undone last first, redone in order.
    void BeginStep()
    {
        bStep = true;
        nStepFirst = nIndex + 1;
    }
    void EndStep() { bStep = false; }
    void Undo()
    {
        while (nIndex >= 0)
        {
            ENTRY& rEntry = vEntries[static_cast<size_t>(nIndex)];
            Revert(rEntry);
            --nIndex;
            if (!rEntry.bJoined)
                break;
        }
    }
    void Redo()
    {
        const int32_t nCount = static_cast<int32_t>(vEntries.size());
        if (nIndex + 1 >= nCount)
            return;
        do
        {
            ++nIndex;
            Perform(vEntries[static_cast<size_t>(nIndex)]);
        } while (nIndex + 1 < nCount && vEntries[static_cast<size_t>(nIndex + 1)].bJoined);
    }

    // The racks as the project's file takes them.
    void Save()
    {
        mapSaved.clear();
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            const int nRack = RackOf(c);
            if (nRack < 0)
                continue;
            std::vector<SAVED>& rvSaved = mapSaved[c];
            for (int nDevice : vRacks[static_cast<size_t>(nRack)].vnDevices)
            {
                const size_t n = static_cast<size_t>(nDevice);
                rvSaved.push_back({vnNumbers[n], vbExpanded[n], vnTakes[n]});
            }
        }
    }
    // The project closed and its file opened: the racks it holds, with what can be built, and an
    // empty history; the folder holds the takes of the file's decks.
    void Open(bool arg_bKeepClipboard = false)
    {
        Close(arg_bKeepClipboard);
        mapExtracted = mapSavedNames;
        for (const auto& [nChannel, rvSaved] : mapSaved)
        {
            std::vector<int> vnDevices;
            for (const SAVED& rSaved : rvSaved)
            {
                const int nDevice = NewDevice(rSaved.nNumber, rSaved.bExpanded, rSaved.nTake);
                if (Builds(nDevice))
                    vnDevices.push_back(nDevice);
            }
            NewRack(nChannel, vnDevices, false);
        }
    }
    // No rack, no history, no folder; copies stay on the clipboard when kept (cut devices go with
    // their racks).
    void Close(bool arg_bKeepClipboard)
    {
        for (RACK& rRack : vRacks)
        {
            rRack.bPresent = false;
            rRack.vnDevices.clear();
            rRack.vnKept.clear();
        }
        vEntries.clear();
        nIndex = -1;
        vnCut.clear();
        if (!arg_bKeepClipboard)
            vCopied.clear();
        mapExtracted.clear();
        bMixed = false;
    }
    // A container's take entered into the open project's folder under its name.
    void Enter(int arg_nTake)
    {
        const OZStrW& rsName = Takes()[static_cast<size_t>(arg_nTake)].sName;
        const auto it = mapExtracted.find(rsName);
        bMixed = bMixed || (it != mapExtracted.end() && it->second != arg_nTake);
        mapExtracted[rsName] = arg_nTake;
    }
};

// Runs steps on the rack list and on the model alike, and compares them after each step.
class OZSequence
{
public:
    // How a kTakeChange step gives its deck a take.
    enum TAKEWAY
    {
        kDiskFile,         // a file from the disk in a format the program reads (in turn, or as the step
                           // says), by its drive path (the deck's Open button)
        kDiskRecorded,     // ... recorded into
        kDiskOverdubbed,   // ... overdubbed into
        kShareRecorded,    // such a file on a share, by the share's path, recorded into
        kHeldOverdubbed,   // what the deck holds, overdubbed into
        kNewRecording,     // a new recording (the deck's New button), recorded into
        kTakeWays
    };

    explicit OZSequence(OZBatteryFixture& arg_rFixture) : _f(arg_rFixture)
    {
        OZSettingsStore::SetFilePath(OZTapeDeck::kSkinId,
                                     DeviceTest::RootFolder() + L"skins\\default\\devices\\tapedeck.xml");
        OZSettingsStore::SetFilePath(OZModalPhase::kFileMessageBox,
                                     DeviceTest::RootFolder() + L"skins\\default\\forms\\messagebox.xml");
        OZTestDevice::s_fnRefuse = [this](OZTestDevice::OZState& arg_rState) {
            return _model.setBroken.count(NumberOf(arg_rState.GetGain().GetValue())) != 0;
        };
        Reset();
    }
    ~OZSequence()
    {
        Reset();
        OZTestDevice::s_fnRefuse = nullptr;
    }

    // Nothing in the racks or the history; the next device is number 1.
    void Reset()
    {
        _Close();
        Takes().resize(kFixedTakes);
        _model = OZModel();
        _nNext = 1;
        _nLivingBefore = OZTestDevice::s_nLiving;
        _sProject.clear();
    }
    // The project with decks opened (WriteProject): its racks, the takes in its folder.
    void OpenProject()
    {
        _sProject = _f.Harness().TempFolder().Path(L"project.nxp");
        WriteProject(_sProject, _f.Harness().TempFolder().Path(L"scratch.wav"));
        const std::vector<std::pair<uint32_t, std::vector<OZModel::SAVED>>> vRacks = {
            {0, {{1, 0, 0}, {2, 0, -1}, {3, 0, 1}}}, {2, {{4, 0, 2}, {5, 0, 3}}}};
        _model.mapSaved = std::map<uint32_t, std::vector<OZModel::SAVED>>(vRacks.begin(), vRacks.end());
        _model.mapSavedNames.clear();
        for (int nTake = 0; nTake < kOtherTakes; ++nTake)
            _model.mapSavedNames[Takes()[static_cast<size_t>(nTake)].sName] = nTake;
        _nNext = 6;
        _Open();
        _model.Open();
        Check();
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
        case kDeleteDevice: return static_cast<int>(arg_rStep.nPlace) < nPlaces;
        case kExpand:
        case kBreak:
            // A test device: a deck has no expansion, and its take stays.
            return static_cast<int>(arg_rStep.nPlace) < nPlaces &&
                   _model.vnTakes[static_cast<size_t>(_DeviceAt(_model.RackOf(arg_rStep.nChannel), arg_rStep.nPlace))] <
                       0;
        case kAddRack: return nPlaces < 0;
        case kDeleteRack: return nPlaces >= 0;
        case kLoadRack: return true;
        case kCut:
        case kCopy: return static_cast<int>(arg_rStep.nFromPlace) < nFromPlaces;
        case kPasteCut:
        case kLoadTakes: return nPlaces >= 0 || arg_rStep.eKind == kLoadTakes;
        case kDropDevice: return nPlaces >= 0;
        case kTakeChange: return !_model.DeckTakes(arg_rStep.nChannel).empty();
        case kCopyRack:
        case kCutRack: return nFromPlaces > 0;
        case kCopyChannels:
        case kCutChannels: return _model.Devices() + _model.DeckCount() > 0;
        case kMove:
        case kPaste:
        case kDragCopy: return nPlaces >= 0 && static_cast<int>(arg_rStep.nFromPlace) < nFromPlaces;
        case kPasteAfter:
        case kReplace:
            return static_cast<int>(arg_rStep.nPlace) < nPlaces && static_cast<int>(arg_rStep.nFromPlace) < nFromPlaces;
        case kSave:
        case kReopen: return !_sProject.empty();   // kSaveAs names a file at any time
        default: return true;
        }
    }
    // At most this many new devices fit the numbering.
    bool HasNumbersLeft() const { return _nNext < 95; }

    void Take(const STEP& arg_rStep)
    {
        SCOPED_TRACE(Describe(arg_rStep));
        if (arg_rStep.eKind == kCopy || arg_rStep.eKind == kCopyRack || arg_rStep.eKind == kCopyChannels)
            _bCameIn = false;
        else if (arg_rStep.eKind == kLoadTakes || arg_rStep.eKind == kDropDevice || arg_rStep.eKind == kOpenOther ||
                 arg_rStep.eKind == kNewProject)
            _bCameIn = true;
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
            // The old rack's delete and the new one's add are one step.
            _model.BeginStep();
            if (nRack >= 0)
                _model.Record({kDeleteRack, nRack, 0, -1, false});
            _model.NewRack(arg_rStep.nChannel, vnDevices);
            _model.EndStep();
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
            _model.vCopied.clear();
            break;
        case kCopyRack:
        case kCutRack:
        case kCopyChannels:
        case kCutChannels:
        {
            // Selected in the rack list as a user selects them: the rack list copies or cuts them in
            // its racks' order (by channel), each rack's in its order.
            const bool bAll = arg_rStep.eKind == kCopyChannels || arg_rStep.eKind == kCutChannels;
            std::vector<int> vnDevices;
            for (OZRack* pEach : _f.Battery().GetRacks())
            {
                for (IDevice* piDevice : pEach->GetDevices().Devices())
                    piDevice->SetSelected(0);
            }
            for (uint32_t c = 0; c < kChannels; ++c)
            {
                const int nHolder = _model.RackOf(c);
                if (nHolder < 0 || (!bAll && c != arg_rStep.nFrom))
                    continue;
                const std::vector<int>& rvn = _model.vRacks[static_cast<size_t>(nHolder)].vnDevices;
                vnDevices.insert(vnDevices.end(), rvn.begin(), rvn.end());
                const OZRack* pHolder = _f.Channel(c).GetRack();
                for (size_t i = 1; i + 1 < pHolder->GetDevices().Size(); ++i)
                    pHolder->GetDevices()[i]->SetSelected(1);
            }
            if (arg_rStep.eKind == kCopyRack || arg_rStep.eKind == kCopyChannels)
            {
                _f.Battery().CopySelected();
                _model.vCopied.clear();
                for (int nDevice : vnDevices)
                {
                    const size_t n = static_cast<size_t>(nDevice);
                    _model.vCopied.push_back({_model.vnNumbers[n], _model.vbExpanded[n], _model.vnTakes[n]});
                }
                _model.vnCut.clear();
            }
            else
            {
                _f.Battery().CutSelected();
                _model.vnCut = vnDevices;
                _model.vCopied.clear();
            }
            break;
        }
        case kLoadTakes:
        {
            // Two decks whose takes carry names the project's takes have, with other frames.
            const int anTakes[] = {kOtherTakes + static_cast<int>(arg_rStep.nPlace % kOtherTakes),
                                   kOtherTakes + static_cast<int>((arg_rStep.nPlace + 1) % kOtherTakes)};
            const OZStrW sPath = _f.Harness().TempFolder().Path(L"takes" + std::to_wstring(_nNext) + L".nxr");
            WriteContainer(
                sPath, _f.Harness().TempFolder().Path(L"scratch.wav"), "rack",
                RackDevicesXml(DeckXml(_nNext, Takes()[static_cast<size_t>(anTakes[0])].sName) +
                               DeckXml(_nNext + 1, Takes()[static_cast<size_t>(anTakes[1])].sName)),
                {{Takes()[static_cast<size_t>(anTakes[0])].sName, Takes()[static_cast<size_t>(anTakes[0])].sBytes},
                 {Takes()[static_cast<size_t>(anTakes[1])].sName, Takes()[static_cast<size_t>(anTakes[1])].sBytes}});
            const std::vector<int> vnDevices = {_model.NewDevice(_nNext, 0, anTakes[0]),
                                                _model.NewDevice(_nNext + 1, 0, anTakes[1])};
            _nNext += 2;
            {
                OZAnswers answers({"dlgYes"});   // deleting a rack that holds devices asks first
                EXPECT_EQ(_f.Channel(arg_rStep.nChannel).RackLoad(sPath, 0), 1);
            }
            DeleteFileW(sPath.c_str());
            // The old rack's delete and the new one's add are one step.
            _model.BeginStep();
            if (nRack >= 0)
                _model.Record({kDeleteRack, nRack, 0, -1, false});
            _model.NewRack(arg_rStep.nChannel, vnDevices);
            _model.EndStep();
            for (int nTake : anTakes)
                _model.Enter(nTake);
            break;
        }
        case kDropDevice:
        {
            const int nTake = kOtherTakes + static_cast<int>(arg_rStep.nFromPlace % kOtherTakes);
            const TAKE& rTake = Takes()[static_cast<size_t>(nTake)];
            const OZStrW sPath = _f.Harness().TempFolder().Path(L"deck" + std::to_wstring(_nNext) + L".nxd");
            {
                OZApplication::ASSET asset = OZApplication::ASSET::New("device", sPath);
                asset.Root().SetAttrStr("type", "tapedeck");
                asset.Root().SetAttrStr("vol", std::to_string(GainOf(_nNext)));
                asset.Root().SetAttrStr("embed", "true");
                asset.Root().SetAttrStr("path", Narrow(rTake.sName));
                const OZStrW sScratch = _f.Harness().TempFolder().Path(L"scratch.wav");
                OZTestFolder::WriteBytes(sScratch, rTake.sBytes);
                {
                    OZFile source(sScratch, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
                    ASSERT_TRUE(asset.AddFile(rTake.sName, source));
                }
                ASSERT_TRUE(asset.Commit());
                DeleteFileW(sScratch.c_str());
            }
            OZAutoInterface<IDragDropData> piFiles(new OZDragDropData<const FS::FILES>(FS::FILES{sPath}), 1);
            piFiles->Release();
            pRack->_OnDrop(piFiles.PObject(), OZPoint(5, 2));   // over the input module: the first place
            DeleteFileW(sPath.c_str());
            _model.Record({kAddDevice, nRack, 1, _model.NewDevice(_nNext++, 0, nTake), false});
            _model.Enter(nTake);
            break;
        }
        case kOpenOther:
        {
            // Its decks play the takes of the same names with other frames, in another order.
            const DECKS vDecks = {{0, {{_nNext, kOtherTakes + 2}}},
                                  {1, {{_nNext + 1, kOtherTakes + 1}, {_nNext + 2, kOtherTakes}}},
                                  {2, {{_nNext + 3, kOtherTakes + 3}}}};
            _sProject = _f.Harness().TempFolder().Path(L"other " + std::to_wstring(++_nSaves) + L".nxp");
            WriteDecksProject(_sProject, _f.Harness().TempFolder().Path(L"scratch.wav"), vDecks);
            _model.mapSaved.clear();
            _model.mapSavedNames.clear();
            for (const auto& [nChannel, rvDecks] : vDecks)
            {
                for (const auto& [nNumber, nTake] : rvDecks)
                {
                    _model.mapSaved[nChannel].push_back({nNumber, 0, nTake});
                    _model.mapSavedNames[Takes()[static_cast<size_t>(nTake)].sName] = nTake;
                }
            }
            _nNext += 4;
            CloseProject(_f, true);
            _Open();
            _model.Open(true);
            break;
        }
        case kNewProject:
            CloseProject(_f, true);
            _sProject.clear();
            _model.Close(true);
            break;
        case kTakeChange:
        {
            const std::vector<int>& rvnDevices = _model.vRacks[static_cast<size_t>(nRack)].vnDevices;
            std::vector<uint32_t> vnDecks;
            for (uint32_t i = 0; i < rvnDevices.size(); ++i)
            {
                if (_model.vnTakes[static_cast<size_t>(rvnDevices[i])] >= 0)
                    vnDecks.push_back(i);
            }
            const uint32_t nPlace = vnDecks[arg_rStep.nPlace % vnDecks.size()];
            auto* pDeck = dynamic_cast<OZTapeDeck*>(pRack->GetDevices()[nPlace + 1]);
            ASSERT_NE(pDeck, nullptr);
            const int nTake =
                _TakeChange(*pDeck, (arg_rStep.nFrom * 4 + arg_rStep.nFromPlace) % kTakeWays, arg_rStep.nFormat);
            if (testing::Test::HasFatalFailure())
                return;
            _model.vnTakes[static_cast<size_t>(rvnDevices[nPlace])] = nTake;
            break;
        }
        case kDragCopy:
        {
            // What the rack list drags with Shift held: clones of the states, dropped on the first place.
            IDevice* piSource = _f.Channel(arg_rStep.nFrom).GetRack()->GetDevices()[arg_rStep.nFromPlace + 1];
            OZAutoInterface<IDragDropData> piStates(
                new OZDragDropData<OZVector<const IDevice::IState*>>({piSource->GetState()}), 1);
            piStates->Release();
            pRack->_OnDrop(piStates.PObject(), OZPoint(5, 2));   // over the input module: the first place
            const size_t nSource = static_cast<size_t>(_DeviceAt(_model.RackOf(arg_rStep.nFrom), arg_rStep.nFromPlace));
            _model.Record(
                {kAddDevice, nRack, 1,
                 _model.NewDevice(_model.vnNumbers[nSource], _model.vbExpanded[nSource], _model.vnTakes[nSource]),
                 false});
            break;
        }
        case kCopy:
        {
            _SelectOnly(_f.Channel(arg_rStep.nFrom).GetRack()->GetDevices()[arg_rStep.nFromPlace + 1]);
            _f.Battery().CopySelected();
            const size_t nSource = static_cast<size_t>(_DeviceAt(_model.RackOf(arg_rStep.nFrom), arg_rStep.nFromPlace));
            _model.vCopied = {{_model.vnNumbers[nSource], _model.vbExpanded[nSource], _model.vnTakes[nSource]}};
            _model.vnCut.clear();
            break;
        }
        case kPasteCut:
        {
            pRack->Paste();
            _nPastesAcross += _bCameIn && !_model.vCopied.empty() ? 1 : 0;
            // A copy is pasted as it was copied, whatever happened since; the devices of one paste
            // are one step.
            _model.BeginStep();
            for (const OZModel::COPIED& rCopied : _model.vCopied)
            {
                _model.Record({kAddDevice, nRack, kLast,
                               _model.NewDevice(rCopied.nNumber, rCopied.bExpanded, rCopied.nTake), false});
                // A take from before a same-named one came in joins this project's takes: what its
                // name extracts to from now on (a rack's history read back) is no longer one file.
                const auto it = rCopied.nTake < 0
                                    ? _model.mapExtracted.end()
                                    : _model.mapExtracted.find(Takes()[static_cast<size_t>(rCopied.nTake)].sName);
                _model.bMixed = _model.bMixed || (rCopied.nTake >= 0 &&
                                                  (it == _model.mapExtracted.end() || it->second != rCopied.nTake));
            }
            _model.EndStep();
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
            const int nDevice =
                _model.NewDevice(_model.vnNumbers[nSource], _model.vbExpanded[nSource], _model.vnTakes[nSource]);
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
            // A replace's paste and delete are one step.
            _model.BeginStep();
            _model.Record({kAddDevice, nRack, arg_rStep.nPlace + 2, nDevice, false});
            if (arg_rStep.eKind == kReplace)
                _model.Record({kDeleteDevice, -1, 0, nTarget, false});
            _model.EndStep();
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
        case kBreak:
            _model.setBroken.insert(_model.vnNumbers[static_cast<size_t>(_DeviceAt(nRack, arg_rStep.nPlace))]);
            break;
        case kSaveAs:
            _sProject = _f.Harness().TempFolder().Path(L"project " + std::to_wstring(++_nSaves) + L".nxp");
            [[fallthrough]];
        case kSave:
            _Save(_sProject);
            _model.Save();
            break;
        case kReopen:
            _Close();
            _Open();
            _model.Open();
            break;
        }
        _SelectOnly(nullptr);
        OZBatteryFixture::Pass();
        WaitDecks(_f);
        Check();
    }

    // The racks, the history, the devices alive, the takes and the project's folder are the model's.
    void Check()
    {
        size_t nRacks = 0;
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            EXPECT_EQ(Numbers(c), _model.Numbers(c)) << "channel " << c;
            EXPECT_EQ(Expanded(c), _model.Expanded(c)) << "channel " << c;
            EXPECT_EQ(DeckTakes(c), _model.DeckTakes(c)) << "channel " << c;
            nRacks += _model.RackOf(c) >= 0 ? 1 : 0;
        }
        EXPECT_EQ(_f.Battery().GetRacks().size(), nRacks);
        // The history's actions one by one (a step's in its order) are the model's, joined into steps
        // where the model's are; the current entry ends at the model's current one.
        OZVector<Actions::IAction*> vpiActions;
        std::vector<bool> vbJoined;
        int32_t nIndex = -1;
        for (size_t e = 0; e < Actions::_sHistory.vpiEntries.size(); ++e)
        {
            const OZVector<Actions::IAction*> vpiParts = Actions::PartsOf(Actions::_sHistory.vpiEntries[e]);
            for (size_t p = 0; p < vpiParts.size(); ++p)
            {
                vpiActions.push_back(vpiParts[p]);
                vbJoined.push_back(p > 0);
            }
            if (static_cast<int32_t>(e) == Actions::_sHistory.nIndex)
                nIndex = static_cast<int32_t>(vpiActions.size()) - 1;
        }
        ASSERT_EQ(vpiActions.size(), _model.vEntries.size());
        ASSERT_EQ(nIndex, _model.nIndex);
        // Each device action names the object the racks hold for its device, or none.
        for (size_t i = 0; i < _model.vEntries.size(); ++i)
        {
            const OZModel::ENTRY& rEntry = _model.vEntries[i];
            EXPECT_EQ(vbJoined[i], rEntry.bJoined) << "entry " << i << " is one step with the one before it";
            IDevice* piNamed = nullptr;
            if (auto* pAdd = dynamic_cast<OZActDeviceAddState*>(vpiActions[i]))
                piNamed = pAdd->GetDevice();
            else if (auto* pDelete = dynamic_cast<OZActDeviceDelete*>(vpiActions[i]))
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
        _CheckTakes();
    }

    // What the channel's rack holds, as device numbers; {kNoRack} without a rack.
    std::vector<int> Numbers(uint32_t arg_nChannel)
    {
        const OZRack* pRack = _f.Channel(arg_nChannel).GetRack();
        if (!pRack)
            return {kNoRack};
        std::vector<int> vn;
        for (IDevice* piDevice : pRack->GetDevices().Devices())
        {
            if (auto* pTest = dynamic_cast<OZTestDevice*>(piDevice))
                vn.push_back(NumberOf(pTest->GetTestState().GetGain().GetValue()));
            else if (auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice))
                vn.push_back(NumberOf(pDeck->GetDeckState().wheelVol.GetValue()));
        }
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

    // The takes the decks of the channel's rack play, told by their frames (-1: none of them).
    std::vector<int> DeckTakes(uint32_t arg_nChannel)
    {
        std::vector<int> vn;
        for (uint64_t nFrames : DeckFrames(_f, arg_nChannel))
        {
            int nTake = -1;
            for (size_t i = 0; i < Takes().size(); ++i)
            {
                if (Takes()[i].nFrames == nFrames)
                    nTake = static_cast<int>(i);
            }
            vn.push_back(nTake);
        }
        return vn;
    }

    const OZStrW& ProjectPath() const { return _sProject; }
    // Pastes of copies taken before takes of the same names came in or the project changed.
    uint32_t PastesAcross() const { return _nPastesAcross; }
    size_t MostFiles() const { return _nMostFiles; }
    size_t MostReaders() const { return _nMostReaders; }
    size_t SourceChecks() const { return _nSourceChecks; }
    uint32_t SharedTakes() const { return _nSharedTakes; }
    const std::map<uint32_t, uint32_t>& TakeWays() const { return _nTakeWays; }
    const std::map<uint32_t, uint32_t>& TakeFormats() const { return _mapTakeFormats; }

private:
    // The deck gets a take the way given (a take from the disk in the format given, 0: the next in
    // turn); answers the take, a new one of frames of its own. A take recorded into in place is the
    // file object a copy on the clipboard shares: the copy goes first, so that no copy pastes frames
    // recorded after it was made.
    int _TakeChange(OZTapeDeck& arg_rDeck, uint32_t arg_nWay, uint32_t arg_nFormat)
    {
        // Far enough apart that no two takes decode to one length (an MP3 take decodes to more frames
        // than it was made of), and longer than every take before.
        const uint32_t nFrames = 2000 + 4000 * static_cast<uint32_t>(Takes().size() - kFixedTakes);
        OZStrW sName = L"Recorded.wav";
        uint64_t nLoaded = 0;
        if (arg_nWay <= kShareRecorded)
        {
            // In turn: the program's own readers' formats, and one Media Foundation reads (each of its
            // decks decodes through it at every rebuild, which takes a while; the others are the
            // held-take tests' and the decoder's).
            static const OZTest::eTakeFormat s_aeInTurn[] = {
                OZTest::eTakeFormat::kWav16,        OZTest::eTakeFormat::kFlac,     OZTest::eTakeFormat::kWav24,
                OZTest::eTakeFormat::kOggVorbis,    OZTest::eTakeFormat::kWavFloat, OZTest::eTakeFormat::kMp3,
                OZTest::eTakeFormat::kWavExtensible};
            OZTest::eTakeFormat eFormat = arg_nFormat ? OZTest::TakeFormats()[arg_nFormat - 1]
                                                      : s_aeInTurn[_nNextFormat++ % std::size(s_aeInTurn)];
            if (!OZTest::TakeFormatReadable(eFormat))
                eFormat = OZTest::eTakeFormat::kWav16;
            const OZStrW sBase = L"Disk " + std::to_wstring(Takes().size());
            sName = sBase + OZTest::TakeFormatExtension(eFormat);
            const bool bShare = arg_nWay == kShareRecorded && _share.IsValid();
            const OZStrW sPath = bShare ? _share.Path(sName) : _f.Harness().TempFolder().Path(sName);
            EXPECT_TRUE(OZTest::WriteTake(sPath, eFormat, nFrames, 48000, static_cast<uint32_t>(Takes().size())));
            arg_rDeck._OpenDialog(sPath);
            WaitDecks(_f);
            _nSharedTakes += bShare ? 1 : 0;
            ++_mapTakeFormats[static_cast<uint32_t>(eFormat)];
            nLoaded = arg_rDeck.GetDeckState().HasFile() ? arg_rDeck.GetDeckState().File().TimeGet(3).nSamples : 0;
            EXPECT_GE(nLoaded, nFrames) << "the take from the disk did not load";
            // What is recorded into it is saved as the working copy, a WAV file.
            if (arg_nWay != kDiskFile)
                sName = sBase + L".wav";
        }
        else
        {
            _ClearClipboard();
            if (arg_nWay == kNewRecording)
                arg_rDeck._NewRecordingName();   // what the New button does
        }
        const uint64_t nRecorded = arg_nWay <= kShareRecorded ? nLoaded + 17 : nFrames + 17;
        if (arg_nWay != kDiskFile)
        {
            // From the start, as Stop leaves it: a deck stands where its last take or its copy left it.
            TapeDeckTest::StopAndRewind(arg_rDeck);
            arg_rDeck.GetDeckState().switchOverdub.SetValue(arg_nWay == kDiskOverdubbed || arg_nWay == kHeldOverdubbed);
            TapeDeckTest::Record(arg_rDeck, static_cast<uint32_t>(nRecorded));
            arg_rDeck._OnStop();
            EXPECT_TRUE(arg_rDeck.DrainToFile());
        }
        ++_nTakeWays[arg_nWay];
        const uint64_t nLength =
            arg_rDeck.GetDeckState().HasFile() ? arg_rDeck.GetDeckState().File().TimeGet(3).nSamples : 0;
        EXPECT_EQ(nLength, arg_nWay == kDiskFile ? nLoaded : nRecorded);
        const std::string sBytes =
            arg_rDeck.GetDeckState().HasFile() ? OZTestHeldBytes(arg_rDeck.GetDeckState().File()) : std::string();
        EXPECT_FALSE(sBytes.empty());
        Takes().push_back({sName, static_cast<uint32_t>(nLength), sBytes});
        return static_cast<int>(Takes().size()) - 1;
    }

    int _DeviceAt(int arg_nRack, uint32_t arg_nPlace) const
    {
        return _model.vRacks[static_cast<size_t>(arg_nRack)].vnDevices[arg_nPlace];
    }
    // A copy's states leave the clipboard after their paste: later steps paste only cut devices.
    void _ClearClipboard()
    {
        Clipboard::Set(nullptr);
        _model.vnCut.clear();
        _model.vCopied.clear();
    }
    void _SelectOnly(IDevice* arg_piDevice)
    {
        for (OZRack* pRack : _f.Battery().GetRacks())
            for (IDevice* piDevice : pRack->GetDevices().Devices())
                piDevice->SetSelected(piDevice == arg_piDevice ? 1 : 0);
    }

    // The project saved as the program saves it: each channel's element and rack in one container.
    void _Save(const OZStrW& arg_sPath)
    {
        SaveProjectFile(_f, arg_sPath);
        // It holds the take of each deck in the racks under the take's own name, and nothing else.
        std::set<int> setDecks;
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            for (int nTake : _model.DeckTakes(c))
                setDecks.insert(nTake);
        }
        std::set<int> setSaved;
        _model.mapSavedNames.clear();
        for (const auto& [sName, sBytes] : EmbeddedFiles(arg_sPath))
        {
            const int nTake = _CheckEntry(sName, sBytes, arg_sPath);
            setSaved.insert(nTake);
            _model.mapSavedNames[sName] = nTake;
        }
        EXPECT_EQ(setSaved, setDecks) << "the takes saved (by their bytes)";
    }
    void _Open() { OpenProjectFile(_f, _sProject); }
    void _Close() { CloseProject(_f); }

    // An embedded file of a container the program wrote: a take's bytes under a name of at most 255
    // characters ending in the take's extension (a save may put a GUID before a name that clashes).
    // Answers the take.
    int _CheckEntry(const OZStrW& arg_sName, const std::string& arg_sBytes, const OZStrW& arg_sContainer)
    {
        const int nTake = TakeHolding(arg_sBytes);
        EXPECT_GE(nTake, 0) << "the bytes of \"" << Narrow(arg_sName) << "\" in " << Narrow(arg_sContainer)
                            << " are no take's";
        EXPECT_LE(arg_sName.size(), 255u) << Narrow(arg_sName);
        if (nTake >= 0)
        {
            const OZStrW& rsOwn = Takes()[static_cast<size_t>(nTake)].sName;
            EXPECT_TRUE(arg_sName.size() >= 4 &&
                        _wcsicmp(arg_sName.c_str() + arg_sName.size() - 4, rsOwn.c_str() + rsOwn.size() - 4) == 0)
                << Narrow(arg_sName);
        }
        return nTake;
    }
    // The history's files name each take as its project does, and hold its bytes; the project's
    // folder holds one copy of each take it extracted, and beside them only copies a reader has open.
    void _CheckTakes()
    {
        for (Actions::IAction* piAction : Actions::_sHistory.vpiEntries)
        {
            OZStrW sHistory;
            if (auto* pRackDelete = dynamic_cast<OZActRackDel*>(piAction))
                sHistory = pRackDelete->GetHistoryPath();
            else if (auto* pDelete = dynamic_cast<OZActDeviceDelete*>(piAction))
                sHistory = pDelete->GetHistoryPath();
            for (const auto& [sName, sBytes] :
                 sHistory.empty() ? std::vector<std::pair<OZStrW, std::string>>() : EmbeddedFiles(sHistory))
                _CheckEntry(sName, sBytes, sHistory);
        }
        const OZStrW sFolder = OZApplication::ASSET::CurrentFolder();
        if (sFolder.empty())
        {
            EXPECT_TRUE(_model.mapExtracted.empty()) << "no folder for the project's takes";
            return;
        }
        std::set<std::string> setCopies;
        for (const auto& [sName, nTake] : _model.mapExtracted)
        {
            const TAKE& rTake = Takes()[static_cast<size_t>(nTake)];
            const OZStrW* psCopy = OZApplication::ASSET::FindFile(sName);
            ASSERT_NE(psCopy, nullptr) << Narrow(sName);
            // Which copy a name has once another take came in under it follows the history's reads;
            // every deck's frames are checked whatever the name resolves to.
            if (_model.bMixed)
                continue;
            EXPECT_EQ(psCopy->compare(0, sFolder.size(), sFolder), 0) << Narrow(*psCopy);
            EXPECT_EQ(psCopy->find(L'\\', sFolder.size()), OZStrW::npos) << Narrow(*psCopy);
            EXPECT_TRUE(ReadShared(*psCopy) == rTake.sBytes) << Narrow(*psCopy);
            setCopies.insert(Narrow(psCopy->substr(sFolder.size())));
        }
        std::map<std::string, OZStrW> mapFiles;
        size_t nReaders = 0;
        WIN32_FIND_DATAW data;
        HANDLE hFind = FindFirstFileW((sFolder + L"*").c_str(), &data);
        for (BOOL bMore = hFind != INVALID_HANDLE_VALUE; bMore; bMore = FindNextFileW(hFind, &data))
        {
            const OZStrW sName = data.cFileName;
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            {
                mapFiles[Narrow(sName)] = sName;
                continue;
            }
            if (sName == L"." || sName == L"..")
                continue;
            // A reader's own copy: open (no other open may exclude it) until the reader lets it go.
            WIN32_FIND_DATAW inner;
            HANDLE hInner = FindFirstFileW((sFolder + sName + L"\\*").c_str(), &inner);
            for (BOOL bIn = hInner != INVALID_HANDLE_VALUE; bIn; bIn = FindNextFileW(hInner, &inner))
            {
                if (inner.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    continue;
                ++nReaders;
                const OZStrW sCopy = sFolder + sName + L"\\" + inner.cFileName;
                const HANDLE hAlone = CreateFileW(sCopy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                EXPECT_EQ(hAlone, INVALID_HANDLE_VALUE) << "no reader has " << Narrow(sCopy);
                if (hAlone != INVALID_HANDLE_VALUE)
                    CloseHandle(hAlone);
            }
            if (hInner != INVALID_HANDLE_VALUE)
                FindClose(hInner);
        }
        if (hFind != INVALID_HANDLE_VALUE)
            FindClose(hFind);
        if (!_model.bMixed)
        {
            // Beside the project's takes, only takes its decks got since: a rack or device the
            // history brings back extracts their recordings under their own names.
            std::set<std::string> setFiles;
            for (const auto& [sName, sWide] : mapFiles)
            {
                if (setCopies.count(sName) == 0)
                {
                    EXPECT_GE(TakeHolding(ReadShared(sFolder + sWide)), static_cast<int>(kFixedTakes)) << sName;
                    continue;
                }
                setFiles.insert(sName);
            }
            EXPECT_EQ(setFiles, setCopies) << "the takes in the project's folder";
        }
        _nMostFiles = std::max<size_t>(_nMostFiles, mapFiles.size());
        // Every deck reads the take it holds from a file of its own, or one it shares with the deck
        // or copy it came from (a counted reference to that file): an embedded take from a reader's
        // copy, a take from the disk from its file; never from the file an embedded name extracts to,
        // which a take of that name read later may be.
        std::set<OZStrW> setExtracted;
        for (const auto& rFile : OZApplication::ASSET::_sFiles)
            setExtracted.insert(rFile.second);
        size_t nDecks = 0;
        for (uint32_t c = 0; c < kChannels; ++c)
        {
            const OZRack* pRack = _f.Channel(c).GetRack();
            const std::vector<int> vnTakes = _model.DeckTakes(c);
            size_t nDeck = 0;
            for (IDevice* piDevice : pRack ? pRack->GetDevices().Devices() : OZVector<IDevice*>())
            {
                auto* pDeck = dynamic_cast<OZTapeDeck*>(piDevice);
                if (!pDeck || !pDeck->GetDeckState().HasFile())
                    continue;
                const int nTake = nDeck < vnTakes.size() ? vnTakes[nDeck++] : -1;
                WINAL::OZAudioFile::RESOLVED sHeld =
                    WINAL::OZAudioFile::ResolvedCopyOf(pDeck->GetDeckState().File(), pDeck->GetDeckState().sPath);
                EXPECT_TRUE(sHeld.IsHeld()) << "channel " << c;
                const OZStrW sSource = sHeld.bHeldWork ? OZStrW() : sHeld.fileHeld.PathGet();
                WINAL::OZAudioFile::ResolvedGiveBack(sHeld);
                if (sSource.empty())
                    continue;
                ++nDecks;
                EXPECT_EQ(setExtracted.count(sSource), 0u) << "a deck reads " << Narrow(sSource);
                if (nTake >= 0 && nTake < static_cast<int>(kFixedTakes))
                {
                    // A reader's copy: in a numbered folder beside the extracted files.
                    const OZStrW sFolder = sSource.substr(0, sSource.rfind(L'\\'));
                    const OZStrW sNumber = sFolder.substr(sFolder.rfind(L'\\') + 1);
                    EXPECT_TRUE(!sNumber.empty() && sNumber.find_first_not_of(L"0123456789") == OZStrW::npos)
                        << "a deck of an embedded take reads " << Narrow(sSource);
                }
            }
        }
        _nMostReaders = std::max(_nMostReaders, nReaders);
        _nSourceChecks += nDecks;
    }

    OZBatteryFixture& _f;
    OZModel _model;
    int _nNext = 1;
    int32_t _nLivingBefore = 0;
    OZStrW _sProject;   // the project's file; empty while none is open
    uint32_t _nSaves = 0;
    bool _bCameIn = false;   // since the clipboard's copy: a same-named take came in or the project changed
    uint32_t _nPastesAcross = 0;
    size_t _nMostFiles = 0;      // the most takes the project's folder held beside the readers' copies
    size_t _nMostReaders = 0;    // the most readers' copies the project's folder held
    size_t _nSourceChecks = 0;   // decks found reading their take's own bytes, over the steps
    OZTestShare _share{L"history"};
    uint32_t _nSharedTakes = 0;
    std::map<uint32_t, uint32_t> _nTakeWays;        // kTakeChange steps by way
    std::map<uint32_t, uint32_t> _mapTakeFormats;   // takes from the disk by format
    uint32_t _nNextFormat = 0;                      // the format of the next take from the disk, in turn
};

struct SEQUENCE
{
    const char* pszName;
    std::vector<STEP> vSteps;
    // What each channel's rack holds at the end (device numbers; {kNoRack}: no rack).
    std::vector<std::vector<int>> vvnEnd;
    // Whether the sequence starts in the project with decks (OZSequence::OpenProject).
    bool bProject = false;
};

// Twenty deletes of one rack with decks, each undone, then five redone and undone again.
std::vector<STEP> RackCycles()
{
    std::vector<STEP> vSteps;
    for (int i = 0; i < 20; ++i)
    {
        vSteps.push_back(RackDelete(0));
        vSteps.push_back(Undo());
    }
    for (int i = 0; i < 5; ++i)
    {
        vSteps.push_back(Redo());
        vSteps.push_back(Undo());
    }
    vSteps.push_back(Save());
    vSteps.push_back(Reopen());
    for (int i = 0; i < 5; ++i)
    {
        vSteps.push_back(RackDelete(2));
        vSteps.push_back(Undo());
    }
    vSteps.push_back(SaveAs());
    vSteps.push_back(Reopen());
    return vSteps;
}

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
         {RackAdd(0), Add(0), RackLoad(0), Undo(), Undo(), Redo(), Redo(), Undo(), Undo(), Redo()},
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
        // The rack comes back without device 3, which can no longer be built: device 4's add
        // takes device 4 away, device 3's add does nothing, and neither redo brings device 3.
        {"a rack back without one of its devices",
         {RackAdd(0), Add(0), Add(0), Break(0, 2), RackDelete(0), Undo(), Undo(), Undo(), Redo(), Redo()},
         {{1, 2, 4}, {kNoRack}, {kNoRack}}},
        // Device 3 moved into the rack added after it; with that rack's add undone, 3's add finds it
        // in no rack and undoes nothing, so its redo adds nothing: the rack brings 3 back, once.
        {"a device's add undone while it sits in a rack whose add was undone",
         {RackAdd(2), Add(2), RackAdd(0), Move(2, 2, 0), Undo(), Undo(), Redo(), Redo()},
         {{4, 5, 3}, {kNoRack}, {1, 2}}},
        {"a device deleted, then its rack, which comes back without another device",
         {RackAdd(0), Add(0, 1), Delete(0, 1), Break(0, 0), RackDelete(0), Undo(), Undo(), Undo(), Redo(), Redo()},
         {{2}, {kNoRack}, {kNoRack}}},
        {"decks pasted, replaced and moved, their racks deleted and brought back, saved and reopened",
         {Paste(0, 0, 2), Replace(2, 1, 0, 1), Move(2, 0, 0), RackDelete(2), Undo(), RackDelete(0), Save(), Undo(),
          Delete(0, 0), SaveAs(), Undo(), Reopen(), RackDelete(0), Undo(), Redo(), Undo()},
         {{5, 3, 4}, {kNoRack}, {5, 1}},
         true},
        // The dropped deck's take is read by a name that names the project's take again once the
        // rack holding that take is read back from its history: the drop's redo plays the dropped take.
        {"a dropped deck's take, its name taken back, the drop undone and redone",
         {Drop(2, 1), RackDelete(0), Undo(), Undo(), Redo(), Undo(), Redo()},
         {{1, 2, 3}, {kNoRack}, {6, 4, 5}},
         true},
        // Deck 1's take from the disk is recorded into; the paste of its copy, after deck 1 went,
        // plays the recording, and so does the paste's add undone and redone, and its save.
        {"a recording over a file from the disk copied, its original deleted, pasted, undone and redone",
         {TakeChange(0, 0, OZSequence::kDiskRecorded), STEP{kCopy, 0, 0, 0, 0}, Delete(0, 0), PasteCut(2), Undo(),
          Redo(), Save(), Reopen(), Undo()},
         {{2, 3}, {kNoRack}, {4, 5, 1}},
         true},
        // A FLAC take from the disk recorded into: its copy pasted after its deck went, dragged as a
        // copy, the drag undone and redone, saved as and reopened.
        {"a FLAC take recorded into, copied, deleted, pasted, drag-copied, undone and redone, saved and reopened",
         {TakeChange(0, 0, OZSequence::kDiskRecorded, OZTest::eTakeFormat::kFlac), STEP{kCopy, 0, 0, 0, 0},
          Delete(0, 0), PasteCut(2), DragCopy(2, 2, 0), Undo(), Redo(), SaveAs(), Reopen()},
         {{1, 2, 3}, {kNoRack}, {4, 5, 1}},
         true},
        {"Ogg overdubbed, MP3, a Media Foundation clip and WAV 24-bit recorded: moved, the rack rebuilt, copies pasted",
         {TakeChange(0, 0, OZSequence::kDiskOverdubbed, OZTest::eTakeFormat::kOggVorbis),
          TakeChange(0, 1, OZSequence::kDiskFile, OZTest::eTakeFormat::kMp3),
          TakeChange(2, 0, OZSequence::kDiskFile, OZTest::eTakeFormat::kAviClip),
          TakeChange(2, 1, OZSequence::kDiskRecorded, OZTest::eTakeFormat::kWav24), Move(0, 0, 2), RackDelete(2),
          Undo(), Paste(2, 2, 0), Undo(), Redo(), DragCopy(0, 1, 2), SaveAs(), Reopen()},
         {{2, 3, 1}, {kNoRack}, {3, 4, 5, 1}},
         true},
        {"takes on a share, overdubbed and new recordings, their rack rebuilt, copies pasted, saved and reopened",
         {TakeChange(2, 0, OZSequence::kShareRecorded), TakeChange(2, 1, OZSequence::kHeldOverdubbed),
          TakeChange(0, 1, OZSequence::kNewRecording), TakeChange(0, 0, OZSequence::kDiskOverdubbed), RackDelete(2),
          Undo(), Paste(2, 0, 0), Paste(0, 2, 2), Undo(), Redo(), Paste(0, 0, 2), SaveAs(), Reopen()},
         {{1, 2, 3, 4}, {kNoRack}, {4, 5, 3, 1}},
         true},
        {"a rack of decks deleted and brought back 20 times, redone and undone 5 times",
         RackCycles(),
         {{1, 2, 3}, {kNoRack}, {4, 5}},
         true},
    };
    OZBatteryFixture f(kChannels);
    for (const SEQUENCE& rSequence : aSequences)
    {
        SCOPED_TRACE(rSequence.pszName);
        OZSequence sequence(f);
        if (rSequence.bProject)
            sequence.OpenProject();
        for (size_t i = 0; i < rSequence.vSteps.size(); ++i)
        {
            const STEP& rStep = rSequence.vSteps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            ASSERT_TRUE(sequence.CanTake(rStep)) << Describe(rStep);
            sequence.Take(rStep);
            if (testing::Test::HasFatalFailure())
                return;
        }
        for (uint32_t c = 0; c < kChannels; ++c)
            EXPECT_EQ(sequence.Numbers(c), rSequence.vvnEnd[c]) << "channel " << c;
    }
}

// Device A, then B; the rack deleted; A can no longer be built; the delete undone: the rack is back
// with B alone. Undoing B's add takes B away; undoing A's add does nothing, and the log says so.
TEST(DeviceHistory, AnUndoActsOnTheDeviceItNamesWhenTheRackComesBackWithoutAnother)
{
    OZBatteryFixture f(kChannels);
    OZTestLog log(L"NorvaneTest-undo", L"DeviceHistory");
    OZSequence sequence(f);
    for (const STEP& rStep : {RackAdd(0), Add(0), Add(0), Break(0, 2), RackDelete(0), Undo()})
        sequence.Take(rStep);
    ASSERT_EQ(sequence.Numbers(0), (std::vector<int>{1, 2, 4}));
    EXPECT_TRUE(log.Has(OZLog::kWarning,
                        L"The rack's device at place 3 could not be built again: the actions on it do nothing",
                        L"OZRackHistory::Restore"));
    sequence.Take(Undo());
    EXPECT_EQ(sequence.Numbers(0), (std::vector<int>{1, 2}));
    EXPECT_FALSE(
        log.Has(OZLog::kWarning, L"The device added is in no rack: nothing undone", L"OZActDeviceAddState::Undo"));
    sequence.Take(Undo());
    EXPECT_EQ(sequence.Numbers(0), (std::vector<int>{1, 2}));
    EXPECT_TRUE(
        log.Has(OZLog::kWarning, L"The device added is in no rack: nothing undone", L"OZActDeviceAddState::Undo"));
}

// Random sequences of every step, each checked against the model at every step, for the seeds 1 to
// arg_nSequences; with arg_bDecks each starts in the project with decks. Prints its figures.
void RunRandomSequences(uint32_t arg_nSequences, uint32_t arg_nSteps, bool arg_bDecks)
{
    // Rare steps and common ones: undo and redo run between most edits.
    std::vector<std::pair<KIND, int>> vWeights = {
        {kAddDevice, 16}, {kDeleteDevice, 10}, {kAddRack, 6}, {kDeleteRack, 6},   {kLoadRack, 1},    {kMove, 4},
        {kCut, 3},        {kPasteCut, 3},      {kPaste, 4},   {kPasteAfter, 3},   {kReplace, 3},     {kExpand, 4},
        {kUndo, 26},      {kRedo, 16},         {kBreak, 2},   {kSave, 2},         {kSaveAs, 1},      {kReopen, 1},
        {kCopy, 3},       {kCopyRack, 2},      {kCutRack, 1}, {kCopyChannels, 1}, {kCutChannels, 1},
    };
    // Takes of the same names with other frames come in between a copy and its paste.
    if (arg_bDecks)
        vWeights.insert(vWeights.end(), {{kLoadTakes, 3},
                                         {kDropDevice, 3},
                                         {kOpenOther, 2},
                                         {kNewProject, 1},
                                         {kTakeChange, 6},
                                         {kDragCopy, 3},
                                         {kPasteCut, 8},
                                         {kCopyRack, 3},
                                         {kCopyChannels, 2},
                                         {kCopy, 3}});
    std::vector<int> vnCumulative;
    int nTotal = 0;
    for (const auto& rWeight : vWeights)
        vnCumulative.push_back(nTotal += rWeight.second);

    OZBatteryFixture f(kChannels);
    uint32_t nSteps = 0;
    uint32_t nPastesAcross = 0;
    uint32_t nSharedTakes = 0;
    std::map<uint32_t, uint32_t> mapTakeWays;
    size_t nMostFiles = 0;
    size_t nMostReaders = 0;
    size_t nSourceChecks = 0;
    std::map<uint32_t, uint32_t> mapFormats;
    std::map<KIND, uint32_t> mapKinds;
    // NORVANE_HISTORY_SEED=<seed> runs that sequence alone again.
    uint32_t nFirst = 1;
    if (const char* pszSeed = std::getenv("NORVANE_HISTORY_SEED"))
    {
        nFirst = static_cast<uint32_t>(std::strtoul(pszSeed, nullptr, 10));
        arg_nSequences = nFirst;
    }
    for (uint32_t nSeed = nFirst; nSeed <= arg_nSequences; ++nSeed)
    {
        SCOPED_TRACE("seed " + std::to_string(nSeed));
        std::mt19937 random(nSeed);
        OZSequence sequence(f);
        if (arg_bDecks)
            sequence.OpenProject();
        std::string sTaken;
        for (uint32_t nStep = 0; nStep < arg_nSteps; ++nStep)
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
                      step.eKind != kCut && step.eKind != kCopy && step.eKind != kPasteCut && step.eKind != kCopyRack &&
                      step.eKind != kCutRack && step.eKind != kCopyChannels && step.eKind != kCutChannels &&
                      step.eKind != kNewProject && step.eKind != kTakeChange && step.eKind != kDragCopy));
            sTaken += Describe(step) + "; ";
            SCOPED_TRACE(sTaken);
            sequence.Take(step);
            ++nSteps;
            ++mapKinds[step.eKind];
            if (testing::Test::HasFailure())
                return;
        }
        nPastesAcross += sequence.PastesAcross();
        nSharedTakes += sequence.SharedTakes();
        for (const auto& [nWay, nCount] : sequence.TakeWays())
            mapTakeWays[nWay] += nCount;
        nMostFiles = std::max(nMostFiles, sequence.MostFiles());
        nMostReaders = std::max(nMostReaders, sequence.MostReaders());
        nSourceChecks += sequence.SourceChecks();
        for (const auto& [nFormat, nCount] : sequence.TakeFormats())
            mapFormats[nFormat] += nCount;
    }
    std::printf("%u sequences, %u steps%s\n", arg_nSequences, nSteps, arg_bDecks ? ", in the project with decks" : "");
    std::printf("steps by kind:");
    for (const auto& [eKind, nCount] : mapKinds)
        std::printf(" %s %u;", Describe({eKind}).substr(0, Describe({eKind}).find(" ch")).c_str(), nCount);
    std::printf("\npastes of copies after takes of the same names came in or the project changed: %u; the most "
                "takes a project's folder held: %u\n",
                nPastesAcross, static_cast<unsigned>(nMostFiles));
    if (arg_bDecks)
    {
        std::printf(
            "takes decks got by way (disk file, recorded, overdubbed, on a share recorded, held overdubbed, new "
            "recording):");
        for (uint32_t nWay = 0; nWay < OZSequence::kTakeWays; ++nWay)
            std::printf(" %u", mapTakeWays[nWay]);
        std::printf("; on a share: %u\ntakes from the disk by format:", nSharedTakes);
        for (const auto& [nFormat, nCount] : mapFormats)
            std::printf(" %s %u;", OZTest::TakeFormatName(static_cast<OZTest::eTakeFormat>(nFormat)), nCount);
        std::printf("\nthe most readers' copies a project's folder held: %u; decks found reading their take's own "
                    "bytes: %u\n",
                    static_cast<unsigned>(nMostReaders), static_cast<unsigned>(nSourceChecks));
    }
}

// Devices that can no longer be built, saves and reopens among the edits and undos.
TEST(DeviceHistory, RandomSequencesGiveWhatTheModelGives)
{
    RunRandomSequences(300, 24, false);
}

// The same in the project with decks, with rack files, device files and other projects whose takes
// have the project's names and other frames; each deck's frames are checked at every step.
TEST(DeviceHistory, RandomSequencesWithDecksKeepEachTakesNameFramesAndOneCopy)
{
    RunRandomSequences(100, 30, true);
}

// Two files whose takes were embedded under one name (by hand, or by another program), the project
// and a rack file, brought into one project: a save keeps both takes, each under a name of its own,
// so that each deck plays its own frames after a reopen, and the next save keeps the names. Names
// that differ only in case are two names (the reader keeps them apart); a name of 255 characters
// that has to make room for a GUID loses its beginning.
TEST(DeviceHistory, TakesNamedAlikeInTwoFilesKeepTheirOwnFramesThroughSaves)
{
    const OZStrW sLong = OZStrW(246, L'L') + L".wav";
    const struct
    {
        const char* pszName;
        OZStrW sProjectTake;
        OZStrW sRackTake;
    } aCases[] = {
        {"one name", L"Take.wav", L"Take.wav"},
        {"one name made by a save", Takes()[0].sName, Takes()[0].sName},
        {"a name of 250 characters", sLong, sLong},
        {"names that differ in case", L"Take.wav", L"TAKE.wav"},
    };
    OZBatteryFixture f(kChannels);
    OZSettingsStore::SetFilePath(OZTapeDeck::kSkinId,
                                 DeviceTest::RootFolder() + L"skins\\default\\devices\\tapedeck.xml");
    const OZStrW sProject = f.Harness().TempFolder().Path(L"alike.nxp");
    const OZStrW sRack = f.Harness().TempFolder().Path(L"alike.nxr");
    const OZStrW sScratch = f.Harness().TempFolder().Path(L"scratch.wav");
    const std::vector<uint64_t> vnProjectFrames = {Takes()[1].nFrames};
    const std::vector<uint64_t> vnRackFrames = {Takes()[2].nFrames};
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        WriteContainer(sProject, sScratch, "project", ChannelXml(DeckXml(1, rCase.sProjectTake)),
                       {{rCase.sProjectTake, Takes()[1].sBytes}});
        WriteContainer(sRack, sScratch, "rack", RackDevicesXml(DeckXml(2, rCase.sRackTake)),
                       {{rCase.sRackTake, Takes()[2].sBytes}});
        OpenProjectFile(f, sProject);
        EXPECT_EQ(f.Channel(2).RackLoad(sRack, 0), 1);
        OZBatteryFixture::Pass();
        WaitDecks(f);
        ASSERT_EQ(DeckFrames(f, 0), vnProjectFrames);
        ASSERT_EQ(DeckFrames(f, 2), vnRackFrames);

        SaveProjectFile(f, sProject);
        const std::vector<std::pair<OZStrW, std::string>> vSaved = EmbeddedFiles(sProject);
        ASSERT_EQ(vSaved.size(), 2u);
        EXPECT_EQ(vSaved[0].first, rCase.sProjectTake);
        EXPECT_TRUE(vSaved[0].second == Takes()[1].sBytes);
        EXPECT_TRUE(vSaved[1].second == Takes()[2].sBytes);
        const OZStrW& rsRackName = vSaved[1].first;
        if (rCase.sRackTake != rCase.sProjectTake)
            EXPECT_EQ(rsRackName, rCase.sRackTake);
        else
        {
            // A name as a first embedding makes: a new GUID before the name without its own.
            const OZStrW sBase = WINAL::OZAudioFile::BaseNameGet(rCase.sRackTake) + L".wav";
            EXPECT_LE(rsRackName.size(), 255u);
            const bool bForm =
                rsRackName.size() > 39 && rsRackName[0] == L'{' && rsRackName[37] == L'}' && rsRackName[38] == L'.';
            EXPECT_TRUE(bForm) << Narrow(rsRackName);
            EXPECT_NE(rsRackName.substr(0, 38), rCase.sRackTake.substr(0, 38));
            const OZStrW sKept = bForm ? rsRackName.substr(39) : OZStrW();
            EXPECT_TRUE(sKept.size() >= 5 && sBase.compare(0, sKept.size() - 4, sKept, 0, sKept.size() - 4) == 0 &&
                        sKept.compare(sKept.size() - 4, 4, L".wav") == 0)
                << Narrow(rsRackName);
        }

        for (int nCycle = 0; nCycle < 2; ++nCycle)
        {
            SCOPED_TRACE("reopen " + std::to_string(nCycle + 1));
            CloseProject(f);
            OpenProjectFile(f, sProject);
            EXPECT_EQ(DeckFrames(f, 0), vnProjectFrames);
            EXPECT_EQ(DeckFrames(f, 2), vnRackFrames);
            SaveProjectFile(f, sProject);
            std::vector<OZStrW> vsNames;
            for (const auto& rEntry : EmbeddedFiles(sProject))
                vsNames.push_back(rEntry.first);
            EXPECT_EQ(vsNames, (std::vector<OZStrW>{vSaved[0].first, rsRackName}));
        }
        CloseProject(f);
    }
}

// A deck copied, then a take of the same name with other frames comes in (a rack file read into the
// project, or another project opened): the paste plays the copied frames, the save keeps both takes
// under names of their own, and so does a reopen.
TEST(DeviceHistory, ACopyPastedAfterASameNamedTakeCameInPlaysTheCopiedFrames)
{
    OZBatteryFixture f(kChannels);
    OZSettingsStore::SetFilePath(OZTapeDeck::kSkinId,
                                 DeviceTest::RootFolder() + L"skins\\default\\devices\\tapedeck.xml");
    const OZStrW sProject = f.Harness().TempFolder().Path(L"copied.nxp");
    const OZStrW sOther = f.Harness().TempFolder().Path(L"other.nxp");
    const OZStrW sRack = f.Harness().TempFolder().Path(L"samename.nxr");
    const OZStrW sScratch = f.Harness().TempFolder().Path(L"scratch.wav");
    const OZStrW sName = L"Take.wav";
    const uint64_t nCopied = Takes()[1].nFrames;
    const uint64_t nOther = Takes()[2].nFrames;
    const struct
    {
        const char* pszName;
        bool bAnotherProject;
        std::vector<uint64_t> vnChannel0;   // after the paste
        std::vector<uint64_t> vnChannel2;
    } aCases[] = {
        {"a rack file read", false, {nCopied, nCopied}, {nOther}},
        {"another project opened", true, {nOther, nCopied}, {}},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.pszName);
        WriteContainer(sProject, sScratch, "project", ChannelXml(DeckXml(1, sName)), {{sName, Takes()[1].sBytes}});
        WriteContainer(sOther, sScratch, "project", ChannelXml(DeckXml(2, sName)), {{sName, Takes()[2].sBytes}});
        WriteContainer(sRack, sScratch, "rack", RackDevicesXml(DeckXml(2, sName)), {{sName, Takes()[2].sBytes}});
        OpenProjectFile(f, sProject);
        ASSERT_EQ(DeckFrames(f, 0), std::vector<uint64_t>{nCopied});

        IDevice* piDeck = f.Channel(0).GetRack()->GetDevices()[1];
        piDeck->SetSelected(1);
        f.Battery().CopySelected();
        piDeck->SetSelected(0);
        if (rCase.bAnotherProject)
        {
            CloseProject(f, true);
            OpenProjectFile(f, sOther);
        }
        else
        {
            EXPECT_EQ(f.Channel(2).RackLoad(sRack, 0), 1);
            OZBatteryFixture::Pass();
            WaitDecks(f);
        }

        f.Channel(0).GetRack()->Paste();
        OZBatteryFixture::Pass();
        WaitDecks(f);
        EXPECT_EQ(DeckFrames(f, 0), rCase.vnChannel0);
        EXPECT_EQ(DeckFrames(f, 2), rCase.vnChannel2);

        SaveProjectFile(f, sProject);
        std::set<std::string> setBytes;
        std::set<OZStrW> setNames;
        for (const auto& [sEntry, sBytes] : EmbeddedFiles(sProject))
        {
            setBytes.insert(sBytes);
            setNames.insert(sEntry);
        }
        EXPECT_TRUE(setBytes == (std::set<std::string>{Takes()[1].sBytes, Takes()[2].sBytes}))
            << "the save holds the copied take and the other, and nothing else";
        EXPECT_EQ(setNames.size(), 2u);
        CloseProject(f);
        OpenProjectFile(f, sProject);
        EXPECT_EQ(DeckFrames(f, 0), rCase.vnChannel0);
        EXPECT_EQ(DeckFrames(f, 2), rCase.vnChannel2);
        CloseProject(f);
    }
}

}   // namespace
