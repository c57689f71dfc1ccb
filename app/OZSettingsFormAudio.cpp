// The audio page of the settings form: the driver list, the rates the open driver supports, what it
// offers (channels, sample format, buffer limits) and the buffer length. Every choice here acts on
// the engine and is stored at once; the page always describes the layer the engine runs now.
#include "app/OZSettings.h"

#include "audio/OZAudioEngine.h"
#include "audio/WinALFactory.h"
#include "core/localisation/OZLoc.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZTrackBar.h"

#include <algorithm>
#include <string>

namespace {

// The value of the list's headings and separator: no driver type.
const uint64_t kNoValue = ~0ull;

// The texts of the sample-format codes; null where the code has none.
const wchar_t* FormatText(uint32_t arg_nFormat)
{
    switch (arg_nFormat)
    {
    case WINAL::kSampleFormatFloat64: return L"64-bit Float";
    case WINAL::kSampleFormatFloat32: return L"32-bit Float";
    case WINAL::kSampleFormatInt8: return L"8-bit";
    case WINAL::kSampleFormatInt16: return L"16-bit";
    case WINAL::kSampleFormatInt24: return L"24-bit";
    case WINAL::kSampleFormatInt32: return L"32-bit";
    default: return nullptr;
    }
}

OZStrW Decimal(uint64_t arg_nValue)
{
    return std::to_wstring(arg_nValue);
}

// The track moves in steps of this many frames from the minimum: every round length lies on a step.
const uint32_t kBufferStep = 64;

// The length the middle of the scale names: the power of two nearest the middle that lies on a step
// of the track within the limits; the plain middle when there is none.
uint32_t ScaleMiddle(const WINAL::BUFFER& arg_rsBuffer)
{
    const uint32_t nMiddle = arg_rsBuffer.nMinimum + (arg_rsBuffer.nMaximum - arg_rsBuffer.nMinimum) / 2;
    uint32_t nBest = nMiddle;
    uint32_t nBestDistance = ~0u;
    for (uint32_t nPower = 1; nPower != 0 && nPower <= arg_rsBuffer.nMaximum; nPower <<= 1)
    {
        if (nPower < arg_rsBuffer.nMinimum || (nPower - arg_rsBuffer.nMinimum) % kBufferStep != 0)
            continue;
        const uint32_t nDistance = nPower > nMiddle ? nPower - nMiddle : nMiddle - nPower;
        if (nDistance < nBestDistance)
            nBest = nPower, nBestDistance = nDistance;
    }
    return nBest;
}

OZListView::IItem* AddEntry(OZComboBox* arg_pCombo, const OZStrW& arg_sText, uint64_t arg_nValue,
                            uint32_t arg_bEnabled = 1)
{
    OZMenu::OZMenuList::IItem* pEntry = arg_pCombo->GetMenu().ItemAdd(arg_sText);
    auto* pItem = dynamic_cast<OZListView::IItem*>(pEntry);
    if (pItem)
        pItem->SetData(arg_nValue);
    if (pEntry && !arg_bEnabled)
        pEntry->SetEnabled(0);
    return pItem;
}

}   // namespace

bool OZSettings::_IsPluginMode() const
{
    return _pEngine && _pEngine->IsHosted();
}

bool OZSettings::_IsDriverRunning() const
{
    return _pEngine && (_IsPluginMode() || WINAL::DriverIsSet(_pEngine->AL().DriverGet()));
}

bool OZSettings::_HasDriverNotStarted() const
{
    return _pEngine && !_IsDriverRunning() && WINAL::DriverIsSet(GetDriver());
}

bool OZSettings::_HasDeviceNotFound() const
{
    if (!_pEngine || _IsPluginMode() || !_IsDriverRunning())
        return false;
    WINAL::IWinAL& riLayer = _pEngine->AL();
    return riLayer.DevicePlayingGet() != riLayer.DriverGet().sName;
}

void OZSettings::OZOnDriverSwitch::Fire(const OZComboBox::TEXTID& arg_rItem, uint64_t)
{
    if (_pSettings->_bFilling || _pSettings->_IsPluginMode())
        return;
    _pSettings->SetDriver(WINAL::DRIVER(arg_rItem.first, static_cast<uint32_t>(arg_rItem.second)));
    _pSettings->_UpdateAudioControls();
}

void OZSettings::OZOnSampleRate::Fire(uint64_t arg_nRate, uint64_t)
{
    if (_pSettings->_bFilling || _pSettings->_IsPluginMode())
        return;
    _pSettings->SetSampleRate(static_cast<uint32_t>(arg_nRate));
}

void OZSettings::_FillDrivers()
{
    OZComboBox* pCombo = _pView->Find(_pView->comboAudio, "combo_audio");
    if (!pCombo)
        return;
    pCombo->Clear();
    const OZVector<WINAL::DRIVER> vsDrivers = WINAL::DriversGet();
    const struct
    {
        const wchar_t* pszHeading;
        uint32_t nType;
    } aGroups[] = {{L"- ASIO -", WINAL::kDriverASIO}, {L"- DirectSound -", WINAL::kDriverDirectSound}};
    for (const auto& rGroup : aGroups)
    {
        AddEntry(pCombo, rGroup.pszHeading, kNoValue, 0);
        for (const WINAL::DRIVER& rsDriver : vsDrivers)
        {
            if (rsDriver.nType == rGroup.nType)
                AddEntry(pCombo, rsDriver.sName, rGroup.nType);
        }
    }
    AddEntry(pCombo, L"-", kNoValue, 0);
    const OZStrW sNoDriver = OZLoc::Text(L"settings_audio_no");
    AddEntry(pCombo, sNoDriver, WINAL::kDriverNone);

    pCombo->SetEnabled(_IsPluginMode() ? 0 : 1);
    // A stored driver that did not start is not chosen: choosing its entry tries it again. The box
    // names it all the same (_UpdateAudioControls). Nor is a device that was not found (another one
    // plays), which is not listed: the box names both.
    if (_HasDriverNotStarted() || _HasDeviceNotFound())
        return;
    // Inside a host the page shows the built-in layer, which opens no driver.
    const OZStrW sName = _IsPluginMode() ? sNoDriver : GetDriver().sName;
    OZMenu::OZMenuList& rList = pCombo->GetMenu().GetList();
    const int32_t nIndex = rList.FindItem(sName);
    _bFilling = 1;
    if (nIndex >= 0)
        rList.GetItems()[static_cast<size_t>(nIndex)]->Select(1);
    _bFilling = 0;
}

void OZSettings::_UpdateAudioControls()
{
    if (!_pView || !_pEngine)
        return;
    WINAL::IWinAL& riLayer = _pEngine->AL();
    // A stored driver that did not start (it may be gone) is named, with what became of it.
    OZComboBox* pDrivers = _pView->Find(_pView->comboAudio, "combo_audio");
    if (pDrivers && _HasDriverNotStarted())
        pDrivers->SetText(OZLoc::Text(L"settings_audio_notstarted", GetDriver().sName));
    else if (pDrivers && _HasDeviceNotFound())
        pDrivers->SetText(
            OZLoc::Text(L"settings_audio_notfound", riLayer.DevicePlayingGet(), riLayer.DriverGet().sName));
    _FillSampleRates();
    _ShowAudioInfo();
    const bool bPluginMode = _IsPluginMode();
    if (OZButton* pPanel = _pView->Find<OZButton>("btn_audio_cp"))
        pPanel->SetEnabled(!bPluginMode && riLayer.ControlPanelAvailable() ? 1 : 0);
    if (OZTrackBar* pTrack = _pView->Find<OZTrackBar>("track_buffer_length"))
        pTrack->SetEnabled(!bPluginMode && riLayer.DriverGet().nType == WINAL::kDriverDirectSound ? 1 : 0);
}

void OZSettings::_FillSampleRates()
{
    OZComboBox* pCombo = _pView->Find(_pView->comboAudioSampleRate, "combo_audio_samplerate");
    if (!pCombo || !_pEngine)
        return;
    WINAL::IWinAL& riLayer = _pEngine->AL();
    pCombo->Clear();
    for (const uint32_t nRate : OZSettings::kSampleRates)
    {
        if (riLayer.SampleRateSupported(nRate))
            AddEntry(pCombo, Decimal(nRate), nRate);
    }
    _bFilling = 1;
    pCombo->SelectById(riLayer.SampleRate());
    _bFilling = 0;
    pCombo->SetEnabled(_IsPluginMode() || !_IsDriverRunning() ? 0 : 1);
}

void OZSettings::_ShowAudioInfo()
{
    WINAL::IWinAL& riLayer = _pEngine->AL();
    if (!_IsDriverRunning())
    {
        // Nothing here would be true of the chosen driver: the page says it does not run.
        if (OZLabel* pInfo = _pView->Find<OZLabel>("lbl_audioinfo"))
            pInfo->SetText(OZLoc::Text(L"settings_audio_stopped"));
        for (const char* pszName : {"lbl_buffer_min", "lbl_buffer_cur", "lbl_buffer_max"})
        {
            if (OZLabel* pLabel = _pView->Find<OZLabel>(pszName))
                pLabel->SetText(OZStrW());
        }
        if (OZLabel* pLabel = _pView->Find<OZLabel>("lbl_buffer"))
            pLabel->SetText(OZLoc::Text(L"settings_audio_buffer", OZLoc::Text(L"not_available")));
        if (OZTrackBar* pTrack = _pView->Find<OZTrackBar>("track_buffer_length"))
            pTrack->SetValue(0.0f, 1);
        return;
    }
    const OZChannelNameLists sNames = riLayer.ChannelNamesGet();
    const WINAL::BUFFER sBuffer = riLayer.BufferSizesGet();

    OZStrW sInfo = OZLoc::Text(L"settings_audio_inputs") + L" " + Decimal(sNames.vsInputs.size()) + L"\n" +
                   OZLoc::Text(L"settings_audio_outputs") + L" " + Decimal(sNames.vsOutputs.size()) + L"\n";
    const uint32_t nFormat = riLayer.SampleFormatGet();
    if (nFormat == WINAL::kSampleFormatNone)
        sInfo += OZLoc::Text(L"settings_audio_sample", OZLoc::Text(L"not_available"));
    else if (const wchar_t* pszFormat = FormatText(nFormat))
        sInfo += OZLoc::Text(L"settings_audio_sample", pszFormat);
    if (OZLabel* pInfo = _pView->Find<OZLabel>("lbl_audioinfo"))
        pInfo->SetText(sInfo);

    const uint32_t nMiddle = ScaleMiddle(sBuffer);
    const struct
    {
        const char* pszName;
        uint32_t nFrames;
    } aScale[] = {
        {"lbl_buffer_min", sBuffer.nMinimum},
        {"lbl_buffer_cur", nMiddle},
        {"lbl_buffer_max", sBuffer.nMaximum},
    };
    for (const auto& rLabel : aScale)
    {
        if (OZLabel* pLabel = _pView->Find<OZLabel>(rLabel.pszName))
            pLabel->SetText(Decimal(rLabel.nFrames));
    }
    // The middle label stands centred under the handle's place for its length.
    OZLabel* pMiddle = _pView->Find<OZLabel>("lbl_buffer_cur");
    OZTrackBar* pTrack = _pView->Find<OZTrackBar>("track_buffer_length");
    if (pMiddle && pTrack && pTrack->GetHandle() && sBuffer.nMaximum > sBuffer.nMinimum)
    {
        const OZRect& rcTrack = *pTrack->GetBounds();
        const OZRect& rcLabel = *pMiddle->GetBounds();
        const int32_t nHandle = pTrack->GetHandle()->GetBounds()->width;
        const float fPosition =
            static_cast<float>(nMiddle - sBuffer.nMinimum) / static_cast<float>(sBuffer.nMaximum - sBuffer.nMinimum);
        const int32_t nCentre = rcTrack.left + nHandle / 2 +
                                static_cast<int32_t>(fPosition * static_cast<float>(rcTrack.width - nHandle) + 0.5f);
        pMiddle->SetBounds(nCentre - rcLabel.width / 2, rcLabel.top, rcLabel.width, rcLabel.height);
    }
    _ShowBufferLength(sBuffer.nLength);
}

void OZSettings::_ShowBufferLength(uint32_t arg_nFrames)
{
    WINAL::IWinAL& riLayer = _pEngine->AL();
    const uint32_t nRate = riLayer.SampleRate();
    const uint32_t nMilliseconds =
        nRate ? static_cast<uint32_t>(static_cast<float>(arg_nFrames) * 1000.0f / static_cast<float>(nRate)) : 0;
    if (OZLabel* pLabel = _pView->Find<OZLabel>("lbl_buffer"))
        pLabel->SetText(OZLoc::Text(L"settings_audio_buffer",
                                    Decimal(arg_nFrames) + L" " + OZLoc::Text(L"units_samples") + L" (" +
                                        Decimal(nMilliseconds) + L" " + OZLoc::Text(L"units_msec") + L")"));

    const WINAL::BUFFER sBuffer = riLayer.BufferSizesGet();
    if (OZTrackBar* pTrack = _pView->Find<OZTrackBar>("track_buffer_length"))
    {
        const float fPosition = sBuffer.nMaximum > sBuffer.nMinimum
                                    ? (static_cast<float>(arg_nFrames) - static_cast<float>(sBuffer.nMinimum)) /
                                          static_cast<float>(sBuffer.nMaximum - sBuffer.nMinimum)
                                    : 0.0f;
        pTrack->SetValue(fPosition, 1);
    }
    // A layer without a length (no driver, or inside a host) would only overwrite the stand-alone
    // program's choice with nothing.
    if (arg_nFrames != 0 && !_IsPluginMode())
        SetAudioBuffer(arg_nFrames);
}

void OZSettings::_OnBufferTrack(float arg_fPosition)
{
    if (!_pView || !_pEngine || _IsPluginMode())
        return;
    const WINAL::BUFFER sBuffer = _pEngine->AL().BufferSizesGet();
    const uint32_t nRange = sBuffer.nMaximum > sBuffer.nMinimum ? sBuffer.nMaximum - sBuffer.nMinimum : 0;
    const float fFrames = static_cast<float>(nRange) * arg_fPosition + static_cast<float>(sBuffer.nMinimum);
    // To the nearest step, so that the round lengths of the scale can be taken.
    uint32_t nFrames = std::max(sBuffer.nMinimum, static_cast<uint32_t>(fFrames));
    const uint32_t nSteps = (nFrames - sBuffer.nMinimum + kBufferStep / 2) / kBufferStep;
    nFrames = std::min(sBuffer.nMaximum, sBuffer.nMinimum + nSteps * kBufferStep);
    _ShowBufferLength(nFrames);
}

void OZSettings::_OnControlPanel()
{
    if (_pEngine && !_IsPluginMode())
        _pEngine->AL().ControlPanelShow();
}
