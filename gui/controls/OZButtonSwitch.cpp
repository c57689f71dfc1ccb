/*
 * Keeps a value whose changes set the looks and reach the value listeners. Mouse and Enter presses
 * go through _PressOn, releases may switch off, and both end in SetValue. _bJustOn ties a press to
 * its release: from 0, the first press sets 1 and its release only clears the mark; the second
 * press changes nothing and its release sets 0.
 */
#include "gui/controls/OZButtonSwitch.h"

#include <utility>

OZButtonSwitch::OZButtonSwitch(OZControl* arg_pParent) : OZButton(arg_pParent)
{
}

void OZButtonSwitch::SetValue(int32_t arg_nValue)
{
    // Storing and comparing are one atomic step, so of two threads setting the same new value only
    // one goes on to announce it.
    if (_nValue.exchange(arg_nValue) == arg_nValue)
        return;
    const uint32_t nState = arg_nValue > 0 ? kPre : kDef;
    _Switch(_lookBack, nState);
    _Switch(_lookIcon, nState);
    if (_IsOwnThread())
        _evValue.Fire<int>(arg_nValue);
    else
        _postNotify.Request(static_cast<IEditorBOOL*>(this));
}

void OZButtonSwitch::_Notify(IInterface* arg_piSelf)
{
    auto* pSelf = dynamic_cast<OZButtonSwitch*>(arg_piSelf);
    // A retired control's listeners belong to an owner that may be gone.
    if (!pSelf->IsRetired())
        pSelf->_evValue.Fire<int>(pSelf->_nValue.load());
}

void OZButtonSwitch::Listen(const OZAutoInterface<IEvent>& arg_piListener, uint64_t arg_nUserValue,
                            uint32_t arg_bRemove)
{
    if (arg_bRemove)
        _evValue.Remove(arg_piListener);
    else
        _evValue.Add(arg_piListener, arg_nUserValue);
}

void OZButtonSwitch::SwapCaption()
{
    std::swap(_caption._sText, _sCaptionStash);
    _caption.ApplyCase();
    _nDirty |= kDirtyText;
    Invalidate();
}

void OZButtonSwitch::_PressOn()
{
    if (_nValue.load() != 0)
        return;
    // Marked before SetValue, which on the UI thread runs the listeners inside the call.
    _bJustOn = 1;
    SetValue(1);
}

void OZButtonSwitch::OnMouseDown(const OZPoint&, const OZModifiers& arg_rModifiers)
{
    if (arg_rModifiers.nButtons == 1)
        _PressOn();
}

void OZButtonSwitch::OnMouseUp(const OZPoint&, const OZModifiers& arg_rModifiers)
{
    if (arg_rModifiers.nButtons != 1)
        return;
    if (IsReleaseActing() && _nValue.load() > 0 && !_bJustOn)
        SetValue(0);
    // Cleared after the test above and wherever the release happened, so the next press starts
    // unmarked.
    _bJustOn = 0;
}

void OZButtonSwitch::OnPressGivenUp()
{
    // What the press turned on stays on; the look is the value's.
    _bJustOn = 0;
}

void OZButtonSwitch::OnKeyDown(const OZKey& arg_rKey, const OZModifiers&)
{
    if (arg_rKey.nCode != VK_RETURN)
        return;
    _bReturnDown = 1;
    _PressOn();
}

void OZButtonSwitch::OnKeyUp(const OZKey& arg_rKey, const OZModifiers&)
{
    if (arg_rKey.nCode != VK_RETURN || !_bReturnDown)
        return;
    _bReturnDown = 0;
    if (_nValue.load() > 0 && !_bJustOn)
        SetValue(0);
    _bJustOn = 0;
}
