/*
 * Shows the MIDI messages the hub records as lines of text in a dockable panel. Refresh copies
 * what is new from the hub's history, formats it and appends it to a bounded queue of lines, which
 * _Show then mirrors into the list control. The hub's writers go on recording during the copy, so
 * Refresh checks afterwards which records were still intact. It runs when the panel is shown and
 * from the posted callback.
 */
#include "rack/midi/OZMIDIMonitor.h"

#include "core/xml/OZXmlDocument.h"
#include "gui/controls/OZListView.h"

#include <atomic>
#include <cstdio>
#include <map>

namespace {

OZStrW Hex(uint32_t arg_nByte)
{
    // Room for two digits and the terminator; the mask keeps a larger value from needing more.
    wchar_t sz[4];
    swprintf(sz, 4, L"%02X", arg_nByte & 0xFF);
    return sz;
}

// Middle C (60) is C4.
OZStrW NoteName(uint32_t arg_nNote)
{
    static const wchar_t* const s_apszNames[12] = {L"C",  L"C#", L"D",  L"D#", L"E",  L"F",
                                                   L"F#", L"G",  L"G#", L"A",  L"A#", L"B"};
    // Signed before the subtraction, so the lowest octave comes out as -1: note 60 gives 60 / 12 -
    // 1 = 4, note 0 gives C-1.
    return OZStrW(s_apszNames[arg_nNote % 12]) + std::to_wstring(static_cast<int32_t>(arg_nNote / 12) - 1) + L" (" +
           std::to_wstring(arg_nNote) + L")";
}

}   // namespace

OZMIDIMonitor::OZMIDIMonitor(OZForm* arg_pParent, OZMIDI* arg_pHub)
    : OZDockable(arg_pParent, "midimon"), _pHub(arg_pHub)
{
}

void OZMIDIMonitor::_Build()
{
    if (_bBuilt || !_pHub)
        return;
    OZXmlDocument doc = OZXmlDocument::New(OZMIDI::FormSkinPath(L"midimon.xml"));
    const OZXmlElement root = doc.GetRoot();
    if (!root.IsValid())
        return;   // no skin: tried again when the panel shows
    _bBuilt = 1;
    ReadSkin(root, this);
    _pList = GetControl<OZListView>("midimon_list");
}

void OZMIDIMonitor::Show(uint32_t arg_bVisible, uint32_t arg_bNotify)
{
    // The skin has to be read before the base class shows the panel, and Refresh has to follow,
    // since it returns at once while the panel is hidden.
    if (arg_bVisible)
        _Build();
    OZDockable::Show(arg_bVisible, arg_bNotify);
    if (arg_bVisible)
        Refresh();
}

void OZMIDIMonitor::_OnPosted(IInterface* arg_piSelf)
{
    if (auto* pMonitor = dynamic_cast<OZMIDIMonitor*>(arg_piSelf))
        pMonitor->Refresh();
}

OZStrW OZMIDIMonitor::FormatMessage(const OZMIDI::MESSAGE& arg_rMessage, const OZStrW& arg_sPort)
{
    // The status is the lowest byte, the data bytes follow: 0x007F3C90 reads as 90 3C 7F, Note On
    // C4 (60) vel 127 on channel 1.
    const uint32_t nStatus = arg_rMessage.nMessage & 0xFF;
    const uint32_t nData1 = arg_rMessage.nMessage >> 8 & 0x7F;
    const uint32_t nData2 = arg_rMessage.nMessage >> 16 & 0x7F;
    const uint32_t nKind = nStatus & 0xF0;
    // Program change and channel pressure carry one data byte, the other channel messages two.
    const uint32_t nDataBytes = nStatus < 0x80 ? 0 : (nKind == 0xC0 || nKind == 0xD0) ? 1 : 2;
    OZStrW sLine = Hex(nStatus);
    if (nDataBytes >= 1)
        sLine += L" " + Hex(nData1);
    if (nDataBytes >= 2)
        sLine += L" " + Hex(nData2);

    OZStrW sPort = arg_sPort;
    if (sPort.empty())
        sPort = arg_rMessage.nPort == OZMIDI::kNoDevice ? OZStrW(L"Port ?")
                                                        : L"Port " + std::to_wstring(arg_rMessage.nPort + 1ull);
    sLine += L"   " + sPort;
    // Without a status byte there is no channel or kind to name: the line ends after the port.
    if (nStatus < 0x80)
        return sLine;
    sLine += L"   Ch " + std::to_wstring((nStatus & 0x0F) + 1) + L"   ";
    const std::wstring s1 = std::to_wstring(nData1), s2 = std::to_wstring(nData2);
    switch (nKind)
    {
    case 0x80: return sLine + L"Note Off " + NoteName(nData1) + L" vel " + s2;
    case 0x90: return sLine + L"Note On " + NoteName(nData1) + L" vel " + s2;
    case 0xA0: return sLine + L"Key Pressure " + NoteName(nData1) + L" = " + s2;
    case 0xB0: return sLine + L"Control Change " + s1 + L" = " + s2;
    case 0xC0: return sLine + L"Program Change " + s1;
    case 0xD0: return sLine + L"Channel Pressure " + s1;
    // Pitch bend, low seven bits first: data 0 and 64 give 0, 127 and 127 give +8191. The hub
    // drops statuses from 0xF0 up before recording them.
    default:
    {
        // 14 bits around the centre 8192.
        const int32_t nBend = static_cast<int32_t>(nData1 | nData2 << 7) - 8192;
        return sLine + L"Pitch Bend " + (nBend > 0 ? L"+" : L"") + std::to_wstring(nBend);
    }
    }
}

void OZMIDIMonitor::Refresh()
{
    if (!_pHub || !IsVisible())
        return;   // a hidden panel catches up when it shows
    // Both counts only grow, so their difference is what arrived since the last call: 10 recorded
    // and 7 seen leaves records 7, 8 and 9.
    const uint32_t nTotal = _pHub->GetHistoryTotal();
    uint32_t nNew = nTotal - _nSeen;
    _nSeen = nTotal;
    if (nNew == 0)
        return;
    // Older records have already been overwritten in the ring.
    if (nNew > OZMIDI::kRingSize)
        nNew = OZMIDI::kRingSize;
    OZMIDI::MESSAGE aCopy[OZMIDI::kRingSize];
    const OZMIDI::MESSAGE* pRing = _pHub->GetHistory();
    for (uint32_t i = 0; i < nNew; ++i)
        aCopy[i] = pRing[(nTotal - nNew + i) % OZMIDI::kRingSize];
    // The writer may have come round meanwhile: a record whose slot was claimed again (written or
    // being written) is not the message that was counted, and goes.
    std::atomic_thread_fence(std::memory_order_acquire);
    // Record n loses its slot when record n + kRingSize is claimed, which makes the claimed count
    // at least n + kRingSize + 1.
    const uint32_t nClaimed = _pHub->GetHistoryClaimed();
    // Each port's name is looked up once per refresh.
    std::map<uint32_t, OZStrW> mapPorts;
    for (uint32_t i = 0; i < nNew; ++i)
    {
        if (nClaimed - (nTotal - nNew + i) > OZMIDI::kRingSize)
            continue;
        const OZMIDI::MESSAGE& rMessage = aCopy[i];
        auto it = mapPorts.find(rMessage.nPort);
        if (it == mapPorts.end())
        {
            const OZStrW sName = rMessage.nPort == OZMIDI::kNoDevice ? OZStrW() : MIDI::GetMidiName(rMessage.nPort, 1);
            it = mapPorts.emplace(rMessage.nPort, sName).first;
        }
        _dqLines.push_back(FormatMessage(rMessage, it->second));
    }
    while (_dqLines.size() > kLines)
        _dqLines.pop_front();
    _Show();
}

void OZMIDIMonitor::_Show()
{
    if (!_pList)
        return;
    // Scrolled to the end (or with nothing to scroll), the list keeps showing the newest line.
    const bool bFollow = _pList->GetExtent().height <= _pList->GetBounds()->height || _pList->GetVertPos() >= 0.999f;
    // Rows are reused once the queue is full: if A B C becomes B C D, nothing is added and the
    // three rows get new texts.
    const size_t nHave = _pList->GetItemCount();
    if (nHave < _dqLines.size())
        _pList->AddItems(OZVector<OZStrW>(_dqLines.begin() + static_cast<ptrdiff_t>(nHave), _dqLines.end()));
    const OZVector<OZListView::IItem*> vpItems = _pList->GetItems();
    for (size_t i = 0; i < nHave && i < _dqLines.size(); ++i)
    {
        if (vpItems[i]->GetText() != _dqLines[i])
            vpItems[i]->SetText(_dqLines[i]);
    }
    // Decided before rows were added, as they change the extent; a user who has scrolled up stays
    // there.
    if (bFollow)
        _pList->ScrollVertTo(1.0f);
}
