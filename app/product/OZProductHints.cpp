// The shared behaviour of value controls that the product defines: the hint laws "vol", "pan" and
// "per", the context menu of wheels, track bars and buttons (copy, paste and reset through the
// program's value clipboard, MIDI learn and forget), and the design step that installs the laws.
#include "app/product/OZProduct.h"

#include "core/localisation/OZLoc.h"
#include "core/system/OZClipboard.h"
#include "core/text/OZString.h"
#include "gui/OZDragImage.h"
#include "gui/OZMenu.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"
#include "rack/midi/OZMIDI.h"

#include <cmath>

namespace {

// The control's name (its hint text), a colon and the value; the value alone for a control without
// a name, which would otherwise begin with a bare colon.
OZStrW Named(const OZControl* arg_pControl, const OZStrW& arg_sValue)
{
    const OZStrW sName = arg_pControl ? arg_pControl->GetHint() : OZStrW();
    if (sName.empty())
        return arg_sValue;
    return sName + L": " + arg_sValue;
}

// A share of full scale as a truncated percentage and its level in dB (single precision, as the
// readouts elsewhere compute it).
OZStrW PercentAndDb(float arg_fPercent, float arg_fLevel)
{
    const double dDb = 20.0 * static_cast<double>(std::log10(arg_fLevel));
    return OZString::IntToStr(static_cast<int32_t>(arg_fPercent)) + L"% (" + OZString::DoubleToStr(dDb, 1) + L" " +
           OZLoc::Text(L"units_db") + L")";
}

// Replaces what the registry entry held by the new law, which the entry then owns alone.
void InstallLaw(const char* arg_pszName, OZHint::OZLaw* arg_pLaw)
{
    OZHint::LawEntry(arg_pszName) = OZAutoInterface<OZHint::OZLaw>(arg_pLaw);
    arg_pLaw->Release();
}

}   // namespace

// ------------------------------------------------------------------ hint laws

OZStrW OZProduct::OZHintVol::ToText(OZControl* arg_pControl, float arg_fValue)
{
    if (arg_fValue == 0.0f)
        return Named(arg_pControl, L"0% (-\u221E " + OZLoc::Text(L"units_db") + L")");
    return Named(arg_pControl, PercentAndDb(100.0f * arg_fValue, arg_fValue));
}

OZStrW OZProduct::OZHintPan::ToText(OZControl* arg_pControl, float arg_fValue)
{
    if (arg_fValue == 0.5f)
        return Named(arg_pControl, OZLoc::Text(L"pan_center"));
    const float fDistance = std::fabs(arg_fValue - 0.5f);
    const OZStrW sSide = OZLoc::Text(arg_fValue < 0.5f ? L"pan_left" : L"pan_right");
    return Named(arg_pControl, PercentAndDb(200.0f * fDistance, 2.0f * fDistance) + L" " + sSide);
}

OZStrW OZProduct::OZHintPer::ToText(OZControl* arg_pControl, float arg_fValue)
{
    return Named(arg_pControl, OZString::IntToStr(static_cast<int32_t>(100.0f * arg_fValue)) + L"%");
}

// ------------------------------------------------------------------ design step

void OZProduct::_OnAppDesign()
{
    InstallLaw("vol", new OZHintVol());
    InstallLaw("pan", new OZHintPan());
    InstallLaw("per", new OZHintPer());

    for (OZProductForm* pForm : _forms)
        pForm->BuildForm();

    // What is dragged inside the window fades in under the pointer over half a second.
    OZShowStyle style;
    style.animAlpha = OZAnimator(500, nullptr, 1.0f, OZAnimator::kSine);
    OZDragImage::_sShowStyle = style;
}

// ------------------------------------------------------------------ the control menu

void OZProduct::_OnControlMenu(OZMenu** arg_ppMenu, OZControl* arg_pControl)
{
    if (!arg_ppMenu || !arg_pControl)
        return;
    // The commands of the control's kind and whether copy and paste apply.
    OZAutoInterface<IEvent> piCopy, piPaste, piReset;
    uint32_t bCopy = 0, bPaste = 0;
    auto take = [](IEvent* arg_pCommand) {
        OZAutoInterface<IEvent> piCommand(arg_pCommand);
        arg_pCommand->Release();
        return piCommand;
    };
    if (auto* pWheel = dynamic_cast<OZWheel*>(arg_pControl))
    {
        piCopy = take(new OZCopyWheel(pWheel));
        piPaste = take(new OZPasteWheel(pWheel));
        piReset = take(new OZResetWheel(pWheel));
        bCopy = 1;
        bPaste = Clipboard::GetFloat() ? 1 : 0;
    }
    else if (auto* pTrack = dynamic_cast<OZTrackBar*>(arg_pControl))
    {
        piCopy = take(new OZCopyTrack(pTrack));
        piPaste = take(new OZPasteTrack(pTrack));
        piReset = take(new OZResetTrack(pTrack));
        bCopy = 1;
        bPaste = Clipboard::GetFloat() ? 1 : 0;
    }
    else if (auto* pSwitch = dynamic_cast<OZButtonSwitch*>(arg_pControl))
    {
        piCopy = take(new OZCopyBtn(pSwitch));
        piPaste = take(new OZPasteBtn(pSwitch));
        piReset = take(new OZResetBtn(pSwitch));
        bCopy = 1;
        bPaste = Clipboard::GetInt() ? 1 : 0;
    }
    else if (!dynamic_cast<OZButton*>(arg_pControl))
        return;

    OZXmlElement style;
    OZSkin::FindStyle(style, "menu", "popupmenu", OZXmlElement());
    if (!style.IsValid())
        return;
    auto* pMenu = new OZMenu();
    pMenu->ReadSkin(style, nullptr);

    const uint64_t nControl = reinterpret_cast<uintptr_t>(arg_pControl);
    const OZAutoInterface<IEvent> piNone;
    const OZAutoInterface<IEvent>& piLearn = _pMidi ? _pMidi->GetLearnEvent() : piNone;
    const OZAutoInterface<IEvent>& piForget = _pMidi ? _pMidi->GetResetEvent() : piNone;
    const struct
    {
        const wchar_t* pszKey;   // null: a separator
        const wchar_t* pszAccel;
        const OZAutoInterface<IEvent>& piCommand;
        uint64_t nId;
        uint32_t bEnabled;
    } aEntries[] = {
        {L"value_copy", L"Ctrl+C", piCopy, 0, bCopy},
        {L"value_paste", L"Ctrl+V", piPaste, 0, bPaste},
        {nullptr, nullptr, piNone, 0, 0},
        {L"value_reset", nullptr, piReset, 0, 1},
        {nullptr, nullptr, piNone, 0, 0},
        {L"midi_learn", nullptr, piLearn, nControl, 1},
        {L"midi_reset", nullptr, piForget, nControl, OZMIDI::GetLink(arg_pControl).IsLinked() ? 1u : 0u},
    };
    for (const auto& rEntry : aEntries)
    {
        OZMenu::OZMenuList::IItem* piItem = pMenu->ItemAdd(rEntry.pszKey ? OZLoc::Text(rEntry.pszKey) : OZStrW(L"-"));
        if (!piItem || !rEntry.pszKey)
            continue;
        piItem->SetCommand(rEntry.piCommand, rEntry.nId);
        if (rEntry.pszAccel)
            piItem->SetAccelText(rEntry.pszAccel);
        piItem->SetEnabled(rEntry.bEnabled);
    }
    *arg_ppMenu = pMenu;
}

// ------------------------------------------------------------------ the menu's commands

void OZProduct::OZCopyWheel::Fire(uint64_t)
{
    Clipboard::SetFloat(_pControl->GetValue());
}

void OZProduct::OZPasteWheel::Fire(uint64_t)
{
    if (const float* pfValue = Clipboard::GetFloat())
        _pControl->SetValue(*pfValue, 0);
}

void OZProduct::OZResetWheel::Fire(uint64_t)
{
    _pControl->SetValue(_pControl->GetDefault(), 0);
}

void OZProduct::OZCopyTrack::Fire(uint64_t)
{
    Clipboard::SetFloat(_pControl->GetValue());
}

void OZProduct::OZPasteTrack::Fire(uint64_t)
{
    if (const float* pfValue = Clipboard::GetFloat())
        _pControl->SetValue(*pfValue, 0);
}

void OZProduct::OZResetTrack::Fire(uint64_t)
{
    _pControl->SetValue(_pControl->GetDefault(), 0);
}

void OZProduct::OZCopyBtn::Fire(uint64_t)
{
    Clipboard::Set(new Clipboard::OZContainer<int>(_pControl->GetValue()));
}

void OZProduct::OZPasteBtn::Fire(uint64_t)
{
    if (const int* pnValue = Clipboard::GetInt())
        _pControl->SetValue(*pnValue);
}

void OZProduct::OZResetBtn::Fire(uint64_t)
{
    _pControl->SetValue(_pControl->GetDefault());
}
