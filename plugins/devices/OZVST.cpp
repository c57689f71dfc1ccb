// The VST device and its generic parameter panel.
#include "plugins/devices/OZVST.h"

#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZSettingsStore.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZDockable.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZScrollBox.h"
#include "gui/controls/OZTrackBar.h"
#include "plugins/devices/OZPluginState.h"
#include "rack/midi/OZMIDI.h"

#include <algorithm>

// ------------------------------------------------------------------ mailbox

OZVST::OZParamMailbox::OZParamMailbox(OZVST* arg_pDevice, uint32_t arg_nSlots)
    : _pDevice(arg_pDevice), _asSlots(new SLOT[arg_nSlots]), _nSlots(arg_nSlots)
{
}

void OZVST::OZParamMailbox::Store(uint32_t arg_nIndex, float arg_fValue)
{
    if (arg_nIndex >= _nSlots)
        return;
    SLOT& rSlot = _asSlots[arg_nIndex];
    rSlot.fValue.store(arg_fValue, std::memory_order_relaxed);
    rSlot.bPending.store(1, std::memory_order_release);
    _post.Request(this);
}

void OZVST::OZParamMailbox::Deliver()
{
    for (uint32_t i = 0; i < _nSlots && _pDevice; ++i)
    {
        SLOT& rSlot = _asSlots[i];
        if (rSlot.bPending.exchange(0, std::memory_order_acquire))
            _pDevice->_ParamShow(i, rSlot.fValue.load(std::memory_order_relaxed));
    }
}

void OZVST::OZParamMailbox::_OnPosted(IInterface* arg_piSelf)
{
    if (auto* pSelf = dynamic_cast<OZParamMailbox*>(arg_piSelf))
        pSelf->Deliver();
}

// ------------------------------------------------------------------ lifecycle

OZVST::OZVST(uint32_t arg_nInterface, OZAudioEngine* arg_pEngine, OZControl* arg_pParent, OZState* arg_pState,
             const IDevice::EVENTS* arg_pEvents)
    : OZPlugin(arg_nInterface, arg_pEngine, arg_pParent, arg_pState, arg_pEvents),
      _timerRows(30, OZAutoInterface<OZTimer::IOnTimer>(static_cast<OZTimer::IOnTimer*>(this), 0), 0)
{
    OZLamp* pLamp = new OZLamp("editor");
    _piLamp = OZAutoInterface<OZLamp>(pLamp);
    pLamp->Release();
    if (!IsValid())
        return;
    OZParamForward* pForward = new OZParamForward(this);
    _piForward = OZAutoInterface<OZParamForward>(pForward);
    pForward->Release();
    _aiAudioPlugin->OnParamListen(OZAutoInterface<WINAL::IAudioPlugin::IOnParam>(_piForward), 0, 0);
    // The last step of the set-up, which needs the complete device.
    const OZState& rState = GetPluginState();
    if (rState.nEditorExtVis == 1 || rState.HasMidiLinks())
        _CreatePanel();
}

OZVST::~OZVST()
{
    // Once the listener is out no other thread is inside OnParam, or will be.
    if (_aiAudioPlugin && _piForward)
        _aiAudioPlugin->OnParamListen(OZAutoInterface<WINAL::IAudioPlugin::IOnParam>(_piForward), 0, 1);
    _piForward = nullptr;
    _PanelDestroy();
    _piLamp = nullptr;
    _piPhong = nullptr;
    _vpValueLabels.clear();
}

// ------------------------------------------------------------------ the generic panel

OZDockable* OZVST::_CreatePanel()
{
    if (_piGenericPanel)
        return _piGenericPanel.PObject();
    if (!_aiAudioPlugin)
        return nullptr;
    OZForm* pTop = _pPanel ? _pPanel->GetForm(1) : nullptr;
    const OZVector<WINAL::IAudioPlugin::PARAM> vParams = _aiAudioPlugin->ParamGetAll();
    const uint32_t nParams = static_cast<uint32_t>(vParams.size());
    _vpParamControls.assign(nParams, nullptr);
    _vpValueLabels.assign(nParams, nullptr);
    if (nParams == 0)
    {
        OZLog::Write(0, L"viParams -> Plugin doesn't export any parameters", L"OZVST::_CreatePanel", __LINE__,
                     OZLog::kError);
        return nullptr;
    }

    OZXmlDocument doc = OZXmlDocument::New(OZSettingsStore::GetFilePath(kSkinEditor));
    const OZXmlElement root = doc.GetRoot();
    OZDockable* pPanel = new OZDockable(pTop, GetPluginState().sGuid);
    _piGenericPanel = OZAutoInterface<OZDockable>(pPanel);
    pPanel->Release();   // its parent form holds the other reference

    // Lit by the lamp "editor" through a Phong effect, when the graphics layer has one.
    WINGL::IWinGL* piGL = _pPanel && _pPanel->GetRendererHolder() ? _pPanel->GetRendererHolder()->GetWinGL() : nullptr;
    if (piGL)
    {
        const OZAutoInterface<WINGL::IFxBase> piFx = piGL->CreateEffect(WINGL::eFX_Phong, L"fxPhongBump.cgfx");
        _piPhong = OZAutoInterface<WINGL::IFxPhong>::FromFx(piFx);
        if (_piPhong)
        {
            _piPhong->SetLightPosition(0.0f, 0.0f, 200.0f);
            OZSkin::RegisterFx("phongbump_editor", piFx);
        }
    }
    OZMethod<OZVST>::Connect(pPanel->_evSize, this, &OZVST::_OnPanelSize);
    pPanel->ReadSkin(root, this);
    pPanel->SetCaption(_aiAudioPlugin->PathGet().sName);

    // One row per parameter from the template, stacked in the scroll box. The first rows are made now;
    // with more parameters than that, each further row is made when it scrolls into view, so a
    // plug-in with thousands of parameters opens as fast as one with a few.
    _pParamArea = GetControl<OZScrollBox>("params");
    _docEditor = doc;
    _rowStyle = root.FirstChild("paramstyle");
    if (_pParamArea && _rowStyle.IsValid())
    {
        _vsParams = vParams;
        _vbRowMade.assign(nParams, 0);
        _nRowHeight = 0;
        const uint32_t nFirst = std::min(nParams, kRowsAtOnce);
        for (uint32_t i = 0; i < nFirst; ++i)
            _RowMake(i);
        _pParamArea->SetExtent(nullptr);
        if (nFirst < nParams && _nRowHeight > 0)
        {
            OZSize szAll = _pParamArea->GetExtent();
            szAll.height = static_cast<int32_t>(nParams) * _nRowHeight;
            _pParamArea->SetExtentFixed(1);
            _pParamArea->SetExtent(&szAll);
            // The box tells nobody it scrolled: a short timer looks, and makes the rows that came into
            // view. A change the plug-in reports makes its row at once.
            _nRowsOffset = _pParamArea->GetOffsetY();
            _timerRows.Start(0);
        }
        // At most five rows show; the rest scroll.
        const OZRect rcPanel = *pPanel->GetBounds();
        const int32_t nCaption = pPanel->GetFrame().GetCaption()->GetBounds()->height;
        const int32_t nHeight = nCaption +
                                static_cast<int32_t>(std::min<uint32_t>(nParams, kVisibleRows)) * _nRowHeight +
                                2 * pPanel->GetBorder();
        pPanel->SetBounds(rcPanel.left, rcPanel.top, rcPanel.width, nHeight);
    }

    // Where it was, or centred on the window when it was never placed.
    OZPoint ptPosition = GetPluginState().ptEditorExtPos;
    if (ptPosition.x == -1 && ptPosition.y == -1)
    {
        const OZRect* pFrame = pTop ? pTop->GetFrame().GetBounds() : nullptr;
        const OZRect* pBounds = pPanel->GetBounds();
        ptPosition.x = pFrame ? static_cast<int32_t>((pFrame->width - pBounds->width) * 0.5 + 0.5) : 0;
        ptPosition.y = pFrame ? static_cast<int32_t>((pFrame->height - pBounds->height) * 0.5 + 0.5) : 0;
    }
    pPanel->MoveTo(ptPosition.x, ptPosition.y);

    // Changes the plug-in reports off the UI thread wait in the mailbox.
    _MailboxDrop();
    _pMailbox.store(new OZParamMailbox(this, nParams), std::memory_order_release);

    pPanel->Show(GetPluginState().nEditorExtVis == 1 ? 1 : 0, 1);
    return pPanel;
}

void OZVST::_RowMake(uint32_t arg_nIndex)
{
    if (arg_nIndex >= _vbRowMade.size() || _vbRowMade[arg_nIndex])
        return;
    _vbRowMade[arg_nIndex] = 1;
    OZControl* pRow = OZControl::CreateControls(_rowStyle, _pParamArea, this);
    if (!pRow)
        return;
    // Its place in the whole list, wherever the list is scrolled to.
    pRow->MoveTo(0, static_cast<int32_t>(arg_nIndex) * _nRowHeight + _pParamArea->GetOffsetY());
    const WINAL::IAudioPlugin::PARAM& rsParam = _vsParams[arg_nIndex];
    // The newest registration of a name is the row just made.
    _vpValueLabels[arg_nIndex] = GetControl<OZLabel>("lbl_param");
    if (OZGroup* pGroup = GetControl<OZGroup>("group_param"))
        pGroup->GetTitle()->SetText(rsParam.sName);
    if (OZLabel* pUnits = GetControl<OZLabel>("lbl_units"))
        pUnits->SetText(rsParam.sLabel);
    OZTrackBar* pSlider = GetControl<OZTrackBar>("param");
    _vpParamControls[arg_nIndex] = pSlider;
    if (pSlider)
    {
        for (const OZState::PARAMLINK& rLink : GetPluginState().vParamLinks)
        {
            if (rLink.link.IsLinked() && rLink.nIndex == arg_nIndex)
            {
                OZMIDI::SetLink(pSlider, rLink.link, 1);
                break;
            }
        }
        pSlider->SetHint(rsParam.sName, 1);
        pSlider->SetValue(static_cast<float>(rsParam.fValue), 1);
        pSlider->Listen(OZMethodValue1UD<OZVST, float, uint32_t>::Create(this, &OZVST::_OnParamControl), arg_nIndex, 0);
    }
    _ParamLabelUpdate(arg_nIndex);
    if (!_nRowHeight)
        _nRowHeight = pRow->GetBounds()->height;
}

void OZVST::OnTimer(uint32_t, uint64_t)
{
    if (!_pParamArea || _pParamArea->GetOffsetY() == _nRowsOffset)
        return;
    _nRowsOffset = _pParamArea->GetOffsetY();
    _RowsInView();
}

void OZVST::_RowsInView()
{
    if (!_pParamArea || _nRowHeight <= 0)
        return;
    const int32_t nFirst = std::max(0, -_pParamArea->GetOffsetY() / _nRowHeight);
    const int32_t nCount = _pParamArea->GetBounds()->height / _nRowHeight + 2;
    for (int32_t i = nFirst; i < nFirst + nCount && i < static_cast<int32_t>(_vbRowMade.size()); ++i)
        _RowMake(static_cast<uint32_t>(i));
}

void OZVST::_PanelDestroy()
{
    _MailboxDrop();
    _timerRows.Stop();
    _vpValueLabels.clear();
    _vsParams.clear();
    _vbRowMade.clear();
    _nRowHeight = 0;
    _rowStyle = OZXmlElement();
    _docEditor = OZXmlDocument();
    _pParamArea = nullptr;
    OZPlugin::_PanelDestroy();
}

void OZVST::_MailboxDrop()
{
    OZParamMailbox* pMailbox = _pMailbox.exchange(nullptr, std::memory_order_acq_rel);
    if (!pMailbox)
        return;
    // A notification on another thread may still hold it: taking the listener out waits for it.
    if (_aiAudioPlugin && _piForward)
    {
        const OZAutoInterface<WINAL::IAudioPlugin::IOnParam> piForward(_piForward);
        _aiAudioPlugin->OnParamListen(piForward, 0, 1);
        _aiAudioPlugin->OnParamListen(piForward, 0, 0);
    }
    pMailbox->Detach();
    pMailbox->Release();
}

void OZVST::OnParam(uint32_t arg_nIndex, float arg_fValue, uint64_t)
{
    OZParamMailbox* pMailbox = _pMailbox.load(std::memory_order_acquire);
    if (!pMailbox)
        return;   // no panel
    if (pMailbox->IsOwnThread())
        _ParamShow(arg_nIndex, arg_fValue);
    else
        pMailbox->Store(arg_nIndex, arg_fValue);
}

void OZVST::_ParamShow(uint32_t arg_nIndex, float arg_fValue)
{
    if (_vpParamControls.empty() || arg_nIndex >= _vpParamControls.size())
        return;
    // A row made later shows the value too.
    if (arg_nIndex < _vsParams.size())
        _vsParams[arg_nIndex].fValue = arg_fValue;
    _bGuard = 1;
    if (OZTrackBar* pSlider = _vpParamControls[arg_nIndex])
        pSlider->SetValue(arg_fValue, 0);
    _ParamLabelUpdate(arg_nIndex);
    // The changed row comes into view (a single row has nowhere to scroll).
    if (_pParamArea)
    {
        const size_t nCount = _vpParamControls.size();
        _pParamArea->ScrollVertTo(nCount > 1 ? static_cast<float>(arg_nIndex) / static_cast<float>(nCount - 1) : 0.0f);
        if (arg_nIndex < _vbRowMade.size() && !_vbRowMade[arg_nIndex])
        {
            _nRowsOffset = _pParamArea->GetOffsetY();
            _RowsInView();
            _RowMake(arg_nIndex);
        }
    }
    _bGuard = 0;
}

void OZVST::_ParamsReread()
{
    if (_vpParamControls.empty() || !_aiAudioPlugin)
        return;
    const OZVector<WINAL::IAudioPlugin::PARAM> vParams = _aiAudioPlugin->ParamGetAll();
    _bGuard = 1;
    const size_t nCount = std::min(vParams.size(), _vpParamControls.size());
    for (size_t i = 0; i < nCount; ++i)
    {
        if (i < _vsParams.size())
            _vsParams[i].fValue = vParams[i].fValue;
        if (OZTrackBar* pSlider = _vpParamControls[i])
            pSlider->SetValue(static_cast<float>(vParams[i].fValue), 0);
        _ParamLabelUpdate(static_cast<uint32_t>(i));
    }
    _bGuard = 0;
}

void OZVST::_OnParamControl(float arg_fValue, uint32_t arg_nIndex)
{
    if (_bGuard || !_aiAudioPlugin)
        return;
    if (arg_nIndex < _vsParams.size())
        _vsParams[arg_nIndex].fValue = arg_fValue;
    _aiAudioPlugin->ParamSet(arg_nIndex, arg_fValue);
    _ParamLabelUpdate(arg_nIndex);
    // The plug-in holds the value now, and a save writes it.
    Actions::Touch();
}

void OZVST::_ParamLabelUpdate(uint32_t arg_nIndex)
{
    if (arg_nIndex < _vpValueLabels.size() && _vpValueLabels[arg_nIndex] && _aiAudioPlugin)
        _vpValueLabels[arg_nIndex]->SetText(_aiAudioPlugin->ParamDisplayGet(arg_nIndex));
}

void OZVST::_OnPanelSize()
{
    if (!_piGenericPanel)
        return;
    const OZRect* pBounds = _piGenericPanel->GetBounds();
    const int32_t nHalfWidth = pBounds->width / 2;
    const int32_t nHalfHeight = pBounds->height / 2;
    if (_piPhong)
        _piPhong->SetLightPosition(static_cast<float>(nHalfWidth), static_cast<float>(nHalfHeight), 200.0f);
    if (_piLamp)
    {
        _piLamp->_nX = nHalfWidth;
        _piLamp->_nY = nHalfHeight;
        _piLamp->_nHeight = 100;
    }
}
