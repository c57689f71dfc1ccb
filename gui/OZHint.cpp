#include "gui/OZHint.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZDC.h"
#include "gui/OZFont.h"
#include "gui/OZFormOS.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZLamp.h"

#include <algorithm>
#include <climits>

const OZPoint OZHint::kAtCursor(INT_MAX, INT_MAX);

OZHint::OZHint(OZForm* arg_pWindow)
    : OZFormGL(arg_pWindow, std::string(), 1),
      // The timer names the hint without a count: the hint owns the timer.
      _timer(500, OZAutoInterface<OZTimer::IOnTimer>(this, 0), 0),
      _ptRequest(0, 0)
{
    _frame.GetClient()->ChildAdd(&_label);
    _label.SetAlign(kAlignFill);
    _label.Layout();
    _bEnabled = 0;
    Show(0, 1);
}

OZHint::~OZHint()
{
    _timer.Stop();
    // The label lives in this object; the client's reference goes, its own stays until it dies.
    if (OZControl* pParent = static_cast<OZControl*>(_label.GetParent()))
        pParent->ChildRemove(&_label);
}

void OZHint::Request(const OZStrW& arg_sText, uint32_t arg_nMode, uint32_t arg_bImmediate, const OZPoint* arg_pPoint)
{
    // Nothing to tell: no empty box comes up, and one that stands for another control goes.
    if (arg_sText.empty())
    {
        Cancel();
        return;
    }
    if (&arg_sText != &_sRequested)
        _sRequested = arg_sText;
    _nMode = arg_nMode;
    _ptRequest = arg_pPoint ? *arg_pPoint : kAtCursor;
    if (arg_bImmediate)
    {
        _timer.Stop();
        _Show();
    }
    else
        _timer.Start(1);
}

void OZHint::Cancel()
{
    _timer.Stop();
    Show(0, 1);
}

void OZHint::OnTimer(uint32_t, uint64_t)
{
    _Show();
}

void OZHint::SetMaxWidth(int32_t arg_nWidth)
{
    if (arg_nWidth == _nMaxWidth)
        return;
    _nMaxWidth = arg_nWidth;
    _Measure();
}

void OZHint::ReadStyle(const OZXmlElement& arg_rStyle)
{
    if (!arg_rStyle.IsValid())
        return;
    OZStrW asNames[6];
    OZSkin::ReadMaterial(arg_rStyle, asNames, "bkgnd", nullptr);
    OZSkinColors colors;
    OZSkin::ReadColors(arg_rStyle, colors, "bkgnd", nullptr);
    SetBackground(asNames[1], colors);
    OZParaStyle para;
    OZSkin::ReadPara(para, arg_rStyle, nullptr);
    _label.SetFont(para);
    _Measure();
    SetMaxWidth(OZSkin::ReadInt(arg_rStyle, "maxw", nullptr, 0));
    SetShow(OZSkin::FindShow(arg_rStyle.GetAttrStr("show")));
    OZStrW asShadow[6];
    OZSkin::ReadMaterial(arg_rStyle, asShadow, "shadow", nullptr);
    SetShadow(asShadow[1], OZSkin::ReadInt(arg_rStyle, "altitude", nullptr, 0),
              OZLamp::_Find(arg_rStyle.GetAttrStr("lamp")));
}

void OZHint::_Measure()
{
    OZParaStyle& rPara = const_cast<OZParaStyle&>(_label.GetParaStyle());
    OZDC dc;
    OZRect rcText;
    OZFont::MeasureText(rcText, _label.GetText(), rPara._oFont.GetHandle(), _nMaxWidth, rPara._nFormat, dc);
    // Margins: left, top, then the right and bottom insets in the width and height fields.
    const OZRect& rcMargins = rPara._rcMargins;
    const OZRect& rc = *GetBounds();
    Place(rc.left, rc.top, rcText.width + rcMargins.left + rcMargins.width,
          rcText.height + rcMargins.top + rcMargins.height);
}

OZPoint OZHint::Placement(uint32_t arg_nMode, const OZPoint& arg_rPoint, const OZSize& arg_rHint,
                          const OZSize& arg_rParent)
{
    const int32_t nW = arg_rHint.width, nH = arg_rHint.height;
    OZPoint pt = arg_rPoint;
    switch (arg_nMode)
    {
    case kRightAbove: pt = OZPoint(arg_rPoint.x + 16, arg_rPoint.y - nH); break;
    case kRightBelow: pt = OZPoint(arg_rPoint.x + 16, arg_rPoint.y + 16); break;
    case kCentredAbove: pt = OZPoint(arg_rPoint.x - nW / 2, arg_rPoint.y - nH); break;
    case kCentredBelow: pt = OZPoint(arg_rPoint.x - nW / 2, arg_rPoint.y); break;
    default: break;
    }
    // Into the parent: the right and bottom limits first, so a hint larger than the window keeps
    // its top-left corner inside.
    pt.x = std::max(std::min(pt.x, arg_rParent.width - nW), 0);
    pt.y = std::max(std::min(pt.y, arg_rParent.height - nH), 0);
    return pt;
}

void OZHint::_Show()
{
    if (_label.GetText() != _sRequested)
    {
        _label.SetText(_sRequested);
        _Measure();
    }
    OZForm* pParent = GetParentForm();
    if (!pParent)
        return;
    // A window that a system dialog or message box has disabled takes no input: a hint over it
    // would stand beside the dialog.
    if (auto* pWindow = dynamic_cast<OZFormOS*>(pParent))
    {
        if (pWindow->GetHwnd() && !IsWindowEnabled(pWindow->GetHwnd()))
            return;
    }
    OZPoint pt = _ptRequest;
    if (pt.x == kAtCursor.x && pt.y == kAtCursor.y)
        GetCursorPos(pt, 0);
    const OZRect& rcParent = *pParent->GetBounds();
    const OZRect& rc = *GetBounds();
    const OZPoint ptAt = Placement(_nMode, pt, OZSize(rc.width, rc.height), OZSize(rcParent.width, rcParent.height));
    MoveTo(ptAt.x, ptAt.y);
    if (_nState == kNormal)
        pParent->ChildToFront(this);
    Show(1, 0);
}
