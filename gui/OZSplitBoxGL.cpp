/*
 * Lays out two part forms and a draggable handle from a single ratio, and rebuilds nested boxes
 * from saved XML. Resizing, dragging, styling and loading all end in SetSplit, which clamps the
 * ratio, places the handle, fits the parts around it and then tells the listeners. The handle
 * lives in the box's frame and the parts in the box's own list; the box keeps plain pointers to
 * all three. Rectangles travel outwards from a part through the box to its parent. When a state is
 * read, a box has to be docked before its contents, because PartAdd checks for cycles along the
 * chain of parents.
 */
#include "gui/OZSplitBoxGL.h"

#include "core/objects/OZMethod.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"

#include <cmath>

OZPoint OZSplitBoxGL::_sptDragStart;

namespace {

// The system sizing cursors: north-south over a horizontal handle, west-east over a vertical one.
const uint32_t kCursorNorthSouth = 32645;
const uint32_t kCursorWestEast = 32644;

}   // namespace

// ------------------------------------------------------------------ handle

OZSplitBoxGL::OZSplitter::OZSplitter(uint32_t arg_bHorizontal, OZSplitBoxGL* arg_pBox, OZControl* arg_pParent)
    : OZButton(arg_pParent), _bHorizontal(arg_bHorizontal ? 1 : 0), _pBox(arg_pBox)
{
    // Chosen once, since the orientation is fixed at construction.
    _hCursor = OZWinUI::SystemCursor(_bHorizontal ? kCursorNorthSouth : kCursorWestEast);
}

// Resizes the handle alone. The parts keep their old edges until the next SetSplit, so a caller
// who wants the layout to follow has to call that as well.
void OZSplitBoxGL::OZSplitter::SetThickness(int32_t arg_nPixels)
{
    if (_bHorizontal)
        Place(_rcBounds.left, _rcBounds.top, _rcBounds.width, arg_nPixels);
    else
        Place(_rcBounds.left, _rcBounds.top, arg_nPixels, _rcBounds.height);
}

void OZSplitBoxGL::OZSplitter::OnMouseLeave(const OZModifiers& arg_rModifiers)
{
    if (_pCaptured == this)
        return;
    OZButton::OnMouseLeave(arg_rModifiers);
}

OZRect OZSplitBoxGL::OZSplitter::GetAbsoluteRect()
{
    OZForm* pParent = _pBox->GetParentForm();
    if (!pParent)
        return OZRect();
    OZRect rcBox;
    // The last argument tells the parent which of its coordinate systems the box's bounds are in:
    // 0 for a child form, 1 for a client form. With the box mapped to left 100 and the handle at
    // left 40, the result starts at 140.
    pParent->MapToForm(rcBox, *_pBox->GetBounds(), _pBox->IsChildForm() ? 0 : 1);
    return OZRect(rcBox.left + _rcBounds.left, rcBox.top + _rcBounds.top, _rcBounds.width, _rcBounds.height);
}

// ------------------------------------------------------------------ parts

OZSplitBoxGL::OZContainer::OZContainer(OZSplitBoxGL* arg_pBox) : OZForm(arg_pBox, "", 0)
{
}

void OZSplitBoxGL::OZContainer::MapToForm(OZRect& arg_rOut, const OZRect& arg_rRect, uint32_t arg_bClient)
{
    OZForm* pParent = GetParentForm();
    if (!pParent)
    {
        arg_rOut = OZRect();
        arg_rOut.left = arg_rOut.top = 0;
        return;
    }
    // Shifts by the part's own position and hands over to the box, whose MapToForm carries on
    // outwards.
    const OZRect& rc = *GetBounds();
    pParent->MapToForm(arg_rOut,
                       OZRect(arg_rRect.left + rc.left, arg_rRect.top + rc.top, arg_rRect.width, arg_rRect.height),
                       arg_bClient);
}

// ------------------------------------------------------------------ box

void OZSplitBoxGL::MapToForm(OZRect& arg_rOut, const OZRect& arg_rRect, uint32_t arg_bClient)
{
    // The base class maps within the box first; the box's own position is added afterwards.
    // Without a parent the first result stands.
    OZForm::MapToForm(arg_rOut, arg_rRect, arg_bClient);
    OZForm* pParent = GetParentForm();
    if (!pParent)
        return;
    const OZRect& rc = *GetBounds();
    const OZRect rcInBox = arg_rOut;
    pParent->MapToForm(arg_rOut, OZRect(rcInBox.left + rc.left, rcInBox.top + rc.top, rcInBox.width, rcInBox.height),
                       IsChildForm() ? 0 : 1);
}

OZSplitBoxGL::OZSplitBoxGL(uint32_t arg_bHorizontal, OZForm* arg_pParent)
    : OZForm(arg_pParent, "", 0), _bHorizontal(arg_bHorizontal ? 1 : 0)
{
    _pSplitter = new OZSplitter(_bHorizontal, this, &_frame);
    _pSplitter->Release();   // the frame's list holds it
    _pPart0 = new OZContainer(this);
    _pPart0->Release();   // the box's list holds each part
    _pPart1 = new OZContainer(this);
    _pPart1->Release();
    // The listener holds this box and this method; the destructor has to name the same pair to
    // take it off again.
    _pSplitter->_evDragMove.Add(
        OZMethodValue2<OZSplitBoxGL, const OZSize&, uint32_t>::Create(this, &OZSplitBoxGL::_OnSplitterDrag));
}

OZSplitBoxGL::~OZSplitBoxGL()
{
    // The handle outlives the box's own part of the destruction (the frame goes last).
    OZMethodValue2<OZSplitBoxGL, const OZSize&, uint32_t>::Disconnect(_pSplitter->_evDragMove, this,
                                                                      &OZSplitBoxGL::_OnSplitterDrag);
}

void OZSplitBoxGL::OnSize(int32_t, int32_t)
{
    // The ratio is kept, not the pixel position: a handle at a quarter of its travel is still at a
    // quarter after the resize.
    SetSplit(_fSplit);
}

void OZSplitBoxGL::Maximize()
{
    // Set before the parent is looked up, so a box that has no parent yet still takes the
    // maximised state, only without being placed.
    _nState = kMaximized;
    OZForm* pParent = GetParentForm();
    if (!pParent)
        return;
    {
        // Bringing every sibling to the front in its order leaves the box first: drawn beneath them.
        OZWinUI::OZLock lock;
        const bool bChild = IsChildForm() != 0;
        // The siblings are collected first because ChildToFront reorders the very list being
        // walked, and a loop over the live list could skip or repeat forms.
        OZVector<OZForm*> vpSiblings;
        const size_t nCount = bChild ? pParent->GetChildFormCount() : pParent->GetClientFormCount();
        for (size_t i = 0; i < nCount; ++i)
        {
            OZForm* pForm = bChild ? pParent->GetChildForm(i) : pParent->GetClientForm(i);
            if (pForm != this)
                vpSiblings.push_back(pForm);
        }
        for (OZForm* pForm : vpSiblings)
            pParent->ChildToFront(pForm);
    }
    const OZRect& rcClient = *pParent->GetFrame().GetClient()->GetBounds();
    // Pushes the border outside the visible area on all four sides. With a client area of 800 by
    // 600 and a border of 4, the box goes to -4, -4 with a size of 808 by 608.
    Place(-_nBorder, -_nBorder, rcClient.width + 2 * _nBorder, rcClient.height + 2 * _nBorder);
}

void OZSplitBoxGL::SetSplit(float arg_fRatio)
{
    // NaN needs its own test: both comparisons are false for it, so it would otherwise pass
    // through the clamp and reach the integer conversion below.
    const float r =
        std::isnan(arg_fRatio) ? 0.0f : (arg_fRatio < 0.0f ? 0.0f : (arg_fRatio > 1.0f ? 1.0f : arg_fRatio));
    _fSplit = r;
    const OZRect& rc = *GetBounds();
    const int32_t w = rc.width, h = rc.height;
    if (_bHorizontal)
    {
        const int32_t t = _pSplitter->GetBounds()->height;
        // The ratio applies to the handle's travel, not to the full height, so 1 puts the handle
        // flush with the bottom edge. For a height of 410, a thickness of 10 and a ratio of 0.25
        // the handle's top is 400 * 0.25 = 100.
        const int32_t y = static_cast<int32_t>(static_cast<float>(h - t) * r);
        _pSplitter->Place(0, y, w, t);
        const OZRect& rcHandle = *_pSplitter->GetBounds();
        _pPart0->Place(0, 0, rcHandle.width, rcHandle.top);
        // The handle's bottom is its last row, hence the + 1. In the example above it is 109, so
        // part 1 starts at 110 and gets 410 - 109 - 1 = 300 rows.
        _pPart1->Place(0, rcHandle.bottom + 1, rcHandle.width, h - rcHandle.bottom - 1);
    }
    else
    {
        const int32_t t = _pSplitter->GetBounds()->width;
        const int32_t x = static_cast<int32_t>(static_cast<float>(w - t) * r);
        _pSplitter->Place(x, 0, t, h);
        const OZRect& rcHandle = *_pSplitter->GetBounds();
        _pPart0->Place(0, 0, rcHandle.left, rcHandle.height);
        _pPart1->Place(rcHandle.right + 1, 0, w - rcHandle.right - 1, rcHandle.height);
    }
    // Fired last, so listeners see the finished layout. It fires even when the ratio is unchanged,
    // so a listener that calls SetSplit comes straight back here.
    _evSplit.Fire<OZSplitBoxGL*, float>(this, r);
}

void OZSplitBoxGL::_OnSplitterDrag(const OZSize& arg_rOffset, uint32_t arg_bStart)
{
    const OZRect& rcHandle = *_pSplitter->GetBounds();
    if (arg_bStart)
        _sptDragStart = OZPoint(rcHandle.left, rcHandle.top);
    const OZRect& rc = *GetBounds();
    // A box no larger than its handle has no travel: the handle cannot move.
    const int32_t nTravel = _bHorizontal ? rc.height - rcHandle.height : rc.width - rcHandle.width;
    if (nTravel <= 0)
        return;
    // The offset counts from the start of the drag, not from the previous move, so it is added to
    // the remembered position. With a travel of 400, a start at 100 and an offset of 60, the ratio
    // is 160 / 400 = 0.4, which SetSplit turns back into 160. Dragging past either end gives a
    // ratio outside 0 to 1, and SetSplit clamps it.
    const int32_t nPosition = _bHorizontal ? _sptDragStart.y + arg_rOffset.height : _sptDragStart.x + arg_rOffset.width;
    SetSplit(static_cast<float>(nPosition) / static_cast<float>(nTravel));
}

// ------------------------------------------------------------------ parts in and out

void OZSplitBoxGL::PartAdd(OZForm* arg_pForm, uint32_t arg_nPart)
{
    // The box itself or a form that holds it would end up inside itself.
    if (!arg_pForm || arg_pForm->Encloses(this))
        return;
    // Read before the alignment is cleared below, since only a form that was docked needs the
    // extra Layout.
    const bool bDocked = arg_pForm->GetAlign() != kAlignNone;
    arg_pForm->SetAnchors(0);
    arg_pForm->SetAlign(kAlignNone);
    if (bDocked)
        arg_pForm->Layout();
    // A nested box that has no parent yet only records the state here, as its Maximize returns
    // before placing anything.
    arg_pForm->Maximize();
    GetPart(arg_nPart)->ChildAdd(arg_pForm, 0);
}

void OZSplitBoxGL::PartRemove(OZForm* arg_pForm, uint32_t arg_nPart)
{
    if (!arg_pForm || arg_pForm == this)
        return;
    GetPart(arg_nPart ? 1 : 0)->ChildRemove(arg_pForm);
}

// ------------------------------------------------------------------ handle styling

void OZSplitBoxGL::SetSplitterBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap)
{
    _pSplitter->SetBackground(arg_sName, arg_nState, arg_nMap);
}

void OZSplitBoxGL::SetSplitterColors(const OZSkinColors& arg_rColors, uint32_t arg_nState)
{
    _pSplitter->SetColors(arg_rColors, arg_nState);
}

void OZSplitBoxGL::SetSplitterAnim(const OZAnimator& arg_rAnimation)
{
    _pSplitter->SetAnim(arg_rAnimation);
}

void OZSplitBoxGL::SetSplitterThickness(int32_t arg_nPixels)
{
    _pSplitter->SetThickness(arg_nPixels);
}

void OZSplitBoxGL::StyleSplitter(const std::string& arg_sStyle)
{
    OZXmlElement style;
    // The empty default is how a miss shows: an unknown style name leaves the handle exactly as it
    // was.
    OZSkin::FindStyle(style, "splitters", arg_sStyle, OZXmlElement());
    if (!style.IsValid())
        return;
    // The position in this array is the state number passed to the setters.
    const char* const apszStates[3] = {"backDef", "backOvr", "backPre"};
    for (uint32_t nState = 0; nState < 3; ++nState)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(style, asNames, apszStates[nState], nullptr);
        for (uint32_t nMap = 0; nMap < 6; ++nMap)
        {
            // A map the style does not name keeps its current background. The colours below are
            // different: they are set for each state, whatever the style gives.
            if (!asNames[nMap].empty())
                SetSplitterBackground(asNames[nMap], nState, nMap);
        }
        OZSkinColors colors;
        OZSkin::ReadColors(style, colors, apszStates[nState], nullptr);
        SetSplitterColors(colors, nState);
    }
    const std::string sAnim = style.GetAttrStr("anim");
    // A name that is not registered gives the handle the shared "null" animator.
    if (!sAnim.empty())
        SetSplitterAnim(OZSkin::FindAnim(sAnim));
    SetSplitterThickness(OZSkin::ReadInt(style, "thickness", nullptr, 0));
    // The new thickness has moved the handle's far edge, so the parts are fitted to it again at
    // the same ratio.
    SetSplit(_fSplit);
}

// ------------------------------------------------------------------ workspace state

void OZSplitBoxGL::SaveState(OZXmlElement& arg_rParent)
{
    OZXmlElement element = OZXmlElement::Create("splitform");
    // The children are written in list order, and _ReadParts numbers the parts by that order. The
    // cast needs each entry of the list to be a form.
    for (OZWinUIObject* pForm : _vpChildren)
        static_cast<OZForm*>(pForm)->SaveState(element);
    element.SetAttrStrW("caption", _frame.GetCaption()->GetTitle()->GetText());
    element.SetAttrRect("bounds", _rcBounds);
    element.SetAttrBool("visible", _bVisible != 0);
    element.SetAttrBool("enabled", _bEnabled != 0);
    element.SetAttrFloat("split", _fSplit);
    // Any state other than these two is saved as "normal", for which _ReadParts changes nothing.
    element.SetAttrStr("state", _nState == kMaximized ? "max" : (_nState == kMinimized ? "min" : "normal"));
    element.SetAttrBool("horz", _bHorizontal != 0);
    arg_rParent.AppendChild(element);
}

OZSplitBoxGL* OZSplitBoxGL::FromState(const OZXmlElement& arg_rElement, OZForm* arg_pParent, uint32_t arg_bAsChild)
{
    if (!arg_rElement.IsValid() || arg_rElement.GetName() != "splitform")
        return nullptr;
    OZSplitBoxGL* pBox = _Made(arg_rElement);
    if (arg_pParent)
    {
        // Done before the parts are read, so that the cycle check in PartAdd sees the forms above
        // this box and Maximize finds a parent to fill. With a null parent the caller keeps the
        // new box's reference and must release it.
        arg_pParent->ChildAdd(pBox, arg_bAsChild);
        pBox->Release();   // the parent's list holds it
    }
    pBox->_ReadParts(arg_rElement);
    return pBox;
}

// The box is made without a parent; the caller docks it and then calls _ReadParts.
OZSplitBoxGL* OZSplitBoxGL::_Made(const OZXmlElement& arg_rElement)
{
    OZSplitBoxGL* pBox = new OZSplitBoxGL(arg_rElement.GetAttrBool("horz", nullptr, false) ? 1 : 0, nullptr);
    pBox->StyleSplitter(arg_rElement.GetAttrStr("style", nullptr, "global"));
    const OZRect rc = arg_rElement.GetAttrRect("bounds", nullptr, OZRect(0, 0, 0, 0));
    pBox->SetBounds(rc.left, rc.top, rc.width, rc.height);
    return pBox;
}

void OZSplitBoxGL::_ReadParts(const OZXmlElement& arg_rElement)
{
    // The parts' elements, in child order: the named forms and split boxes docked in each. Each
    // nested box is docked before its own parts are read, so that a form it names is checked
    // against the whole chain of boxes above it: a form that holds a box may not go into that box.
    uint32_t nPart = 0;
    // Only "form" elements count as parts, and a third one is ignored.
    for (OZXmlElement part = arg_rElement.FirstChild("form"); part.IsValid() && nPart < 2;
         part = part.NextSibling("form"), ++nPart)
    {
        for (OZXmlElement child = part.FirstChild(); child.IsValid(); child = child.NextSibling())
        {
            if (child.GetName() == "splitform")
            {
                OZSplitBoxGL* pInner = _Made(child);
                PartAdd(pInner, nPart);   // takes its own reference
                pInner->_ReadParts(child);
                pInner->Release();
            }
            else if (child.GetName() == "form")
            {
                // An id that matches no living form is passed over, and the rest of the part is
                // still read.
                if (OZForm* pForm = OZForm::Find(child.GetAttrStr("id")))
                    PartAdd(pForm, nPart);
            }
        }
    }
    const std::string sState = arg_rElement.GetAttrStr("state");
    // Comes after the bounds set in _Made, so a maximised box ends up filling its parent instead
    // of keeping the saved rectangle.
    if (sState == "max")
        Maximize();
    else if (sState == "min")
        Minimize();
    // Set after the state, so the handle is placed for the box's final size. Without a "split"
    // attribute the ratio is 0, which leaves part 0 no room.
    SetSplit(arg_rElement.GetAttrFloat("split", nullptr, 0.0f));
    Show(arg_rElement.GetAttrBool("visible", nullptr, true) ? 1 : 0, 0);
}
