/*
 * Implements one popup menu entry: its content, the hover delay before a sub-menu, and its layout
 * and drawing. The caption surface is shared: the base class renders the text into it, then
 * Validate adds the shortcut or replaces the text with a separator line, so Paint draws a single
 * caption layer. Entering starts the timer, leaving stops it, and its expiry fires the event that
 * asks for the sub-menu. The sub-menu and predicate are counted by hand, so their setters and the
 * destructor must stay in balance.
 */
#include "gui/controls/OZMenuItem.h"

namespace {

// Null when the material has neither picture, so callers test the result before using it.
WINGL::ISurface* PictureOf(const WINGL::MATERIAL& arg_rMaterial)
{
    WINGL::ISurface* piTexture = arg_rMaterial.textures[OZAnimStyle::kDiffuse].PObject();
    return piTexture ? piTexture : arg_rMaterial.textures[OZAnimStyle::kAmbient].PObject();
}

}   // namespace

OZMenu::OZMenuList::OZMenuItem::OZMenuItem(const OZAutoInterface<IEvent>& arg_piShowSubMenu,
                                           const OZAutoInterface<IEvent>& arg_piSelect,
                                           const OZAutoInterface<IEvent>& arg_piRealign, OZMenuList* arg_pList)
    : OZListItem(arg_piSelect, arg_piRealign, arg_pList, 0),
      // The timer's listener is the entry itself, not counted: the entry owns the timer.
      _timerHover(kHoverTime, OZAutoInterface<OZTimer::IOnTimer>(this, 0), 0),
      _pOwner(arg_pList),
      _piShowSubMenu(arg_piShowSubMenu)
{
    // A press gives a menu entry the keyboard of its frame.
    _bCapture = 1;
}

OZMenu::OZMenuList::OZMenuItem::~OZMenuItem()
{
    // Stopped before anything is released: the timer calls this entry through an uncounted
    // pointer, and OnTimer passes on _pSubMenu.
    _timerHover.Stop();
    if (_piPredicate)
        _piPredicate->Release();
    _piCommand = OZAutoInterface<IEvent>();
    if (_pSubMenu)
        _pSubMenu->Release();
}

// ------------------------------------------------------------------ the menu entry

void OZMenu::OZMenuList::OZMenuItem::SetText(const OZStrW& arg_sText)
{
    if (arg_sText == GetText())
        return;
    OZButton::SetText(arg_sText);
    // A changed text sets the state outright: anything but "-" enables the entry, even after an
    // earlier SetEnabled(0).
    _bEnabled = arg_sText == L"-" ? 0 : 1;
    _nDirty |= kDirtyText;
    Invalidate();
}

void OZMenu::OZMenuList::OZMenuItem::SetAccelText(const OZStrW& arg_sText)
{
    if (arg_sText == _sAccel)
        return;
    _sAccel = arg_sText;
    // The shortcut is drawn into the caption surface, so a new one needs the caption rendered
    // again.
    _nDirty |= kDirtyText;
    Invalidate();
}

void OZMenu::OZMenuList::OZMenuItem::SetSubMenu(OZMenu* arg_pMenu)
{
    if (arg_pMenu != _pSubMenu)
    {
        // The new menu is counted before the old one is released, in case the old one holds the
        // last other reference to it.
        if (arg_pMenu)
            arg_pMenu->AddRef();
        if (_pSubMenu)
            _pSubMenu->Release();
        _pSubMenu = arg_pMenu;
    }
    // Marker state 0 stands for an entry with a sub-menu, 1 for one without; LayoutIcon makes the
    // same choice.
    GetMarkerLook().Select(_pSubMenu ? 0 : 1, 1);
    Invalidate();
}

OZMenu::OZMenuList::IItem* OZMenu::OZMenuList::OZMenuItem::SetMarkerIcon(const OZStrW& arg_sName)
{
    SetMarkerIcons(arg_sName, OZStrW());
    return this;
}

OZMenu::OZMenuList::IItem* OZMenu::OZMenuList::OZMenuItem::SetCommand(const OZAutoInterface<IEvent>& arg_piCommand,
                                                                      uint64_t arg_nId)
{
    _piCommand = arg_piCommand;
    _nId = arg_nId;
    return this;
}

OZMenu::OZMenuList::IItem* OZMenu::OZMenuList::OZMenuItem::SetPredicate(IPredicate* arg_piPredicate)
{
    if (arg_piPredicate != _piPredicate)
    {
        if (arg_piPredicate)
            arg_piPredicate->AddRef();
        if (_piPredicate)
            _piPredicate->Release();
        _piPredicate = arg_piPredicate;
    }
    return this;
}

void OZMenu::OZMenuList::OZMenuItem::SetEnabled(uint32_t arg_bEnabled)
{
    // Reduced to 0 or 1, so that an argument such as 4 compares equal to an already enabled state.
    const uint32_t bEnabled = arg_bEnabled && !IsSeparator() ? 1 : 0;
    if (bEnabled != _bEnabled)
    {
        _bEnabled = bEnabled;
        if (!bEnabled)
            Capture(0);
    }
    Invalidate();
}

// ------------------------------------------------------------------ hover

void OZMenu::OZMenuList::OZMenuItem::OnMouseEnter(const OZModifiers&)
{
    // Runs for entries without a sub-menu too: OnTimer then passes null, which lets the list close
    // a sub-menu left open by another entry.
    _timerHover.Start(1);
}

void OZMenu::OZMenuList::OZMenuItem::OnMouseLeave(const OZModifiers&)
{
    _timerHover.Stop();
}

void OZMenu::OZMenuList::OZMenuItem::OnTimer(uint32_t, uint64_t)
{
    // An event that is null or does not take these two values is passed over. The position is the
    // entry's top from _rcBounds, not the absolute one Paint uses.
    if (auto* piShow = dynamic_cast<IEventValue2<IMenu*, long>*>(_piShowSubMenu.PObject()))
        piShow->Fire(_pSubMenu, static_cast<long>(_rcBounds.top), 0);
}

// ------------------------------------------------------------------ layout and drawing

void OZMenu::OZMenuList::OZMenuItem::LayoutIcon()
{
    OZButton::LayoutIcon();
    // A mark at the left stands in the middle of the caption's left margin, clear of the text and the
    // menu's edge, where the margin has room for it.
    const int32_t nMargin = _caption._rcMargins.left;
    // With a margin of 24 an icon 16 wide goes to x = 4; one 24 or wider stays where the button
    // put it.
    if (_nIconAlign <= 2 && _rcIcon.width > 0 && _rcIcon.width < nMargin)
        _rcIcon.left = (nMargin - _rcIcon.width) / 2;
    OZStateStyle<2>& rMarker = GetMarkerLook();
    if (!rMarker.HasPicture(1) && !rMarker.HasPicture(0))
        return;
    // One picture sets the marker's size for both states, that of state 1 if it has one.
    const uint32_t nState = rMarker.HasPicture(1) ? 1 : 0;
    WINGL::ISurface* piMarker = PictureOf(rMarker.aEntries[nState].material);
    const int32_t nWidth = piMarker ? static_cast<int32_t>(piMarker->GetWidth()) : 0;
    const int32_t nHeight = piMarker ? static_cast<int32_t>(piMarker->GetHeight()) : 0;
    // In an entry 200 wide and 22 high, an 8 x 9 marker lands at x = 192 and y = trunc(13 x 0.5 +
    // 0.5) = 7.
    _rcMarker =
        OZRect(_rcBounds.width - nWidth,
               static_cast<int32_t>(static_cast<float>(_rcBounds.height - nHeight) * 0.5f + 0.5f), nWidth, nHeight);
    rMarker.Select(_pSubMenu ? 0 : 1, 1);
}

void OZMenu::OZMenuList::OZMenuItem::Validate()
{
    // Copied first, because the test below needs the flags as they were before the base class
    // validates and may reset them.
    const uint32_t nDirty = _nDirty;
    OZListItem::Validate();
    if (!(nDirty & (kDirtyAll | kDirtySize | kDirtyText)))
        return;
    WINGL::ISurface* piCaption = PictureOf(_lookCaption.aEntries[0].material);
    if (!piCaption)
        return;
    if (IsSeparator())
    {
        // The base class has rendered the "-" itself as text; it is wiped before the line is
        // drawn.
        piCaption->Clear();
        const float fY = static_cast<float>(_rcBounds.height / 2);
        // Two points as x, y pairs, with _rcMargins.width as the right margin. An entry 200 wide
        // and 9 high with margins 10 and 20 gets a line from (10, 4) to (180, 4).
        const float afPoints[4] = {static_cast<float>(_caption._rcMargins.left), fY,
                                   static_cast<float>(_rcBounds.width - _caption._rcMargins.width), fY};
        const uint32_t nColor = _caption._nColor;
        piCaption->DrawLines(afPoints, 2, &nColor, 0);
        return;
    }
    if (_sAccel.empty())
        return;
    // A copy, so the shortcut shares the caption's font and colour while the caption keeps its own
    // text and format.
    OZParaStyle accel = _caption;
    accel._sText = _sAccel;
    accel.ApplyCase();
    // DT_VCENTER takes effect only together with DT_SINGLELINE.
    accel._nFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
    accel._rcText = OZRect(0, 0, _rcBounds.width, _rcBounds.height);
    piCaption->DrawText(accel);
}

void OZMenu::OZMenuList::OZMenuItem::Paint(uint32_t)
{
    const OZRect rc = GetAbsoluteRect();
    const OZQuad quad(rc.left, rc.top, rc.width, rc.height);
    const float fOpacity = _Opacity();
    // Drawn from back to front, with the caption last so that text, shortcut or line lies on top.
    // It fills the whole entry, because Validate lays those out in the entry's full size.
    _lookBack.Draw(quad, fOpacity);
    _lookFocus.Draw(quad, fOpacity);
    _lookIcon.Draw(OZQuad(rc.left + _rcIcon.left, rc.top + _rcIcon.top, _rcIcon.width, _rcIcon.height), fOpacity);
    if (_pSubMenu)
        GetMarkerLook().Draw(
            OZQuad(rc.left + _rcMarker.left, rc.top + _rcMarker.top, _rcMarker.width, _rcMarker.height), fOpacity);
    _lookCaption.Draw(quad, fOpacity);
}
