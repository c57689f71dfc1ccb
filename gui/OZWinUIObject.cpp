/*
 * Passes a renderer down the child tree, reorders siblings and works out where an object belongs
 * in its parent's area. Docking and anchoring are separate paths: _ApplyDock adjusts a rectangle
 * proposed by its caller, while _AnchoredIn derives one from the current bounds and the recorded
 * edge distances. _TakeAnchorsIn has to see the old area before _AnchoredIn is asked about the new
 * one. Neither calculation stores bounds.
 */
#include "gui/OZWinUIObject.h"

#include "gui/OZWinUI.h"

#include <algorithm>
#include <cstdlib>

OZWinUIObject::OZWinUIObject() = default;

OZWinUIObject::~OZWinUIObject()
{
    OZWinUI::ForgetRelease(this);
}

void OZWinUIObject::SetRenderer(const OZAutoInterface<IRenderer>& arg_piRenderer)
{
    _piRenderer = arg_piRenderer;   // self-assignment is a no-op of the smart pointer
    for (OZWinUIObject* pChild : _vpChildren)
        pChild->SetRenderer(arg_piRenderer);
}

void OZWinUIObject::ChildToFront(OZWinUIObject* arg_pChild)
{
    auto it = std::find(_vpChildren.begin(), _vpChildren.end(), arg_pChild);
    if (it == _vpChildren.end())
        return;
    OZWinUI::OZLock lock;
    // The list is the drawing order, so the last entry is drawn last. The entry's reference moves
    // with the pointer; the count stays as it is.
    _vpChildren.erase(it);
    _vpChildren.push_back(arg_pChild);
}

namespace {

// One axis of the anchor rule: centred; else the far edge kept at its distance from the area's far
// edge, then the near edge at its anchor (both: the object stretches).
void AnchorAxis(uint32_t arg_bCentre, uint32_t arg_bFar, uint32_t arg_bNear, int32_t arg_nArea, int32_t arg_nStart,
                int32_t arg_nEnd, int32_t arg_nAnchorNear, int32_t arg_nAnchorFar, int32_t& arg_rnStart,
                int32_t& arg_rnEnd)
{
    // Both edges are inclusive: 150 to 189 is 40 long.
    const int32_t nLength = arg_nEnd - arg_nStart + 1;
    arg_rnStart = arg_nStart;
    arg_rnEnd = arg_nEnd;
    if (arg_bCentre)
    {
        arg_rnStart = OZWinUI::CenterOffset(arg_nArea, nLength);
        arg_rnEnd = arg_rnStart + nLength - 1;
        return;
    }
    // An object at 150 to 189 in an area of 200 has a far distance of 11. In an area of 300 its
    // end becomes 289 and its start 250, so the length stays 40.
    if (arg_bFar)
    {
        arg_rnEnd = arg_nArea - arg_nAnchorFar;
        arg_rnStart = arg_rnEnd - nLength + 1;
    }
    // Must follow the far edge, whose start it replaces: with both bits the example runs from 150
    // to 289, now 140 long.
    if (arg_bNear)
        arg_rnStart = arg_nAnchorNear;
}

}   // namespace

void OZWinUIObject::_ApplyDock(const OZRect& arg_rArea, int32_t& arg_rnX, int32_t& arg_rnY, int32_t& arg_rnWidth,
                               int32_t& arg_rnHeight) const
{
    if (_nAnchors != 0)
    {
        if (_nAnchors & kAnchorHCenter)
            arg_rnX = OZWinUI::CenterOffset(arg_rArea.width, arg_rnWidth);
        if (_nAnchors & kAnchorVCenter)
            arg_rnY = OZWinUI::CenterOffset(arg_rArea.height, arg_rnHeight);
        // With any anchor bit set, the dock mode is ignored.
        return;
    }
    switch (_nAlign)
    {
    case kAlignLeft: arg_rnX = 0, arg_rnY = 0, arg_rnHeight = arg_rArea.height; break;
    case kAlignTop: arg_rnX = 0, arg_rnY = 0, arg_rnWidth = arg_rArea.width; break;
    // The given x stays and the width takes the rest: x 220 in an area 300 wide gives 80.
    case kAlignRight: arg_rnY = 0, arg_rnHeight = arg_rArea.height, arg_rnWidth = arg_rArea.width - arg_rnX; break;
    case kAlignBottom: arg_rnX = 0, arg_rnWidth = arg_rArea.width, arg_rnHeight = arg_rArea.height - arg_rnY; break;
    default: break;
    }
}

void OZWinUIObject::_TakeAnchorsIn(const OZRect& arg_rArea)
{
    if (_nAnchors == 0)
        return;
    const OZRect& rc = *GetBounds();
    _nAnchorLeft = rc.left;
    _nAnchorTop = rc.top;
    _nAnchorRight = std::abs(arg_rArea.width - rc.right);
    _nAnchorBottom = std::abs(arg_rArea.height - rc.bottom);
}

OZRect OZWinUIObject::_AnchoredIn(const OZRect& arg_rArea) const
{
    const OZRect& rc = _rcBounds;
    int32_t nTop, nBottom, nLeft, nRight;
    AnchorAxis(_nAnchors & kAnchorVCenter, _nAnchors & kAnchorBottom, _nAnchors & kAnchorTop, arg_rArea.height, rc.top,
               rc.bottom, _nAnchorTop, _nAnchorBottom, nTop, nBottom);
    AnchorAxis(_nAnchors & kAnchorHCenter, _nAnchors & kAnchorRight, _nAnchors & kAnchorLeft, arg_rArea.width, rc.left,
               rc.right, _nAnchorLeft, _nAnchorRight, nLeft, nRight);
    return OZRect(nLeft, nTop, nRight - nLeft + 1, nBottom - nTop + 1);
}
