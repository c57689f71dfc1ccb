/*
 * Sets up a rack list with its channels for a test, takes it down again in a fixed order, and
 * keeps message boxes and file dialogs from blocking the test. The fixture holds an answerer
 * without answers, which closes boxes; a test's own answerer takes over while it exists. Undo
 * actions and clipboard are program-wide, so the fixture empties them at both ends.
 */
#include "support/BatteryTestSupport.h"

#include "core/objects/OZWinUIContext.h"
#include "core/system/OZClipboard.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZForm.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZModalPhase.h"

#include <cwchar>

namespace BatteryTest {

OZBatteryFixture::OZBatteryFixture(uint32_t arg_nChannels, bool arg_bMake) : _harness(4, 4)
{
    Actions::Clear();
    Clipboard::Set(nullptr);
    OZSettingsStore::SetFilePath(OZModalPhase::kFileMessageBox,
                                 DeviceTest::RootFolder() + L"skins\\default\\forms\\messagebox.xml");
    _pAnswers.reset(new OZAnswers({}));
    _pMixer.reset(new OZMixer(nullptr, &_harness.Engine(), OZAutoInterface<IEvent>()));
    _piPicks = OZAutoInterface<OZChannelPicks>(new OZChannelPicks(), 1);
    _piPicks->Release();
    if (arg_bMake)
        Make(nullptr, arg_nChannels);
}

void OZBatteryFixture::Make(OZForm* arg_pParent, uint32_t arg_nChannels)
{
    // The channels are given the rack list's pointer, so it is made before them; its events are
    // connected once they exist.
    _piBattery = OZAutoInterface<OZBattery>(new OZBattery(arg_pParent, arg_pParent, &_harness.Engine(),
                                                          OZAutoInterface<IEvent>(_piPicks.PObject()),
                                                          OZAutoInterface<IEvent>()),
                                            1);
    _piBattery->Release();
    OZControl* pStrips = new OZControl(_harness.Parent());
    pStrips->Release();   // the parent holds it
    pStrips->SetBounds(0, 0, 64 * 32, 320);
    OZXmlDocument doc = OZXmlDocument::New(DeviceTest::DataPath(L"mixer\\mixer.xml"));
    for (uint32_t i = 0; i < arg_nChannels; ++i)
        _vpChannels.push_back(new OZChannel(_pMixer.get(), _piBattery.PObject(), &_harness.Engine(), i,
                                            OZAutoInterface<IEvent>(), doc.GetRoot().FirstChild("channelstyle"),
                                            pStrips));
    if (arg_pParent)
        _piBattery->_SetupShading();
    _piBattery->ConnectEvents();
}

// The layer's thread stops first. The rack list is cleared while the channels still exist and let
// go after they are deleted, the mixer last, since the channels were given pointers to both. Each
// Pass() works off queued releases before the next step.
OZBatteryFixture::~OZBatteryFixture()
{
    _harness.Layer().StopThread();
    Clipboard::Set(nullptr);
    Actions::Clear();
    Pass();
    if (_piBattery)
        _piBattery->Clear();
    Pass();
    for (OZChannel* pChannel : _vpChannels)
        delete pChannel;
    _piBattery = nullptr;
    Pass();
    _pMixer.reset();
}

OZRack* OZBatteryFixture::AddRack(uint32_t arg_nChannel, const std::vector<float>& arg_vfGains)
{
    const OZTestRackStates states({OZInput::kNone, OZOutput::kNone, arg_vfGains});
    Channel(arg_nChannel).RackAdd(&states.Get());
    return Channel(arg_nChannel).GetRack();
}

// A null rack gives an empty list. Devices of other types are skipped, so an index here is not the
// device's index in the rack.
std::vector<float> OZBatteryFixture::Gains(const OZRack* arg_pRack)
{
    std::vector<float> vfGains;
    if (!arg_pRack)
        return vfGains;
    for (IDevice* piDevice : arg_pRack->GetDevices().Devices())
    {
        if (auto* pTest = dynamic_cast<OZTestDevice*>(piDevice))
            vfGains.push_back(pTest->GetTestState().GetGain().GetValue());
    }
    return vfGains;
}

// ------------------------------------------------------------------ answers

OZAnswers* OZAnswers::_spCurrent = nullptr;

// Answerers form a stack through _pOuter, so they must end in reverse order. The timer has no
// window: its ticks arrive through whatever message loop this thread runs, a box's own included.
OZAnswers::OZAnswers(std::vector<std::string> arg_vsAnswers) : _vsAnswers(std::move(arg_vsAnswers))
{
    _pOuter = _spCurrent;
    _spCurrent = this;
    _nTimer = SetTimer(nullptr, 0, 20, &OZAnswers::_OnTimer);
}

OZAnswers::~OZAnswers()
{
    KillTimer(nullptr, _nTimer);
    _spCurrent = _pOuter;
}

void CALLBACK OZAnswers::_OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    OZAnswers* pThis = _spCurrent;
    auto* pText = OZWinUIContext::_sDefault.GetControl<OZLabel>("msgtext");
    if (!pThis || !pText)
        return;   // no box up (an answered box ends before the next tick: its quit comes first)
    pThis->_vsTexts.push_back(pText->GetText());
    // Counted before the answer is looked up, so closed boxes count too. With the single answer
    // "dlgYes" the first box (index 0) gets it and the second (index 1) is closed below.
    const size_t nIndex = pThis->_nShown++;
    if (nIndex < pThis->_vsAnswers.size())
    {
        if (OZAutoInterface<IEvent> piAnswer = OZWinUIContext::Lookup(pThis->_vsAnswers[nIndex]))
        {
            piAnswer->Fire(0);
            return;
        }
    }
    if (OZForm* pBox = pText->GetForm(0))
        pBox->Close();
}

bool OZDialogs::_Answer(OPENFILENAMEW& arg_rofn)
{
    // The filter is a run of zero-terminated strings ended by an empty one: "WAV\0*.wav\0\0" is
    // recorded as "WAV|*.wav|", also when the dialog is then cancelled.
    OZStrW sFilter;
    for (const wchar_t* p = arg_rofn.lpstrFilter; p && *p; p += wcslen(p) + 1)
        sFilter += OZStrW(p) + L"|";
    vsFilters.push_back(sFilter);
    if (qAnswers.empty())
        return false;
    const OZStrW sAnswer = qAnswers.front();
    qAnswers.pop_front();
    if (sAnswer.empty())
        return false;
    wcsncpy(arg_rofn.lpstrFile, sAnswer.c_str(), arg_rofn.nMaxFile - 1);
    return true;
}

}   // namespace BatteryTest
