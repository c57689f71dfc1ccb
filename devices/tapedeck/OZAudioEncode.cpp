#include "devices/tapedeck/OZAudioEncode.h"

#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZSettingsStore.h"
#include "core/text/OZString.h"
#include "core/xml/OZXmlDocument.h"
#include "devices/OZDeviceFrame.h"
#include "gui/OZFormGL.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZCaption.h"
#include "gui/controls/OZCheckBox.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZModalPhase.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZWheel.h"

#include <windows.h>

#include <cwctype>

const uint32_t OZAudioEncode::kRates[11] = {8000,  11025, 16000, 22050,  32000, 44100,
                                            48000, 88200, 96000, 176400, 192000};

namespace {

// The selected item's value of a combo box (0 without a selection).
uint32_t SelectedRate(OZComboBox* arg_pCombo)
{
    if (!arg_pCombo)
        return 0;
    const OZVector<OZListView::IItem*> vpItems = arg_pCombo->GetMenu().GetList().GetSelectedItems();
    return vpItems.empty() ? 0 : static_cast<uint32_t>(vpItems.front()->GetData());
}

// WAV keeps the samples as they are: neither quality nor rate apply to it.
bool IsWav(const OZStrW& arg_sPath)
{
    OZStrW sExtension = OZFileSystem::GetExtension(arg_sPath, 0);
    for (wchar_t& rc : sExtension)
        rc = static_cast<wchar_t>(std::towlower(rc));
    return sExtension == L"wav";
}

// The dialog's form: a close asked for while an export runs is an abort.
class OZEncodeForm : public OZFormGL
{
public:
    explicit OZEncodeForm(OZAudioEncode& arg_rOwner) : OZFormGL(nullptr, "", 0), _rOwner(arg_rOwner) {}
    uint32_t CanClose() override { return _rOwner._OnCloseAsked(); }

private:
    OZAudioEncode& _rOwner;
};

}   // namespace

OZAudioEncode::OZAudioEncode(const OZAutoInterface<WINAL::IAudioFile>& arg_rpiFile, const OZStrW& arg_sPath)
    : _sPath(arg_sPath), _barProgress(this, "progressBar"), _piFile(arg_rpiFile)
{
    if (!_sPath.empty())
        _RunModal();
}

OZAudioEncode::~OZAudioEncode()
{
    _JoinWorker();
}

// ------------------------------------------------------------------ the modal phase

void OZAudioEncode::_RunModal()
{
    OZForm* pBackdrop = OZModalPhase::Begin();
    _pForm = _BindControls();
    if (pBackdrop)
    {
        const OZRect& rcBackdrop = *pBackdrop->GetBounds();
        const OZRect& rcForm = *_pForm->GetBounds();
        _pForm->MoveTo(static_cast<int32_t>(static_cast<float>(rcBackdrop.width - rcForm.width) * 0.5f + 0.5f),
                       static_cast<int32_t>(static_cast<float>(rcBackdrop.height - rcForm.height) * 0.5f + 0.5f));
    }
    OZAudioEncode* pOuter = s_pRunning;
    s_pRunning = this;
    _pForm->ShowModal(pBackdrop);
    s_pRunning = pOuter;
    // The worker closed the form after storing its result; it may still be on its way out of the
    // export: the form and this dialog stay until it has gone.
    _JoinWorker();
    if (OZForm* pParent = _pForm->GetParentForm())
        pParent->ChildRemove(_pForm);
    _pForm->Release();
    _pForm = nullptr;
    OZModalPhase::End();
}

OZFormGL* OZAudioEncode::_BindControls()
{
    OZFormGL* pForm = new OZEncodeForm(*this);
    OZXmlDocument doc = OZXmlDocument::New();
    const OZStrW sSkin = OZSettingsStore::GetFilePath(kSkinId);
    if (!sSkin.empty() && doc.Load(sSkin))
        pForm->ReadSkin(doc.GetRoot(), this);
    pForm->SetCaption(OZLoc::Text(L"audioencode_title"));
    // Hidden until it runs: showing it then gives it the focus.
    pForm->Show(0, 0);
    _barProgress.Get();

    if (OZComboBox* pRates = GetControl<OZComboBox>("combo_samplerate"))
    {
        OZVector<OZComboBox::OZComboMenu::ITEM> vItems;
        for (uint32_t nRate : kRates)
            vItems.push_back({OZString::UIntToStr(nRate), nRate});
        pRates->GetMenu().AddItems(vItems);
        const uint32_t nOwn = _piFile.IsValid() ? _piFile->SampleRateGet() : 0;
        if (!pRates->SelectById(nOwn))
            pRates->SelectById(44100);
    }
    if (OZButton* pEncode = GetControl<OZButton>("btn_encode"))
        OZMethod<OZAudioEncode>::Connect(pEncode->_evClick, this, &OZAudioEncode::_OnEncode, 0);
    if (OZButton* pAbort = GetControl<OZButton>("btn_abort"))
        OZMethod<OZAudioEncode>::Connect(pAbort->_evClick, this, &OZAudioEncode::_OnAbort, 0);
    if (OZWheel* pQuality = GetControl<OZWheel>("wheel_quality"))
        OZMethodValue1<OZAudioEncode, float>::Connect(pQuality->_evValue, this, &OZAudioEncode::_OnQuality, 0);

    if (IsWav(_sPath))
    {
        if (OZWheel* pQuality = GetControl<OZWheel>("wheel_quality"))
            pQuality->SetEnabled(0);
        if (OZComboBox* pRates = GetControl<OZComboBox>("combo_samplerate"))
            pRates->SetEnabled(0);
    }
    return pForm;
}

// ------------------------------------------------------------------ the handlers

void OZAudioEncode::_OnQuality(float arg_fValue)
{
    const float q = arg_fValue;
    if (OZLabel* pHigh = GetControl<OZLabel>("lbl_qhigh"))
        pHigh->SetAlpha(0.9f * q + 0.1f);
    if (OZLabel* pLow = GetControl<OZLabel>("lbl_qlow"))
        pLow->SetAlpha(1.0f - 0.9f * q);
    if (OZLED* pHigh = GetControl<OZLED>("led_qhigh"))
        pHigh->SetState(q == 1.0f ? 1 : 0);
    if (OZLED* pLow = GetControl<OZLED>("led_qlow"))
        pLow->SetState(q == 0.0f ? 1 : 0);
}

OZStrW OZAudioEncode::Summary(float arg_fQuality, uint32_t arg_nRate, uint32_t arg_bWorkArea) const
{
    const float q = arg_fQuality;
    const wchar_t* pszQuality = q == 0.0f   ? L"audioencode_quality_low"
                                : q == 1.0f ? L"audioencode_quality_high"
                                : q > 0.5f  ? L"audioencode_quality_mhigh"
                                            : L"audioencode_quality_mlow";
    OZStrW sText = OZLoc::Text(L"audioencode_output", OZFileSystem::GetFileName(_sPath, 1)) + L"\n";
    sText += OZLoc::Text(L"audioencode_samplerate") + L": " + OZString::UIntToStr(arg_nRate) + L" " +
             OZLoc::Text(L"units_hz") + L"\n";
    sText += OZLoc::Text(L"audioencode_quality") + L": " + OZLoc::Text(pszQuality) + L"\n";
    sText += OZLoc::Text(L"audioencode_bitrate") + L": " + OZLoc::Text(L"not_available") + L"\n";
    sText += OZLoc::Text(arg_bWorkArea ? L"audioencode_range_wa" : L"audioencode_range_full");
    return sText;
}

void OZAudioEncode::_OnEncode()
{
    // The choices are taken here, on the UI thread that owns the controls; the worker gets them as
    // they were when Encode was pressed.
    OZWheel* pQuality = GetControl<OZWheel>("wheel_quality");
    OZCheckBox* pRange = GetControl<OZCheckBox>("check_range_wa");
    _sOptions.nSampleRate = SelectedRate(GetControl<OZComboBox>("combo_samplerate"));
    // The rate list of a WAV target is off and may show another rate than the file's (one the list
    // does not offer): the export converts samples to the rate it is given, so it gets the file's.
    const uint32_t nOwn = _piFile.IsValid() ? _piFile->SampleRateGet() : 0;
    if (IsWav(_sPath) && nOwn != 0)
        _sOptions.nSampleRate = nOwn;
    _sOptions.fQuality = pQuality ? pQuality->GetValue() : 0.5f;
    _sOptions.nReserved = 0;
    _sOptions.nRange = pRange && pRange->GetValue() ? 1 : 0;
    const OZStrW sSummary = Summary(_sOptions.fQuality, _sOptions.nSampleRate, _sOptions.nRange);
    if (OZLabel* pOutput = GetControl<OZLabel>("lbl_output"))
        pOutput->SetText(sSummary);
    _ShowCloseButton(0);
    if (OZGroup* pOptions = GetControl<OZGroup>("group_options"))
        pOptions->SetVisible(0);
    if (OZGroup* pProgress = GetControl<OZGroup>("group_progress"))
        pProgress->SetVisible(1);
    OZDeviceFrame::ShowBar(_barProgress.Cached(), 0.0f);
    if (OZProgressBar* pBar = _barProgress.Cached())
        pBar->SetText(L"0 %");
    // The worker before has answered and its thread has ended before the word is armed: its
    // last steps cannot disarm the new one.
    _StopWorker();
    _JoinWorker();
    _nWord.store(kEncoding, std::memory_order_release);
    _Start();
}

void OZAudioEncode::_OnAbort()
{
    _StopWorker();
    _ShowOptions();
}

uint32_t OZAudioEncode::_OnCloseAsked()
{
    // The worker closes the dialog only after it went idle; anything else that closes it while
    // an export runs means "stop".
    if (_nWord.load(std::memory_order_acquire) != kEncoding)
        return 1;
    _OnAbort();
    return 0;
}

void OZAudioEncode::_ShowOptions()
{
    _ShowCloseButton(1);
    if (OZGroup* pOptions = GetControl<OZGroup>("group_options"))
        pOptions->SetVisible(1);
    if (OZGroup* pProgress = GetControl<OZGroup>("group_progress"))
        pProgress->SetVisible(0);
}

void OZAudioEncode::_ShowCloseButton(uint32_t arg_bVisible)
{
    OZCaption* pCaption = _pForm ? _pForm->GetFrame().GetCaption() : nullptr;
    if (OZControl* pClose = pCaption ? pCaption->GetButton(OZCaption::kClose) : nullptr)
        pClose->SetVisible(arg_bVisible);
}

bool OZAudioEncode::_StopWorker()
{
    uint32_t nEncoding = kEncoding;
    if (!_nWord.compare_exchange_strong(nEncoding, kAbort, std::memory_order_acq_rel))
        return false;   // no worker runs
    while (_nWord.load(std::memory_order_acquire) != kIdle)
        Sleep(10);
    return true;
}

void OZAudioEncode::_Start()
{
    _pWorker = new OZThread(1, this, 0);
    _pWorker->Resume();
}

void OZAudioEncode::_JoinWorker()
{
    if (!_pWorker)
        return;
    _pWorker->Wait();
    _pWorker->Release();
    _pWorker = nullptr;
}

// ------------------------------------------------------------------ the worker

void OZAudioEncode::OnThread(uint64_t)
{
    const WINAL::EXPORTOPTIONS sOptions = _sOptions;
    if (_piFile.IsValid())
        _piFile->SaveAs(_sPath, sOptions, this);
    // An export that ended without its last report (or an abort nobody answered): the worker is
    // idle now, and the UI gets its options back.
    uint32_t nEncoding = kEncoding;
    if (_nWord.compare_exchange_strong(nEncoding, kIdle, std::memory_order_acq_rel))
        _postWorkerGone.Request(static_cast<IInterface*>(this));
    else if (nEncoding == kAbort)
        _nWord.store(kIdle, std::memory_order_release);
}

void OZAudioEncode::_OnWorkerGone(IInterface* arg_piSelf)
{
    auto* pSelf = dynamic_cast<OZAudioEncode*>(arg_piSelf);
    if (pSelf && pSelf->_pForm)
        pSelf->_ShowOptions();
}

uint32_t OZAudioEncode::OnProgress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState,
                                   OZAutoInterface<WINAL::IAudioFile>&)
{
    if (_nWord.load(std::memory_order_acquire) != kEncoding)
    {
        _nWord.store(kIdle, std::memory_order_release);
        return 0;
    }
    const bool bFinished = (arg_nState & 2) != 0;
    // A total of 0 says nothing of the share: none yet, or all of it at the end.
    const double fShare =
        arg_nTotal ? static_cast<double>(arg_nDone) / static_cast<double>(arg_nTotal) : (bFinished ? 1.0 : 0.0);
    OZDeviceFrame::ShowBar(_barProgress.Cached(), OZDeviceFrame::Clamp01(static_cast<float>(fShare)));
    if (OZProgressBar* pBar = _barProgress.Cached())
    {
        const OZStrW sText = OZString::IntToStr(static_cast<int32_t>(fShare < 2.0e7 ? fShare * 100.0 : 2.0e9)) + L" %";
        if (pBar->GetText() != sText)
            pBar->SetText(sText);
    }
    if (!bFinished)
        return 1;
    // The result is there before the dialog closes: the UI reads it as soon as its loop ends.
    _nResult.store(arg_nState & 6, std::memory_order_release);
    _nWord.store(kIdle, std::memory_order_release);
    if (_pForm)
        _pForm->Close();
    return 0;
}
