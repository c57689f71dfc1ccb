/*
 * Adds a value to the button: Click flips it, and SetValue shows any non-zero value with the
 * pressed look and tells the value listeners. Mouse and Enter handling come from the base class,
 * but with Click replaced the click listeners are not fired. ReadSkin reads its own set of keys in
 * place of the base's, and Paint draws no focus picture.
 */
#include "gui/controls/OZCheckBox.h"

#include "core/localisation/OZLoc.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"

OZCheckBox::OZCheckBox(OZControl* arg_pParent) : OZButton(arg_pParent)
{
    // ReadSkin passes this tag to FindStyle, so it must be set before the skin is read.
    _sStyleTag = "check";
}

void OZCheckBox::SetValue(int32_t arg_nValue)
{
    if (_nValue.exchange(arg_nValue) == arg_nValue)
        return;
    _Switch(_lookBack, arg_nValue != 0 ? kPre : kDef);
    _Switch(_lookIcon, arg_nValue != 0 ? kPre : kDef);
    // On the UI thread listeners run inside this call. From another thread they run later through
    // _Notify, which reads the value afresh: if 1 and then 0 are set before it runs, they hear 0.
    if (_IsOwnThread())
        _evValue.Fire<int>(arg_nValue);
    else
        _postNotify.Request(static_cast<IEditorBOOL*>(this));
}

void OZCheckBox::_Notify(IInterface* arg_piSelf)
{
    auto* pSelf = dynamic_cast<OZCheckBox*>(arg_piSelf);
    // A retired control's listeners belong to an owner that may be gone.
    if (!pSelf->IsRetired())
        pSelf->_evValue.Fire<int>(pSelf->_nValue.load());
}

void OZCheckBox::Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue, uint32_t arg_bRemove)
{
    if (arg_bRemove)
        _evValue.Remove(arg_piListener);
    else
        _evValue.Add(arg_piListener, arg_nUserValue);
}

void OZCheckBox::Click()
{
    // Any non-zero value counts as checked, so 2 goes to 0, and 0 goes to 1.
    SetValue(_nValue.load() == 0 ? 1 : 0);
}

void OZCheckBox::Paint(uint32_t)
{
    const OZRect rc = GetAbsoluteRect();
    const OZQuad quad(rc.left, rc.top, rc.width, rc.height);
    const float fOpacity = _Opacity();
    _lookBack.Draw(quad, fOpacity);
    _lookIcon.Draw(OZQuad(rc.left + _rcIcon.left, rc.top + _rcIcon.top, _rcIcon.width, _rcIcon.height), fOpacity);
    _lookCaption.Draw(quad, fOpacity);
}

void OZCheckBox::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, _sStyleTag.c_str(), arg_rElement.GetAttrStr("style"), arg_rElement);
    // Only the default and pressed states are filled, matching the two that SetValue selects.
    const struct
    {
        const char* pszKey;
        uint32_t nState;
    } aBacks[] = {{"backoff", kDef}, {"backon", kPre}};
    for (const auto& rBack : aBacks)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, rBack.pszKey, &style);
        for (uint32_t i = 0; i < 6; ++i)
            SetBackground(asNames[i], rBack.nState, i);
    }
    // The box with its tick, "markoff" and "markon": at its own size at the left, vertically centred;
    // the caption's margin leaves it room.
    const struct
    {
        const char* pszKey;
        uint32_t nState;
    } aMarks[] = {{"markoff", kDef}, {"markon", kPre}};
    for (const auto& rMark : aMarks)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, rMark.pszKey, &style);
        for (uint32_t i = 0; i < 6; ++i)
            SetIcon(asNames[i], i, rMark.nState, 1);
    }
    for (const auto& rBack : aBacks)
    {
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, rBack.pszKey, &style);
        SetColors(colors, rBack.nState);
    }
    OZParaStyle para;
    OZSkin::ReadPara(para, arg_rElement, &style);
    SetFont(para);
    SetAnim(OZSkin::FindAnim(style.GetAttrStr("anim")));
    // The key is read from the element alone; the style is not passed here, as it is in OZButton.
    const OZStrW sKey = arg_rElement.GetAttrStrW("text");
    SetText(sKey.empty() ? OZStrW() : OZLoc::Text(sKey));
    // A skin may start the box checked; listeners attached already hear it.
    if (!arg_rElement.GetAttrStr("switch").empty())
        SetValue(arg_rElement.GetAttrBool("switch") ? 1 : 0);
    ReadAttributes(style, arg_rElement, arg_pContext);
}
