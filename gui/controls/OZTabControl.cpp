/*
 * Keeps a list of sheets, each pairing a tab button with a scroll box, and switches between them
 * by setting tab values and page visibility. Each setter stores its value in a member and pushes
 * it to the sheets present; AddSheet replays the stored values onto a new sheet, so settings and
 * sheets may come in either order. ReadSkin relies on this: it runs the setters, then adds one
 * sheet per "tab" element, then picks the active one. A tab press arrives through the tab's
 * _evMouseDown, carrying the sheet's pointer, and ends in SetActiveSheet.
 */
#include "gui/controls/OZTabControl.h"

#include "core/localisation/OZLoc.h"
#include "core/objects/OZMethod.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"

// ------------------------------------------------------------------ page and sheet

OZTabControl::OZPage::OZPage(OZControl* arg_pParent) : OZScrollBox(arg_pParent)
{
    SetAnchors(kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom);
}

void OZTabControl::OZPage::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    // Goes past the scroll box's own reading to the control base: the bars get their look from
    // _StyleBars and the setters, not from the "tab" element.
    OZControl::ReadSkin(arg_rElement, arg_pContext);
    // Runs after the children have been read, so it meets the page with its controls already on
    // it.
    SetExtent(nullptr);
}

OZTabControl::OZSheet::OZSheet(OZTabControl* arg_pOwner)
    : _pOwner(arg_pOwner), _pTab(new OZTab(arg_pOwner)), _pPage(new OZPage(arg_pOwner))
{
    // The tab control's child list holds both.
    _pTab->Release();
    // With the creation references given up, the raw _pTab and _pPage stay valid through the
    // owner's child list, which the destructor below takes them out of.
    _pPage->Release();
    _pTab->SetValue(0);
    _pPage->SetVisible(0);
}

OZTabControl::OZSheet::~OZSheet()
{
    // Needs a living owner, as _pOwner is a plain pointer without a reference. The tab control's
    // destructor releases its sheets in its body, while its child list still exists.
    _pOwner->ChildRemove(_pTab);
    _pOwner->ChildRemove(_pPage);
}

OZTabControl::ITab* OZTabControl::OZSheet::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    _pPage->ReadSkin(arg_rElement, arg_pContext);
    // Handing back the sheet itself lets calls be chained, as with SetScrollMargins.
    return this;
}

OZTabControl::ITab* OZTabControl::OZSheet::SetScrollMargins(const OZSize& arg_rMargins)
{
    _szMargins = arg_rMargins;
    return this;
}

// ------------------------------------------------------------------ tab control

OZTabControl::OZTabControl(OZControl* arg_pParent) : OZGroup(arg_pParent)
{
}

OZTabControl::~OZTabControl()
{
    OZVector<OZSheet*> vpSheets;
    // The list is emptied first, so anything a release sets off sees a tab control without sheets
    // instead of half-released entries.
    vpSheets.swap(_vpSheets);
    for (OZSheet* pSheet : vpSheets)
    {
        // The tab may outlive this object if something else holds it, so its event has to forget
        // this handler before the sheet is let go.
        OZMethod<OZTabControl, OZSheet*>::Disconnect(pSheet->GetTab()->_evMouseDown, this,
                                                     &OZTabControl::_OnTabPressed);
        pSheet->Release();
    }
}

// Derives both rectangles from the index, _szTab and the current bounds. With tabs of 80 x 24 in a
// control of 400 x 300, sheet 2 gets its tab at x = 160, y = 0 and its page at (0, 24) with 400 x
// 276.
void OZTabControl::_PlaceSheet(size_t arg_nIndex)
{
    OZSheet* pSheet = _vpSheets[arg_nIndex];
    pSheet->GetTab()->Place(static_cast<int32_t>(arg_nIndex) * _szTab.width, 0, _szTab.width, _szTab.height);
    pSheet->GetPage()->Place(0, _szTab.height, _rcBounds.width, _rcBounds.height - _szTab.height);
}

// Replays the stored bar settings onto one page; AddSheet calls it because the setters only reach
// sheets already in the list.
void OZTabControl::_StyleBars(OZPage* arg_pPage)
{
    arg_pPage->SetThickness(static_cast<int32_t>(_nBarThickness));
    arg_pPage->SetBarsBackground(_sBarPicture, OZAnimStyle::kDiffuse);
    for (uint32_t nBar = 0; nBar < 2; ++nBar)
    {
        OZScrollBar* pBar = nBar == 0 ? arg_pPage->GetHorzBar() : arg_pPage->GetVertBar();
        // Index 2, the handle, is never filled by SetPartIcon, which turns away parts above 1, so
        // the handle gets the default name here.
        for (uint32_t nPart = 0; nPart < 3; ++nPart)
            pBar->GetPart(nPart)->SetIcon(_asBarIcons[nBar][nPart], OZAnimStyle::kDiffuse, 0, 4);
    }
    arg_pPage->SetScrollAnim(_animScroll);
    arg_pPage->SetBarsShowAnim(_animBarsShow);
    arg_pPage->SetPartsAnim(_animParts);
    for (uint32_t nPart = 0; nPart < 3; ++nPart)
    {
        for (uint32_t nState = 0; nState < 4; ++nState)
            arg_pPage->SetPartBackground(_asPartNames[nPart][nState], nState, nPart, OZAnimStyle::kDiffuse);
    }
}

OZTabControl::ITab* OZTabControl::AddSheet(const OZStrW& arg_sCaption)
{
    OZSheet* pSheet = new OZSheet(this);
    // The list takes over the reference from new. It must hold the sheet before _PlaceSheet runs,
    // which looks it up by index.
    _vpSheets.push_back(pSheet);
    OZTab* pTab = pSheet->GetTab();
    pTab->SetText(arg_sCaption);
    pTab->SetFont(_paraCaption);
    pTab->SetAnim(_animTabs);
    // The sheet's address travels as the user value, so one handler serves every tab and learns
    // from it which sheet was pressed.
    OZMethod<OZTabControl, OZSheet*>::Connect(pTab->_evMouseDown, this, &OZTabControl::_OnTabPressed,
                                              reinterpret_cast<uintptr_t>(pSheet));
    _PlaceSheet(_vpSheets.size() - 1);
    pSheet->GetPage()->SetAnimShow(_animPages);
    _StyleBars(pSheet->GetPage());
    // Only states 0 and 2 are copied, since SetTabBackground and SetTabColors store nothing for
    // state 1.
    for (uint32_t nState : {0u, 2u})
    {
        for (uint32_t m = 0; m < 6; ++m)
            pTab->SetBackground(_lookTabs.GetMapName(m, nState), nState, m);
        // The picture names went over one by one above; this copy brings the colours that
        // SetTabColors put into the stored material.
        pTab->GetBackgroundLook().aEntries[nState].material = _lookTabs.aEntries[nState].material;
    }
    // Comes last, when the sheet is placed and styled. The returned pointer carries no reference
    // of its own for the caller: the list's is the one that counts.
    SetActiveSheet(pSheet);
    return pSheet;
}

// The argument is only compared, never dereferenced, so a sheet that is not in the list acts like
// null and leaves every tab off and every page hidden.
void OZTabControl::SetActiveSheet(OZSheet* arg_pSheet)
{
    for (OZSheet* pSheet : _vpSheets)
    {
        const uint32_t bActive = pSheet == arg_pSheet ? 1 : 0;
        pSheet->GetTab()->SetValue(static_cast<int32_t>(bActive));
        pSheet->GetPage()->SetVisible(bActive);
    }
}

void OZTabControl::SetActiveIndex(int32_t arg_nIndex)
{
    // A negative index names no sheet.
    const bool bInside = arg_nIndex >= 0 && static_cast<size_t>(arg_nIndex) < _vpSheets.size();
    // With three sheets, 0 to 2 pick one, while 3 or -1 deactivate them all.
    SetActiveSheet(bInside ? _vpSheets[static_cast<size_t>(arg_nIndex)] : nullptr);
}

// Page visibility is the only record of the active sheet. Showing or hiding a page other than
// through SetActiveSheet therefore changes the answer, and with two visible pages the earlier one
// wins.
OZTabControl::OZSheet* OZTabControl::GetActiveSheet() const
{
    for (OZSheet* pSheet : _vpSheets)
    {
        if (pSheet->GetPage()->IsVisible())
            return pSheet;
    }
    return nullptr;
}

// ------------------------------------------------------------------ settings

void OZTabControl::SetTabSize(const OZSize& arg_rSize)
{
    // Stored before the loop because _PlaceSheet reads _szTab, both for the tabs and for the top
    // edge of the pages.
    _szTab = arg_rSize;
    for (size_t i = 0; i < _vpSheets.size(); ++i)
        _PlaceSheet(i);
}

void OZTabControl::SetTabBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap)
{
    // The map limit guards the flat name array, indexed as map + 6 x state: map 6 of state 0 would
    // land on index 6, which is map 0 of state 1.
    if ((arg_nState != 0 && arg_nState != 2) || arg_nMap >= 6)
        return;
    _lookTabs.SetMapName(arg_sName, arg_nMap, arg_nState);
    for (OZSheet* pSheet : _vpSheets)
        pSheet->GetTab()->SetBackground(arg_sName, arg_nState, arg_nMap);
}

void OZTabControl::SetTabColors(const OZSkinColors& arg_rColors, uint32_t arg_nState)
{
    if (arg_nState != 0 && arg_nState != 2)
        return;
    _lookTabs.SetColors(arg_rColors, arg_nState);
    for (OZSheet* pSheet : _vpSheets)
        pSheet->GetTab()->SetColors(arg_rColors, arg_nState);
}

void OZTabControl::SetTabAnim(const OZAnimator& arg_rAnimation)
{
    _animTabs = arg_rAnimation;
    for (OZSheet* pSheet : _vpSheets)
        pSheet->GetTab()->SetAnim(arg_rAnimation);
}

void OZTabControl::SetPageAnim(const OZAnimator& arg_rAnimation)
{
    _animPages = arg_rAnimation;
    for (OZSheet* pSheet : _vpSheets)
        pSheet->GetPage()->SetAnimShow(arg_rAnimation);
}

void OZTabControl::SetBarsThickness(uint32_t arg_nThickness)
{
    _nBarThickness = arg_nThickness;
    for (OZSheet* pSheet : _vpSheets)
        pSheet->GetPage()->SetThickness(static_cast<int32_t>(arg_nThickness));
}

void OZTabControl::SetBarsBackground(const OZStrW& arg_sName)
{
    _sBarPicture = arg_sName;
    for (OZSheet* pSheet : _vpSheets)
        pSheet->GetPage()->SetBarsBackground(arg_sName, OZAnimStyle::kDiffuse);
}

void OZTabControl::SetPartBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nPart)
{
    // The limits are those of _asPartNames, three parts by four states. ReadSkin fills states 0
    // and 1 only.
    if (arg_nState > 3 || arg_nPart > 2)
        return;
    _asPartNames[arg_nPart][arg_nState] = arg_sName;
    for (OZSheet* pSheet : _vpSheets)
        pSheet->GetPage()->SetPartBackground(arg_sName, arg_nState, arg_nPart, OZAnimStyle::kDiffuse);
}

void OZTabControl::SetPartIcon(const OZStrW& arg_sName, uint32_t arg_nPart, uint32_t arg_nBar)
{
    if (arg_nPart > 1 || arg_nBar > 1)
        return;
    // The array is indexed bar first, part second, the reverse of the parameter order.
    _asBarIcons[arg_nBar][arg_nPart] = arg_sName;
    for (OZSheet* pSheet : _vpSheets)
    {
        OZScrollBar* pBar = arg_nBar == 0 ? pSheet->GetPage()->GetHorzBar() : pSheet->GetPage()->GetVertBar();
        pBar->GetPart(arg_nPart)->SetIcon(arg_sName, OZAnimStyle::kDiffuse, 0, 4);
    }
}

void OZTabControl::SetScrollAnim(const OZAnimator& arg_rAnimation)
{
    _animScroll = arg_rAnimation;
    for (OZSheet* pSheet : _vpSheets)
        pSheet->GetPage()->SetScrollAnim(arg_rAnimation);
}

void OZTabControl::SetBarsShowAnim(const OZAnimator& arg_rAnimation)
{
    _animBarsShow = arg_rAnimation;
    for (OZSheet* pSheet : _vpSheets)
        pSheet->GetPage()->SetBarsShowAnim(arg_rAnimation);
}

void OZTabControl::SetPartsAnim(const OZAnimator& arg_rAnimation)
{
    _animParts = arg_rAnimation;
    for (OZSheet* pSheet : _vpSheets)
        pSheet->GetPage()->SetPartsAnim(arg_rAnimation);
}

void OZTabControl::SetCaptionStyle(const OZParaStyle& arg_rStyle)
{
    _paraCaption = arg_rStyle;
    for (OZSheet* pSheet : _vpSheets)
        pSheet->GetTab()->SetFont(arg_rStyle);
}

// ------------------------------------------------------------------ skin

void OZTabControl::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "tabctrl", arg_rElement.GetAttrStr("style"), arg_rElement);
    if (_lookBack.ReadMaps(arg_rElement, "bkgnd", &style))
    {
        _nDirty |= kDirtyImage;
        Invalidate();
    }
    // Ties each skin key to the button state it dresses, using the two states the tab setters
    // accept.
    const struct
    {
        const char* pszKey;
        uint32_t nState;
    } aTabLooks[] = {{"tabbackdef", 0}, {"tabbackact", 2}};
    for (const auto& rLook : aTabLooks)
    {
        // Fresh names for each look: all six maps are then set, so names from an earlier reading
        // do not linger.
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, rLook.pszKey, &style);
        for (uint32_t m = 0; m < 6; ++m)
            SetTabBackground(asNames[m], rLook.nState, m);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, rLook.pszKey, &style);
        SetTabColors(colors, rLook.nState);
    }
    // Without a size the tabs fall to 0 x 0, and the pages start at y = 0 and take the full
    // height.
    SetTabSize(style.GetAttrSize("tabsize", nullptr, OZSize(0, 0)));
    SetCaptionStyle(OZSkin::FindPara(style.GetAttrStr("para")));
    SetTabAnim(OZSkin::FindAnim(style.GetAttrStr("animTabs")));
    SetPageAnim(OZSkin::FindAnim(style.GetAttrStr("animPages")));

    OZXmlElement scroll;
    OZSkin::FindStyle(scroll, "scroll", style.GetAttrStr("scroll"), OZXmlElement());
    // Without a scroll style the stored bar settings stay as they are, and new pages still receive
    // them.
    if (scroll.IsValid())
    {
        SetBarsThickness(static_cast<uint32_t>(OZSkin::ReadInt(scroll, "thickness", nullptr, 0)));
        SetBarsBackground(scroll.GetAttrStrW("bkgnd"));
        const struct
        {
            const char* pszKey;
            uint32_t nState;
            uint32_t nPart;
        } aParts[] = {{"backDefPrev", 0, OZScrollBar::kPrev},     {"backOvrPrev", 1, OZScrollBar::kPrev},
                      {"backDefNext", 0, OZScrollBar::kNext},     {"backOvrNext", 1, OZScrollBar::kNext},
                      {"backDefHandle", 0, OZScrollBar::kHandle}, {"backOvrHandle", 1, OZScrollBar::kHandle}};
        for (const auto& rPart : aParts)
            SetPartBackground(scroll.GetAttrStrW(rPart.pszKey), rPart.nState, rPart.nPart);
        SetPartIcon(scroll.GetAttrStrW("iconPrevHorz"), OZScrollBar::kPrev, 0);
        SetPartIcon(scroll.GetAttrStrW("iconNextHorz"), OZScrollBar::kNext, 0);
        SetPartIcon(scroll.GetAttrStrW("iconPrevVert"), OZScrollBar::kPrev, 1);
        SetPartIcon(scroll.GetAttrStrW("iconNextVert"), OZScrollBar::kNext, 1);
        SetScrollAnim(OZSkin::FindAnim(scroll.GetAttrStr("animScroll")));
        SetPartsAnim(OZSkin::FindAnim(scroll.GetAttrStr("animParts")));
        SetBarsShowAnim(OZSkin::FindAnim(scroll.GetAttrStr("animShow")));
    }
    // Comes before the sheets are made, so whatever it does to the bounds is in place when
    // _PlaceSheet reads them.
    ReadAttributes(style, arg_rElement, arg_pContext);
    // Sheets are appended in the order of the elements, which gives them the index that
    // "activeTab" refers to.
    for (OZXmlElement tab = arg_rElement.FirstChild("tab"); tab.IsValid(); tab = tab.NextSibling("tab"))
    {
        const OZStrW sKey = tab.GetAttrStrW("text");
        // The attribute is a localisation key, not the caption itself; an empty key skips the
        // lookup and gives an empty caption.
        ITab* piSheet = AddSheet(sKey.empty() ? OZStrW() : OZLoc::Text(sKey));
        piSheet->SetScrollMargins(tab.GetAttrSize("scrollMargins", nullptr, OZSize(0, 0)));
        piSheet->ReadSkin(tab, arg_pContext);
    }
    // Every AddSheet made its own sheet active, so the last would stay on without this call. The
    // first is the default.
    SetActiveIndex(OZSkin::ReadInt(arg_rElement, "activeTab", nullptr, 0));
}
