// The MIDI hub of OZMIDI: ports, the dispatch of Control Changes, MIDI learn, the monitor and the
// message ring.
#include "rack/midi/OZMIDI.h"

#include "app/OZApplication.h"
#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZSettingsStore.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZFormGL.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZModalPhase.h"
#include "rack/midi/OZMIDIMonitor.h"

#include <windows.h>

#include <algorithm>

namespace {

const uint64_t kLearnedFlag = 1ull << 32;

uint64_t PackLearned(const OZMIDI::LINK& arg_rLink, uint32_t arg_nValue)
{
    return kLearnedFlag | uint64_t(arg_rLink.nDevice) << 24 | uint64_t(arg_rLink.nChannel) << 16 |
           uint64_t(arg_rLink.nController) << 8 | arg_nValue;
}

}   // namespace

OZMIDI::OZMIDI(OZForm* arg_pMainForm) : _pMainForm(arg_pMainForm), _activity(nullptr, "activitymidi")
{
    auto* pMonitor = new OZMIDIMonitor(arg_pMainForm, this);
    _piMonitor = OZAutoInterface<OZMIDIMonitor>(pMonitor);
    pMonitor->Release();
    _piLearn = OZMethod<OZMIDI, OZControl*>::Create(this, &OZMIDI::_OnLearn);
    _piReset = OZMethod<OZMIDI, OZControl*>::Create(this, &OZMIDI::_OnReset);
    for (MESSAGE& rMessage : _aRing)
        rMessage = MESSAGE{0, kNoDevice, 0};
    for (MESSAGE& rMessage : _aHistory)
        rMessage = MESSAGE{0, kNoDevice, 0};
    RegisterHandler("midimon", OZMethod<OZMIDI, void>::Create(this, &OZMIDI::ShowMonitor));
}

OZMIDI::~OZMIDI()
{
    _ports.CloseAll();
    // With no port left to request it, the posted work (learn, clicks, the dropped count) is taken
    // back before anything it reads goes: the product deletes the hub outright, so a message still
    // queued would reach freed memory.
    _post.Close();
    // The monitor goes with the hub: out of its parent's child list, and deaf to the ring should a
    // pending refresh still hold it.
    _piMonitor->Detach();
    if (OZForm* pParent = _piMonitor->GetParentForm())
        pParent->ChildRemove(_piMonitor.PObject());
    // The delegates name this hub: whoever still holds one finds it doing nothing harmful only if it
    // is gone from the registry first.
    UnregisterHandler("midimon");
}

void OZMIDI::OpenPorts(const OZVector<OZStrW>& arg_vsNames)
{
    // Asking the system for its ports loads its multimedia library and MIDI driver, which takes long
    // and stays in a host's process once loaded: the hub lists them when it first has a port to
    // open, not when it is built.
    if (!_bPortsListed && !arg_vsNames.empty())
    {
        _bPortsListed = 1;
        for (const OZStrW& sName : MIDI::GetMidiNames(1))
            OZLog::Write(0, L"MIDI-In: " + sName, L"OZMIDI::OZMIDI", __LINE__, OZLog::kInformation);
        for (const OZStrW& sName : MIDI::GetMidiNames(0))
            OZLog::Write(0, L"MIDI-Out: " + sName, L"OZMIDI::OZMIDI", __LINE__, OZLog::kInformation);
    }
    _ports.CloseAll();
    for (const OZStrW& sName : arg_vsNames)
        _ports.Open(sName);
    // Not counted: the hub owns the port layer, which dies with it.
    _ports.ListenerAdd(OZAutoInterface<IOnMIDI>(this, 0));
    _activity.Get();   // resolved here, on the UI thread
}

void OZMIDI::ShowMonitor()
{
    _piMonitor->Show(1, 1);
}

OZStrW OZMIDI::FormSkinPath(const OZStrW& arg_sFileName)
{
    const OZStrW sLearn = OZSettingsStore::GetFilePath(kSkinMidiLearn);
    if (sLearn.empty())
        return OZApplication::GetBaseFolder() + L"skins\\default\\forms\\" + arg_sFileName;
    const size_t nSlash = sLearn.find_last_of(L"\\/");
    if (nSlash == OZStrW::npos)
        return arg_sFileName;
    return sLearn.substr(0, nSlash + 1) + arg_sFileName;
}

// ------------------------------------------------------------------ the MIDI thread

void OZMIDI::OnMIDI(uint32_t arg_nPort, const uint32_t& arg_rnMessage, uint64_t)
{
    const uint32_t nMessage = arg_rnMessage;
    const uint32_t nStatus = nMessage & 0xFF;
    if ((nStatus & 0xF0) == 0xF0)
        return;   // system messages: clock, active sensing and the like
    if (auto* piLamp = dynamic_cast<IEvent*>(_activity.Get()))
        piLamp->Fire(0);   // a plain fire blinks the lamp
    // Ports beyond the table can neither learn nor drive controls.
    if ((nStatus & 0xF0) == 0xB0 && arg_nPort < kDevices)
    {
        const LINK link{arg_nPort, nStatus & 0x0F, (nMessage >> 8) & 0x7F};
        const uint32_t nValue = (nMessage >> 16) & 0x7F;
        if (_pTarget.load(std::memory_order_acquire))
        {
            // The first Control Change wins; the UI thread links it and then dispatches it.
            uint64_t nNone = 0;
            if (_nLearned.compare_exchange_strong(nNone, PackLearned(link, nValue)))
                _post.Request(this);
        }
        else
        {
            _Dispatch(link, nValue);
        }
    }
    _RingWrite(arg_nPort, nMessage);
}

uint32_t OZMIDI::_FireValue(OZControl* arg_pControl, uint32_t arg_nValue)
{
    if (auto* piFloat = dynamic_cast<IEventValue1<float>*>(arg_pControl))
    {
        piFloat->Fire(static_cast<float>(arg_nValue) / 127.0f, 0);
        return 1;
    }
    if (auto* piInt = dynamic_cast<IEventValue1<int>*>(arg_pControl))
    {
        piInt->Fire(arg_nValue >= 64 ? 1 : 0, 0);
        return 1;
    }
    return 0;
}

bool OZMIDI::_IsLinked(const OZControl* arg_pControl, const LINK& arg_rLink)
{
    OZLinkLock lock;
    const OZVector<OZControl*>& rvpEntry = _sLearnTable[IndexOf(arg_rLink)];
    return std::find(rvpEntry.begin(), rvpEntry.end(), arg_pControl) != rvpEntry.end();
}

void OZMIDI::_Dispatch(const LINK& arg_rLink, uint32_t arg_nValue)
{
    if (!_post.IsOwnThread())
    {
        // The controls' setters only store and post off the UI thread: nothing below reaches the
        // table, and the scope keeps every listed control from being torn down.
        OZDispatchScope scope;
        const OZVector<OZControl*>* pvpEntry = scope.Entry(arg_rLink);
        if (!pvpEntry)
            return;
        for (OZControl* pControl : *pvpEntry)
        {
            if (!_FireValue(pControl, arg_nValue) && dynamic_cast<OZButton*>(pControl))
                _QueueClick(pControl, arg_rLink);
        }
        return;
    }
    // On the UI thread the listeners run at once and may change the table (a listener that deletes a
    // linked control): walk a copy, each control checked again before it is fired. Only this thread
    // destroys controls, so a control found linked lives until it is fired.
    const OZVector<OZControl*> vpEntry = EntryOf(arg_rLink);
    for (OZControl* pControl : vpEntry)
    {
        if (!_IsLinked(pControl, arg_rLink))
            continue;
        if (!_FireValue(pControl, arg_nValue) && dynamic_cast<OZButton*>(pControl))
            _QueueClick(pControl, arg_rLink);
    }
}

void OZMIDI::_QueueClick(OZControl* arg_pControl, const LINK& arg_rLink)
{
    while (_bClickWriting.exchange(1, std::memory_order_acquire))
        YieldProcessor();
    const uint32_t nWrite = _nClickWrite.load(std::memory_order_relaxed);
    const bool bRoom = nWrite - _nClickRead.load(std::memory_order_acquire) < kClickQueue;
    if (bRoom)   // else the UI thread is far behind: the click is dropped
    {
        _aClicks[nWrite % kClickQueue] = CLICK{arg_pControl, arg_rLink};
        _nClickWrite.store(nWrite + 1, std::memory_order_release);
    }
    _bClickWriting.store(0, std::memory_order_release);
    if (bRoom)
        _post.Request(this);
}

void OZMIDI::_RingWrite(uint32_t arg_nPort, uint32_t arg_nMessage)
{
    const MESSAGE message{arg_nMessage, arg_nPort, 0};
    // Ports may call from threads of their own: writers take turns, each for a few instructions.
    while (_bRingWriting.exchange(1, std::memory_order_acquire))
        YieldProcessor();
    // The history: claimed before the record changes, so that a reader copying it meanwhile sees the
    // claim.
    const uint32_t nTotal = _nHistoryTotal.load(std::memory_order_relaxed);
    _nHistoryClaimed.store(_nHistoryClaimed.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    _aHistory[nTotal % kRingSize] = message;
    _nHistoryTotal.store(nTotal + 1, std::memory_order_release);
    // The callback's ring never overtakes its reader: a message that finds it full is dropped.
    const uint32_t nWrite = _nRingWrite.load(std::memory_order_relaxed);
    const uint32_t nNext = nWrite + 1 == kRingSize ? 0 : nWrite + 1;
    const bool bFull = nNext == _nRingRead.load(std::memory_order_acquire);
    if (bFull)
    {
        _nDropped.fetch_add(1, std::memory_order_relaxed);
    }
    else
    {
        _aRing[nWrite] = message;
        _nRingWrite.store(nNext, std::memory_order_release);
    }
    _bRingWriting.store(0, std::memory_order_release);
    _piMonitor->RequestRefresh();
    if (bFull)
        _post.Request(this);   // the count is shown from the UI thread
}

void OZMIDI::ReadEvents(OZAudioEngine::MIDIEVENTS& arg_rEvents)
{
    const uint32_t nRead = _nRingRead.load(std::memory_order_relaxed);
    const uint32_t nWrite = _nRingWrite.load(std::memory_order_acquire);
    const uint32_t nEnd = nWrite >= nRead ? nWrite : static_cast<uint32_t>(kRingSize);
    arg_rEvents.pEvents = _aRing + nRead;
    arg_rEvents.nCount = nEnd - nRead;
    _nRingRead.store(nEnd == kRingSize ? 0 : nEnd, std::memory_order_release);
}

void OZMIDI::ReadEvents(OZAudioEngine::MIDIEVENTS& arg_rEvents, MESSAGE (&arg_aCopy)[kRingSize])
{
    const uint32_t nRead = _nRingRead.load(std::memory_order_relaxed);
    const uint32_t nWrite = _nRingWrite.load(std::memory_order_acquire);
    const uint32_t nEnd = nWrite >= nRead ? nWrite : static_cast<uint32_t>(kRingSize);
    for (uint32_t i = nRead; i < nEnd; ++i)
        arg_aCopy[i - nRead] = _aRing[i];
    arg_rEvents.pEvents = arg_aCopy;
    arg_rEvents.nCount = nEnd - nRead;
    _nRingRead.store(nEnd == kRingSize ? 0 : nEnd, std::memory_order_release);
}

// ------------------------------------------------------------------ the UI thread

void OZMIDI::_OnPosted(IInterface* arg_piSelf)
{
    auto* pHub = dynamic_cast<OZMIDI*>(arg_piSelf);
    if (!pHub)
        return;
    pHub->_FinishLearn();
    pHub->_RunClicks();
    pHub->_ReportDropped();
}

void OZMIDI::_ReportDropped()
{
    const uint32_t nDropped = _nDropped.load(std::memory_order_relaxed);
    if (nDropped == _nDroppedShown)
        return;
    _nDroppedShown = nDropped;
    OZLog::Write(0, L"MIDI input too fast: " + std::to_wstring(nDropped) + L" events dropped", L"OZMIDI::_RingWrite",
                 __LINE__, OZLog::kWarning);
}

void OZMIDI::_FinishLearn()
{
    const uint64_t nLearned = _nLearned.exchange(0);
    if (!nLearned)
        return;
    OZControl* pTarget = _pTarget.exchange(nullptr);
    if (!pTarget)
        return;   // the form was closed before the message was handled here
    const LINK link{uint32_t(nLearned >> 24) & 0xFF, uint32_t(nLearned >> 16) & 0xFF, uint32_t(nLearned >> 8) & 0xFF};
    // Shift as the user holds it now, read on the thread whose keyboard state it is.
    const uint32_t bKeep = (GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0;
    SetLink(pTarget, link, bKeep);
    // Links are saved with the controls they move (and a link taken from other controls with theirs).
    Actions::Touch();
    if (_pLearnForm)
    {
        _pLearnForm->SetModalResult(OZForm::kResultCancel);
        _pLearnForm->Close();
    }
    OZLog::Write(0, L"MIDI Learned", L"OZMIDI::OnMIDI", __LINE__, OZLog::kPlain);
    // The learned message moves the controller's controls at once.
    _Dispatch(link, uint32_t(nLearned & 0x7F));
}

void OZMIDI::_RunClicks()
{
    for (;;)
    {
        const uint32_t nRead = _nClickRead.load(std::memory_order_relaxed);
        if (nRead == _nClickWrite.load(std::memory_order_acquire))
            return;
        const CLICK click = _aClicks[nRead % kClickQueue];
        _nClickRead.store(nRead + 1, std::memory_order_release);
        // A click may delete racks and with them other queued buttons: each is checked when its turn
        // comes, and lives until clicked since only this thread destroys controls.
        if (!_IsLinked(click.pControl, click.link))
            continue;
        if (auto* pButton = dynamic_cast<OZButton*>(click.pControl))
        {
            OZAutoInterface<OZButton> piHold(pButton);
            pButton->Click();
        }
    }
}

void OZMIDI::_OnLearn(OZControl* arg_pControl)
{
    OZLog::Write(0, L"MIDI Learn", L"OZMIDI::_OnLearn", __LINE__, OZLog::kAction);
    if (!arg_pControl)
        return;
    OZForm* pBackdrop = OZModalPhase::Begin();
    auto* pForm = new OZFormGL(nullptr, "", 0);
    _pLearnForm = pForm;
    const OZStrW sSkin = OZSettingsStore::GetFilePath(kSkinMidiLearn);
    OZXmlDocument doc = OZXmlDocument::New(sSkin.empty() ? FormSkinPath(L"midilearn.xml") : sSkin);
    pForm->ReadSkin(doc.GetRoot(), this);
    pForm->Show(0, 0);
    OZForm* pCentre = pBackdrop ? pBackdrop : _pMainForm;
    if (pCentre)
    {
        const OZRect& rcMain = *pCentre->GetBounds();
        const OZRect& rcForm = *pForm->GetBounds();
        pForm->MoveTo(static_cast<int32_t>((rcMain.width - rcForm.width) * 0.5 + 0.5),
                      static_cast<int32_t>((rcMain.height - rcForm.height) * 0.5 + 0.5));
    }
    _nLearned.store(0);
    _pTarget.store(arg_pControl, std::memory_order_release);
    pForm->ShowModal(pBackdrop);
    _pTarget.store(nullptr, std::memory_order_release);
    _nLearned.store(0);
    // The layer's list holds the form since the loop began: it leaves it and dies here.
    if (OZForm* pParent = pForm->GetParentForm())
        pParent->ChildRemove(pForm);
    _pLearnForm = nullptr;
    pForm->Release();
    OZModalPhase::End();
}
