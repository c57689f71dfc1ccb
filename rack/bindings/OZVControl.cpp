/*
 * Moves binding values and MIDI links between XML attributes and the binding template, and gives
 * the on/off binding its listener and setters. A read falls back to the caller's default. Load
 * passes the current value as that default, so an absent attribute leaves the setting as it was.
 */
#include "rack/bindings/OZVControl.h"

#include "core/log/OZLog.h"
#include "core/text/OZString.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

float Clamp01(float arg_fValue)
{
    // The comparison order matters: NaN fails the first test and gives 0, so the result is always
    // within 0..1.
    return arg_fValue > 0.0f ? (arg_fValue < 1.0f ? arg_fValue : 1.0f) : 0.0f;
}

// Switches are written "true"/"false"; files from elsewhere also say "TRUE" or "1".
bool IsOn(const std::string& arg_sText)
{
    return arg_sText == "1" || _stricmp(arg_sText.c_str(), "true") == 0;
}

}   // namespace

void OZVBinding::GiveDefault(OZWheel* arg_pControl, float arg_fDefault)
{
    arg_pControl->SetDefault(Clamp01(arg_fDefault));
}

void OZVBinding::GiveDefault(OZTrackBar* arg_pControl, float arg_fDefault)
{
    arg_pControl->SetDefault(Clamp01(arg_fDefault));
}

int OZVBinding::ReadValue(const OZXmlElement& arg_rElement, const char* arg_pszName, int arg_nDefault)
{
    const std::string sText = arg_rElement.GetAttrStr(arg_pszName);
    if (sText.empty())
        return arg_nDefault;
    // Text that is present but not recognised means off, not the default: "yes" gives 0 even when
    // the default is 1.
    return IsOn(sText) ? 1 : 0;
}

float OZVBinding::ReadValue(const OZXmlElement& arg_rElement, const char* arg_pszName, float arg_fDefault)
{
    const std::string sText = arg_rElement.GetAttrStr(arg_pszName);
    if (sText.empty())
        return arg_fDefault;
    // "nan" and "inf" are not finite, though the number reader may take them for 0.
    const std::string sLower = OZString::ToLowerA(sText);
    if (sLower.find("nan") != std::string::npos || sLower.find("inf") != std::string::npos)
        return arg_fDefault;
    // Checked as a double: narrowing a number beyond float's range is undefined. Text that is not
    // wholly a number ("loud", "0.5dB") says nothing about the value.
    const char* pszStart = sText.c_str();
    while (*pszStart == ' ' || *pszStart == '\t' || *pszStart == '\r' || *pszStart == '\n')
        ++pszStart;
    char* pszEnd = nullptr;
    const double dValue = std::strtod(pszStart, &pszEnd);
    // strtod leaves the end at the start when it converts nothing, as for "loud" or blanks alone.
    if (!pszEnd || pszEnd <= pszStart)
        return arg_fDefault;
    while (*pszEnd == ' ' || *pszEnd == '\t' || *pszEnd == '\r' || *pszEnd == '\n')
        ++pszEnd;
    if (*pszEnd != 0)
        return arg_fDefault;
    // The limit lies just under float's largest value, about 3.4e38, so the cast below is defined.
    // "7.5" passes and is clamped to 1, while "1e400" overflows to infinity and gives the default.
    if (!std::isfinite(dValue) || std::fabs(dValue) > 3.0e38)
        return arg_fDefault;
    return Clamp01(static_cast<float>(dValue));
}

void OZVBinding::WriteValue(OZXmlElement& arg_rElement, const char* arg_pszName, int arg_nValue)
{
    arg_rElement.SetAttrBool(arg_pszName, arg_nValue > 0);
}

void OZVBinding::WriteValue(OZXmlElement& arg_rElement, const char* arg_pszName, float arg_fValue)
{
    arg_rElement.SetAttrFloat(arg_pszName, arg_fValue);
}

OZMIDI::LINK OZVBinding::ReadLink(const OZXmlElement& arg_rElement, const std::string& arg_sName)
{
    return OZMIDI::LoadLink(arg_rElement, arg_sName + "midi");
}

void OZVBinding::WriteLink(OZXmlElement& arg_rElement, const std::string& arg_sName, const OZMIDI::LINK& arg_rLink)
{
    if (!arg_rLink.IsLinked())
        return;
    // The rectangle only carries the numbers: device 1, channel 2, controller 7 go out as 1, 2, 7,
    // 0.
    const OZRect rc(static_cast<int32_t>(arg_rLink.nDevice), static_cast<int32_t>(arg_rLink.nChannel),
                    static_cast<int32_t>(arg_rLink.nController), 0);
    arg_rElement.SetAttrRect((arg_sName + "midi").c_str(), rc);
}

void OZVBinding::LogMissing(const std::string& arg_sName)
{
    OZLog::Write(
        0, L"piControl -> Missing Control \"" + OZString::MultiByteToWide(arg_sName, OZString::kEncodingUtf8) + L"\"",
        L"OZVControl::GetControl", __LINE__, OZLog::kWarning);
}

OZButtonSwitch* OZVCBtnSwitch::GetControl(const OZAutoInterface<IEvent>& arg_piListener)
{
    // Noted before the call below, which sets _pControl and would hide that this was the resolving
    // call.
    const bool bResolving = !_pControl;
    OZButtonSwitch* pSwitch = GetControl();
    if (!bResolving || !pSwitch || !arg_piListener.IsValid())
        return pSwitch;
    // The template has already put the stored value into the switch, so the listener joins late
    // and is told that value by hand.
    pSwitch->Listen(arg_piListener, 0, 0);
    const int nValue = pSwitch->GetValue();
    if (auto* piValued = dynamic_cast<IEventValue1<int>*>(arg_piListener.PObject()))
        piValued->Fire(nValue, 0);
    else
        arg_piListener->Fire(0);
    return pSwitch;
}

void OZVCBtnSwitch::SetValue(int arg_nValue)
{
    // This call can itself resolve the switch, and a listener passed to GetControl afterwards is
    // then ignored. Pass the listener first.
    if (OZButtonSwitch* pSwitch = GetControl())
        pSwitch->SetValue(arg_nValue);
    else
        _tValue = arg_nValue;
}

void OZVCBtnSwitch::Reapply()
{
    // Goes through SetValue, so without a control the default replaces the stored value and is
    // what Save writes.
    SetValue(_tDefault);
}
