#include "devices/tapedeck/OZTapeDeck.h"

#include "app/OZApplication.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZStartupOrder.h"
#include "core/xml/OZXmlDocument.h"
#include "core/system/OZSettingsStore.h"
#include "core/undo/OZActions.h"
#include "devices/tapedeck/OZDeckConverter.h"
#include "devices/tapedeck/OZMediaFiles.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "devices/tapedeck/OZTrackBarEx.h"
#include "gui/OZForm.h"
#include "gui/OZFormOS.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZMessageBox.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZWheel.h"
#include "rack/device/OZDeviceFactory.h"
#include "rack/device/OZDeviceFamilies.h"

#include <utility>

OZ_DEVICE_FAMILY(TapeDeck)

namespace {

// The factory's row: "tapedeck" elements, and media files dropped or browsed.
IDevice::IState* StateFromXml(const OZXmlElement& arg_rElement)
{
    return new OZTapeDeck::OZState(arg_rElement);
}
bool IsDeckState(const IDevice::IState* arg_piState)
{
    return dynamic_cast<const OZTapeDeck::OZState*>(arg_piState) != nullptr;
}
IDevice::IState* CloneDeckState(const IDevice::IState* arg_piState)
{
    return new OZTapeDeck::OZState(*static_cast<const OZTapeDeck::OZState*>(arg_piState));
}
IDevice* CreateDeck(OZAudioEngine* arg_pEngine, const IDevice::IState* arg_piState, OZControl* arg_pParent,
                    const IDevice::EVENTS* arg_pEvents)
{
    return new OZTapeDeck(arg_pEngine, arg_pParent, *static_cast<const OZTapeDeck::OZState*>(arg_piState), arg_pEvents);
}
IDevice::IState* StateFromFile(const OZStrW& arg_sPath)
{
    return new OZTapeDeck::OZState(arg_sPath);
}

class OZTapeDeckRow
{
public:
    OZTapeDeckRow()
    {
        OZDeviceFactory::ROW row;
        row.nOrder = OZDeviceFactory::kOrderTapeDeck;
        row.pszType = "tapedeck";
        row.pfnFromXml = &StateFromXml;
        row.pfnIsState = &IsDeckState;
        row.pfnClone = &CloneDeckState;
        row.pfnCreate = &CreateDeck;
        row.pfnExtensions = &GetMediaFileExts;
        row.pfnFromFile = &StateFromFile;
        OZDeviceFactory::Add(row);
    }
    ~OZTapeDeckRow() { OZDeviceFactory::Remove(OZDeviceFactory::kOrderTapeDeck, &CreateDeck); }
    OZTapeDeckRow(const OZTapeDeckRow&) = delete;
    OZTapeDeckRow& operator=(const OZTapeDeckRow&) = delete;
};

const OZTapeDeckRow g_rowTapeDeck OZ_STARTUP(OZ_STARTUP_DEVICES);

using SELECTOR = OZMethodValue1UD<OZTapeDeck, float, OZTapeDeck::eSelector>;

// The blinking pictures of the "rec" switch's on-state icon: the one shown and the one it alternates
// with.
constexpr uint32_t kBlinkShown = OZAnimStyle::kDiffuse;
constexpr uint32_t kBlinkOther = OZAnimStyle::kSpecular;
// The alignment code of icons read from a skin (centred).
constexpr uint32_t kIconAlign = 4;

}   // namespace

// ------------------------------------------------------------------ construction

OZStrW OZTapeDeck::GetDisplayName()
{
    return L"OZ TapeDeck";
}

OZTapeDeck::OZTapeDeck(OZAudioEngine* arg_pEngine, OZControl* arg_pParent, const OZState& arg_rState,
                       const IDevice::EVENTS* arg_pEvents)
    : OZDeviceOZ(OZDeviceInfo::kTypeRecorder, arg_pEngine, new OZState(arg_rState), arg_pEvents, GetDisplayName(),
                 {2, 2}, kSkinId, arg_pParent, kPanelClipLeds | kPanelPowerLed),
      _ssegMin(this, "min"),
      _ssegSec(this, "sec"),
      _ssegMsec(this, "msec"),
      _ssegBeginMin(this, "begin_min"),
      _ssegBeginSec(this, "begin_sec"),
      _ssegBeginMsec(this, "begin_msec"),
      _ssegEndMin(this, "end_min"),
      _ssegEndSec(this, "end_sec"),
      _ssegEndMsec(this, "end_msec"),
      _ssegThresholdInt(this, "recthreshold_int"),
      _ssegThresholdFlt(this, "recthreshold_flt"),
      _barProgress(this, "progressBar"),
      _groupNormal(this, "group_normal"),
      _groupDecode(this, "group_decode"),
      _lblTitle(this, "lbl_title"),
      _lblDecode(this, "lbl_decode"),
      _ssegOutL(this, "sseg_out_l"),
      _ssegOutR(this, "sseg_out_r"),
      _wheelOutL(this, "device_out_L"),
      _wheelOutR(this, "device_out_R"),
      _imgSeparator(this, "img_selector_semicolon_out"),
      _timerBlink(500, OZAutoInterface<OZTimer::IOnTimer>(this, 0), 0)
{
    {
        OZLoadEnd* pEnd = new OZLoadEnd(this);
        _piLoaded = OZAutoInterface<OZLoadEnd>(pEnd);
        pEnd->Release();
        OZDiskNotice* pNotice = new OZDiskNotice(this);
        _piNotice = OZAutoInterface<OZDiskNotice>(pNotice);
        pNotice->Release();
        _disk.SetNotice(&OZDiskNotice::Request, pNotice);
    }
    OZState& rState = GetDeckState();
    // A copied state shares its original's file: this deck reads a copy of the frames it holds (a
    // file from the disk or an embedded take, recorded or overdubbed into or not), never what its
    // name names by now (another take, the disk file without the recording), and never touches the
    // original's play range and position.
    const OZAutoInterface<WINAL::IAudioFile> piHeld = rState.piFile;
    rState.piFile = nullptr;
    _pAudioFile = &rState.fileNull;
    for (auto* pRef : {&_ssegMin, &_ssegSec, &_ssegMsec, &_ssegBeginMin, &_ssegBeginSec, &_ssegBeginMsec, &_ssegEndMin,
                       &_ssegEndSec, &_ssegEndMsec, &_ssegThresholdInt, &_ssegThresholdFlt, &_ssegOutL, &_ssegOutR})
        pRef->Get();
    _barProgress.Get();
    _groupNormal.Get();
    _groupDecode.Get();
    _lblTitle.Get();
    _lblDecode.Get();
    _wheelOutL.Get();
    _wheelOutR.Get();
    _imgSeparator.Get();

    // The position bar, made from the skin's "trackex" element inside "tapetrans".
    {
        OZXmlDocument doc = OZXmlDocument::New();
        const OZStrW sSkin = OZSettingsStore::GetFilePath(kSkinId);
        OZGroup* pGroup = GetControl<OZGroup>("tapetrans");
        if (pGroup && !sSkin.empty() && doc.Load(sSkin))
        {
            const OZXmlElement element = doc.GetRoot().FirstChild().FirstChild("trackex");
            if (element.IsValid())
            {
                _pBar = new OZTrackBarEx(pGroup);
                _pBar->Release();   // the group's child list holds it
                const std::string sId = element.GetAttrStr("id");
                if (!sId.empty())
                    RegisterControl(sId, _pBar);
                _pBar->ReadSkin(element, this);
            }
        }
    }

    // The bindings resolve in this deck's panel (the base handed them its registry); the saved
    // position and limits are read before the deck moves them.
    OZButtonSwitch* pPlay = rState.switchPlay.GetControl();
    OZButtonSwitch* pRec = rState.switchRec.GetControl();
    OZButtonSwitch* pLoop = rState.switchLoop.GetControl();
    OZButtonSwitch* pSync = rState.switchSync.GetControl();
    OZButtonSwitch* pEmbed = rState.switchEmbed.GetControl();
    OZButtonSwitch* pOverdub = rState.switchOverdub.GetControl();
    OZButtonSwitch* pAutoRec = rState.switchAutoRec.GetControl();
    OZWheel* pVol = rState.wheelVol.GetControl();
    OZWheel* pPan = rState.wheelPan.GetControl();
    OZWheel* pThreshold = rState.wheelRecThreshold.GetControl();
    OZTrackBar* pPos = rState.trackPos.GetControl();
    _fSavedBegin = rState.fBegin;
    _fSavedEnd = rState.fEnd;
    _fSavedPos = rState.trackPos.GetValue();
    if (pRec)
    {
        _asBlink[0] = pRec->GetIconLook().GetMapName(kBlinkShown, OZButton::kPre);
        _asBlink[1] = pRec->GetIconLook().GetMapName(kBlinkOther, OZButton::kPre);
    }

    _subscriptions.Value(pVol, this, &OZTapeDeck::_OnEcho);
    _subscriptions.Value(pPan, this, &OZTapeDeck::_OnEcho);
    _subscriptions.Value(pThreshold, this, &OZTapeDeck::_OnRecThreshold);
    _subscriptions.Value(pPos, this, &OZTapeDeck::_OnPosition);
    if (_pBar)
    {
        _subscriptions.Add<OZMethodValue1<OZTapeDeck, float>>(&_pBar->_evLimit1, this, &OZTapeDeck::_OnLimit1);
        _subscriptions.Add<OZMethodValue1<OZTapeDeck, float>>(&_pBar->_evLimit2, this, &OZTapeDeck::_OnLimit2);
    }
    _subscriptions.Value(pPlay, this, &OZTapeDeck::_OnPlay);
    _subscriptions.Value(pRec, this, &OZTapeDeck::_OnRecord);
    _subscriptions.Value(pSync, this, &OZTapeDeck::_OnSync);
    _subscriptions.Value(pLoop, this, &OZTapeDeck::_OnSwitchEcho);
    _subscriptions.Value(pAutoRec, this, &OZTapeDeck::_OnSwitchEcho);
    _subscriptions.Value(pOverdub, this, &OZTapeDeck::_OnSwitchEcho);
    _subscriptions.Value(pEmbed, this, &OZTapeDeck::_OnEmbed);
    const std::pair<const char*, void (OZTapeDeck::*)()> aClicks[] = {
        {"open", &OZTapeDeck::_OnOpen}, {"new", &OZTapeDeck::_OnNew}, {"stop", &OZTapeDeck::_OnStop}};
    for (const auto& [pszName, pMethod] : aClicks)
    {
        OZButton* pButton = GetControl<OZButton>(pszName);
        _subscriptions.Add<OZMethod<OZTapeDeck>>(pButton ? &pButton->_evClick : nullptr, this, pMethod);
    }

    // A deck never comes up playing or armed: a state that says it was is no longer what the deck
    // writes.
    if (rState.switchPlay.GetValue() > 0 || rState.switchRec.GetValue() > 0)
    {
        OZStoppedNotice* pStopped = new OZStoppedNotice;
        _piStopped = OZAutoInterface<OZStoppedNotice>(pStopped);
        pStopped->Release();
        pStopped->post.Request(pStopped);
    }
    // The state holds no file here: the limits go to the whole length, the deck stops, recording
    // is disabled until there is a file.
    _ShowFileInfo();
    if (!rState.sPath.empty())
    {
        _bApplySaved = 1;
        if (piHeld.IsValid())
            _OpenHeld(*piHeld.PObject(), rState.sPath);
        else
            _OpenDialog(rState.sPath);
    }
    else if (piHeld.IsValid() && piHeld->TimeGet(3).nSamples > 0)
    {
        // A copy of a recording never saved: what was recorded, not a new empty recording; the
        // copy may be all that is left of it.
        _bApplySaved = 1;
        _OpenHeld(*piHeld.PObject(), OZStrW());
    }
    else
        _NewRecordingName();
    _OnLimit1(_fSavedBegin);
    _OnLimit2(_fSavedEnd);
    _OnPosition(_fSavedPos);
    _InitOutputs();
    _OnRecThreshold(pThreshold ? pThreshold->GetValue() : rState.wheelRecThreshold.GetValue());
    WINAL::OZAudioBlocksResize(_vOwnBlocks, 2, kBlockFrames);
}

OZTapeDeck::~OZTapeDeck()
{
    _StopDecode();
    _timerBlink.Stop();
    if (std::exchange(_bRunCounted, 0))
        Actions::RunStop();
    if (_piStopped)
        _piStopped->post.Close();
    // The disk thread writes what was recorded, then ends before the file goes.
    _disk.Drain(5000);
    _disk.Stop();
    _LogMisses();
    _piNotice->pDeck = nullptr;
    OZState& rState = GetDeckState();
    rState.File().VideoTargetSet(nullptr);
    // A load's end still on its way finds no deck.
    _piLoaded->pDeck = nullptr;
    // The deck's material leaves the transport's total (the hook no longer counts this deck once
    // its rack let it go).
    if (_pEngine)
        _pEngine->Transport().Update();
    _pAudioFile = nullptr;
    _piAudioFile = nullptr;
}

OZTapeDeck::OZState& OZTapeDeck::GetDeckState()
{
    return *static_cast<OZState*>(_piState);
}

uint32_t OZTapeDeck::_SampleRate() const
{
    return _pEngine ? _pEngine->AL().SampleRate() : 0;
}

HWND OZTapeDeck::_OwnerWindow() const
{
    OZForm* pForm = _pPanel ? _pPanel->GetForm(1) : nullptr;
    auto* pWindow = dynamic_cast<OZFormOS*>(pForm);
    return pWindow ? pWindow->GetHwnd() : nullptr;
}

// ------------------------------------------------------------------ the disk thread's reports

void OZTapeDeck::OZDiskNotice::Request(void* arg_pSelf)
{
    auto* pSelf = static_cast<OZDiskNotice*>(arg_pSelf);
    pSelf->post.Request(pSelf);
}

void OZTapeDeck::OZDiskNotice::_OnPosted(IInterface* arg_piSelf)
{
    auto* pSelf = dynamic_cast<OZDiskNotice*>(arg_piSelf);
    if (pSelf && pSelf->pDeck)
        pSelf->pDeck->_OnWriteRefused();
}

void OZTapeDeck::OZStoppedNotice::_OnPosted(IInterface*)
{
    Actions::Touch();
}

void OZTapeDeck::_OnWriteRefused()
{
    const OZStrW sPath = GetDeckState().File().PathGet();
    OZLog::Write(0, L"Recording stopped: the disk refused to write \"" + sPath + L"\"", L"OZTapeDeck::_OnWriteRefused",
                 __LINE__, OZLog::kError);
    // The recording ends; what was written stays. The user hears of it once.
    _OnPlay(0);
    _OnRecord(0);
    // The disk wrote no more of the take: the deck's length and read-outs show what the file holds,
    // not what was recorded. Posted once "play" is off, so no block records past it afterwards.
    _head.PostLength(_disk.DeckFramesOf(GetDeckState().File().TimeGet(3).nSamples));
    _ShowRecordedRange();
    _ShowTime(1);
    OZMessageBox(4, OZLoc::Text(L"error_cantsavefile", sPath), OZApplication::_sProductName, 4);
}

void OZTapeDeck::_LogMisses()
{
    const uint64_t nMissed = _disk.nMissed.load(std::memory_order_relaxed);
    const uint64_t nDropped = _disk.nDropped.load(std::memory_order_relaxed);
    if (nMissed != _nMissedLogged)
        OZLog::Write(
            0, std::to_wstring(nMissed - _nMissedLogged) + L" frames played as silence: the disk had not read them yet",
            L"OZTapeDeck::_LogMisses", __LINE__, OZLog::kWarning);
    if (nDropped != _nDroppedLogged)
        OZLog::Write(0, std::to_wstring(nDropped - _nDroppedLogged) + L" recorded frames dropped: the disk fell behind",
                     L"OZTapeDeck::_LogMisses", __LINE__, OZLog::kWarning);
    _nMissedLogged = nMissed;
    _nDroppedLogged = nDropped;
}

void OZTapeDeck::_ShowRecordedRange()
{
    const OZPlayHead::HEAD sHead = _head.Get();
    if (_pBar && sHead.nLength)
        _pBar->ShowLimit2(static_cast<float>(sHead.nEnd) / static_cast<float>(sHead.nLength));
    _ShowTime(3);
}

bool OZTapeDeck::DrainToFile(uint32_t arg_nStallMs)
{
    // The disk thread sets the range on the file it uses; only with no disk thread is it set here.
    const OZPlayHead::HEAD sHead = _head.Get();
    const bool bDrained = _disk.DrainSettingRange(arg_nStallMs, sHead.nStart, sHead.nEnd);
    if (!_disk.IsRunning() && GetDeckState().HasFile())
        _disk.RangeSyncDeck(GetDeckState().File(), sHead.nStart, sHead.nEnd);
    return bDrained;
}

size_t OZTapeDeck::StreamingBytes() const
{
    return _disk.MemoryBytes();
}

void OZTapeDeck::SaveXml(OZXmlElement& arg_rElement)
{
    // A save whose recording the disk has not all written fails: the state tells the container.
    OZState& rState = GetDeckState();
    rState.sUnwritten = DrainToFile() ? OZStrW() : _Unwritten();
    OZDeviceOZ::SaveXml(arg_rElement);
    rState.sUnwritten.clear();
}

bool OZTapeDeck::SaveToFile(const OZStrW& arg_sPath)
{
    OZState& rState = GetDeckState();
    rState.sUnwritten = DrainToFile() ? OZStrW() : _Unwritten();
    const bool bSaved = OZDeviceOZ::SaveToFile(arg_sPath);
    rState.sUnwritten.clear();
    return bSaved;
}

// ------------------------------------------------------------------ handlers

void OZTapeDeck::_OnEcho(float)
{
}

void OZTapeDeck::_OnSwitchEcho(int)
{
}

void OZTapeDeck::_OnRecThreshold(float arg_fValue)
{
    OZState& rState = GetDeckState();
    if (OZWheel* pWheel = rState.wheelRecThreshold.GetControl())
        pWheel->SetValue(arg_fValue, 0);
    const float fValue = rState.wheelRecThreshold.GetValue();
    if (OZSSEG* pInt = _ssegThresholdInt.Cached())
        pInt->SetNumber(static_cast<int32_t>(fValue));
    if (OZSSEG* pFlt = _ssegThresholdFlt.Cached())
        pFlt->SetNumber(static_cast<int32_t>(fValue * 100.0f));
}

void OZTapeDeck::_OnPlay(int arg_nValue)
{
    OZState& rState = GetDeckState();
    // A file the engine's rate cannot play stays stopped (it was told when the rate moved).
    if (arg_nValue > 0 && _bOutOfReach.load(std::memory_order_relaxed))
        arg_nValue = 0;
    rState.switchPlay.SetValue(arg_nValue);
    _FollowRunning();
    if (arg_nValue <= 0)
        _LogMisses();
    if (rState.switchRec.GetValue() <= 0)
        return;
    if (arg_nValue > 0)
    {
        // A recording always starts embedded.
        _OnEmbed(1);
        _timerBlink.Start(0);
    }
    else
    {
        _StopBlink();
        _ShowRecordedRange();
    }
}

void OZTapeDeck::_FollowRunning()
{
    // Playing moves the position a save writes, recording grows the take: while "play" is on, the
    // project differs from any file, a save made meanwhile included.
    const uint32_t bRunning = GetDeckState().switchPlay.GetValue() > 0 ? 1 : 0;
    if (bRunning == _bRunCounted)
        return;
    _bRunCounted = bRunning;
    if (bRunning)
        Actions::RunStart();
    else
        Actions::RunStop();
}

void OZTapeDeck::_OnRecord(int arg_nValue)
{
    OZButtonSwitch* pRec = GetDeckState().switchRec.GetControl();
    if (pRec && pRec->IsEnabled())
        pRec->SetValue(arg_nValue);
    // Armed, an empty deck takes its streaming memory; disarmed again, it gives it back.
    _UpdateMemory();
}

void OZTapeDeck::_OnStop()
{
    OZState& rState = GetDeckState();
    _OnPlay(0);
    if (rState.switchRec.GetValue() > 0)
        _StopBlink();
    _OnRecord(0);
    _SetPosition(0);
}

void OZTapeDeck::_OnSync(int arg_nValue)
{
    Sync(arg_nValue > 0 ? 1 : 0);
}

void OZTapeDeck::_OnOpen()
{
    // The user's file replaces whatever the deck was built to load, whose saved limits and position
    // belong to that file; its end is a change (_OnLoadDone). Cancelled, the deck's own load goes on.
    const uint32_t nSerial = _nLoadSerial.load(std::memory_order_acquire);
    const uint32_t bApplySaved = std::exchange(_bApplySaved, 0);
    _OpenDialog(OZStrW());
    if (_nLoadSerial.load(std::memory_order_acquire) == nSerial)
        _bApplySaved = bApplySaved;
}

void OZTapeDeck::_OnNew()
{
    _NewRecordingName();
    // The deck's file is part of the project: a new one is a change the next save writes.
    Actions::Touch();
}

// ------------------------------------------------------------------ transport

void OZTapeDeck::Play(uint32_t arg_bPlay)
{
    if (GetDeckState().switchSync.GetValue() > 0)
        _OnPlay(arg_bPlay ? 1 : 0);
}

void OZTapeDeck::Stop()
{
    if (GetDeckState().switchSync.GetValue() > 0)
        _OnStop();
}

void OZTapeDeck::Record(uint32_t arg_bRecord)
{
    if (GetDeckState().switchSync.GetValue() > 0)
        _OnRecord(arg_bRecord ? 1 : 0);
}

void OZTapeDeck::Sync(uint32_t arg_bSync)
{
    GetDeckState().switchSync.SetValue(arg_bSync ? 1 : 0);
    if (_pEngine)
        _pEngine->Transport().Update();
}

void OZTapeDeck::Seek(uint64_t arg_nPosition)
{
    OZState& rState = GetDeckState();
    if (rState.switchSync.GetValue() <= 0)
        return;
    // A recording deck is never rewound: the rest of its take would overwrite what it holds.
    if (rState.switchPlay.GetValue() > 0 && rState.switchRec.GetValue() > 0)
        return;
    uint64_t nPosition = arg_nPosition;
    // Material of length 0 has nothing to wrap around.
    const uint64_t nLength = _head.Get().nLength;
    if (rState.switchLoop.GetValue() > 0 && nLength != 0)
        nPosition %= nLength;
    _SetPosition(nPosition);
}

void OZTapeDeck::GetTimes(OZAudioTime& arg_rTime)
{
    if (GetDeckState().switchSync.GetValue() <= 0)
    {
        arg_rTime = OZAudioTime();
        return;
    }
    arg_rTime = OZAudioTime(_head.AudioLength(), _SampleRate());
}

OZMenu* OZTapeDeck::_OnPopupMenu()
{
    OZMenu* pMenu = OZDevice::_OnPopupMenu();
    if (!pMenu)
        return pMenu;
    if (OZMenu::OZMenuList::IItem* piItem = pMenu->ItemAdd(OZLoc::Text(L"tapedeck_export")))
    {
        piItem->SetCommand(OZMethod<OZTapeDeck>::Create(this, &OZTapeDeck::_OnExport), 0);
        piItem->SetEnabled(GetDeckState().HasFile());
    }
    return pMenu;
}

void OZTapeDeck::OnEngineSwitch(const OZAudioEngine&)
{
    WINAL::OZAudioBlocksResize(_vOwnBlocks, 2, kBlockFrames);
    // The rings hold at least a second at the new rate; a file at another rate is converted.
    SampleRateSet(_SampleRate());
}

void OZTapeDeck::SampleRateSet(uint32_t)
{
    const uint32_t nRate = _SampleRate();
    // A take goes on at one rate only: the file records no longer once it plays converted.
    WINAL::IAudioFile& rFile = GetDeckState().File();
    if (rFile.SampleRateGet() != 0 && nRate != 0 && rFile.SampleRateGet() != nRate &&
        GetDeckState().switchRec.GetValue() > 0)
    {
        _OnPlay(0);
        _OnRecord(0);
    }
    // A rate the converter cannot reach for the file would play it at the wrong speed: the deck
    // stops and says so as a load of the file would; it plays again once the rate is back in reach.
    const uint32_t nFileRate = rFile.SampleRateGet();
    const uint32_t bOutOfReach = nFileRate != 0 && !OZDeckConverter::Reaches(nFileRate, nRate) ? 1 : 0;
    const uint32_t bWasOutOfReach = _bOutOfReach.load();
    if (bOutOfReach)
    {
        _bOutOfReach.store(1);
        _OnPlay(0);
    }
    if (!_Restart(nullptr))
        OZLog::Write(0, L"The deck keeps its old rate until its disk has written its recording",
                     L"OZTapeDeck::SampleRateSet", __LINE__, OZLog::kError);
    if (bOutOfReach && !bWasOutOfReach)
    {
        const OZStrW sPath = rFile.PathGet();
        OZLog::Write(0,
                     L"Can't load \"" + sPath + L"\": it is at " + std::to_wstring(nFileRate) +
                         L" Hz, which does not play at " + std::to_wstring(nRate) + L" Hz",
                     L"OZTapeDeck::SampleRateSet", __LINE__, OZLog::kError);
        OZMessageBox(4, OZLoc::Text(L"error_cantloadfile", sPath), OZApplication::_sProductName, 4);
    }
    _ShowRecordable();
    _ShowTime(0);
    _ShowTime(1);
    _ShowTime(2);
}

// ------------------------------------------------------------------ output selectors

void OZTapeDeck::_ShowSeparator()
{
    const OZState& rState = GetDeckState();
    if (OZImage* pImage = _imgSeparator.Cached())
        pImage->SetVisible(rState.nStereoOutL.load() != -1 && rState.nStereoOutR.load() != -1 ? 1 : 0);
}

void OZTapeDeck::_InitOutputs()
{
    OZState& rState = GetDeckState();
    const int32_t anRouting[2] = {rState.nStereoOutL.load(), rState.nStereoOutR.load()};
    OZSSEG* const apDisplays[2] = {_ssegOutL.Cached(), _ssegOutR.Cached()};
    OZWheel* const apWheels[2] = {_wheelOutL.Cached(), _wheelOutR.Cached()};
    for (uint32_t i = 0; i < 2; ++i)
    {
        if (apDisplays[i])
        {
            apDisplays[i]->Clear();
            if (anRouting[i] != -1)
                apDisplays[i]->SetNumber(anRouting[i] + 1);
        }
        if (apWheels[i])
        {
            apWheels[i]->SetValue(static_cast<float>(anRouting[i] + 1) * 0.5f, 1);
            _subscriptions.Add<SELECTOR>(&apWheels[i]->_evValue, this, &OZTapeDeck::_OnOutput, i);
        }
    }
    _ShowSeparator();
}

void OZTapeDeck::_OnOutput(float arg_fValue, eSelector arg_eSelector)
{
    OZState& rState = GetDeckState();
    const bool bLeft = arg_eSelector == kSelectorL;
    if (OZWheel* pWheel = bLeft ? _wheelOutL.Cached() : _wheelOutR.Cached())
        pWheel->SetValue(arg_fValue, 0);
    int32_t n = static_cast<int32_t>(OZDeviceFrame::Clamp01(arg_fValue) * 2.0f);
    n = n > 2 ? 2 : n;
    if (OZSSEG* pDisplay = bLeft ? _ssegOutL.Cached() : _ssegOutR.Cached())
    {
        if (n == 0)
            pDisplay->Clear();
        else
            pDisplay->SetNumber(n);
    }
    (bLeft ? rState.nStereoOutL : rState.nStereoOutR).store(n - 1);
    _ShowSeparator();
    // The routing is saved with the deck.
    Actions::Touch();
}

// ------------------------------------------------------------------ record blink

void OZTapeDeck::OnTimer(uint32_t, uint64_t)
{
    _ShowRecordedRange();
    OZButtonSwitch* pRec = GetDeckState().switchRec.GetControl();
    if (!pRec)
        return;
    const OZStrW sShown = pRec->GetIconLook().GetMapName(kBlinkShown, OZButton::kPre);
    const OZStrW sOther = pRec->GetIconLook().GetMapName(kBlinkOther, OZButton::kPre);
    pRec->SetIcon(sOther, kBlinkShown, OZButton::kPre, kIconAlign);
    pRec->SetIcon(sShown, kBlinkOther, OZButton::kPre, kIconAlign);
}

void OZTapeDeck::_StopBlink()
{
    _timerBlink.Stop();
    // The icon ends as the skin made it, whichever picture the blink stopped on.
    if (OZButtonSwitch* pRec = GetDeckState().switchRec.GetControl())
    {
        pRec->SetIcon(_asBlink[0], kBlinkShown, OZButton::kPre, kIconAlign);
        pRec->SetIcon(_asBlink[1], kBlinkOther, OZButton::kPre, kIconAlign);
    }
}
