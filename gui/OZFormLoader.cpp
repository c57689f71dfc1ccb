// A form built from its skin element (look, border, caption and its buttons, visibility, the main
// menu bar with its drop-down menus, bounds, then the frame's controls), the dialog-button handlers that give a modal
// form its result, and the "form" element that records a form's placement in a workspace.
#include "core/localisation/OZLoc.h"
#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZForm.h"
#include "gui/OZMenu.h"
#include "gui/OZSkin.h"

#include <cstring>

namespace {

// The dialog-button handlers by name, in the order of the form's handler slots.
const char* const kDialogHandlers[7] = {"dlgYes", "dlgNo", "dlgOk", "dlgCancel", "dlgIgnore", "dlgRetry", "dlgAbort"};

// The caption button kind of a "type": close, max or min; anything else closes.
uint32_t ButtonKind(const std::string& arg_sType)
{
    if (arg_sType == "max")
        return OZCaption::kMaximize;
    if (arg_sType == "min")
        return OZCaption::kMinimize;
    return OZCaption::kClose;
}

}   // namespace

// ------------------------------------------------------------------ dialog handlers

void OZForm::_RegisterDialogHandlers(OZWinUIContext* arg_pContext)
{
    // An earlier registration is withdrawn first, while _pHandlers still names the context it went
    // into. A skin read again with another context would otherwise leave the old entries behind.
    _UnregisterDialogHandlers();
    using DIALOG = OZMethod<OZForm>;
    // The seven handlers are made together, so slot 0 answers for all of them. They are kept for
    // later registrations, and _UnregisterDialogHandlers recognises its own entries by these same
    // objects.
    if (!_apiDialogHandlers[0])
    {
        // A slot's index also picks its name in kDialogHandlers, so both orders must change
        // together: slot 3 is registered as "dlgCancel" and must give kResultCancel.
        _apiDialogHandlers[0] = DIALOG::Create(this, &OZForm::_DialogResult<kResultYes>);
        _apiDialogHandlers[1] = DIALOG::Create(this, &OZForm::_DialogResult<kResultNo>);
        _apiDialogHandlers[2] = DIALOG::Create(this, &OZForm::_DialogResult<kResultOk>);
        _apiDialogHandlers[3] = DIALOG::Create(this, &OZForm::_DialogResult<kResultCancel>);
        _apiDialogHandlers[4] = DIALOG::Create(this, &OZForm::_DialogResult<kResultIgnore>);
        _apiDialogHandlers[5] = DIALOG::Create(this, &OZForm::_DialogResult<kResultRetry>);
        _apiDialogHandlers[6] = DIALOG::Create(this, &OZForm::_DialogResult<kResultAbort>);
    }
    // Kept so that the names are later removed from where they were put: this context, or the
    // static registry when it is null.
    _pHandlers = arg_pContext;
    _bHandlersRegistered = 1;
    for (int i = 0; i < 7; ++i)
    {
        if (arg_pContext)
            arg_pContext->RegisterHandler(kDialogHandlers[i], _apiDialogHandlers[i]);
        else
            OZWinUIContext::Register(kDialogHandlers[i], _apiDialogHandlers[i]);
    }
}

// Withdraws the names but keeps the handler objects for the next registration. A second call in a
// row does nothing, because the flag is cleared first. If a later form has registered "dlgOk" in
// the same place, the lookup returns that form's object, the comparison fails and the entry stays.
void OZForm::_UnregisterDialogHandlers()
{
    if (!_bHandlersRegistered)
        return;
    _bHandlersRegistered = 0;
    // Only entries that still hold this form's handlers: a later form may have taken a name over.
    for (int i = 0; i < 7; ++i)
    {
        if (OZWinUIContext::LookupIn(kDialogHandlers[i], _pHandlers).PObject() != _apiDialogHandlers[i].PObject())
            continue;
        if (_pHandlers)
            _pHandlers->UnregisterHandler(kDialogHandlers[i]);
        else
            OZWinUIContext::Unregister(kDialogHandlers[i]);
    }
    _pHandlers = nullptr;
}

// ------------------------------------------------------------------ reading the skin

void OZForm::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    // An invalid element leaves the form as it was, its registered handlers included.
    if (!arg_rElement.IsValid())
        return;
    // This comes before the main menu is read, whose "onMenu" and "event" names are looked up in
    // the same context: a menu item with the event "dlgCancel" finds this form's handler.
    _RegisterDialogHandlers(arg_pContext);

    OZXmlElement style;
    // Border, "nosize", "capheight" and "para" are asked of the style found here, whereas
    // materials and colours are read with both the element and the style.
    OZSkin::FindStyle(style, "form", arg_rElement.GetAttrStr("style"), arg_rElement);

    OZStrW asFrame[6];
    OZSkin::ReadMaterial(arg_rElement, asFrame, "frame", &style);
    OZSkinColors colorsFrame;
    OZSkin::ReadColors(arg_rElement, colorsFrame, "frame", &style);
    // Six names are read for the material, but the form's background takes only the diffuse one.
    SetBackground(asFrame[OZAnimStyle::kDiffuse], colorsFrame);

    SetBorder(OZSkin::ReadInt(style, "border", nullptr, 0));
    // A style that says nothing keeps the present setting here, unlike the border above, which
    // falls back to 0.
    _frame.SetNoSize(style.GetAttrBool("nosize", nullptr, _frame.IsNoSize() != 0) ? 1 : 0);

    // A height of 0, also the default, skips the whole block: caption backgrounds, title font and
    // frame layout stay as they are.
    const int32_t nCaption = OZSkin::ReadInt(style, "capheight", nullptr, 0);
    if (nCaption != 0)
    {
        OZStrW asInactive[6], asActive[6];
        OZSkinColors colorsInactive, colorsActive;
        OZSkin::ReadMaterial(arg_rElement, asInactive, "capbackdef", &style);
        OZSkin::ReadColors(arg_rElement, colorsInactive, "capbackdef", &style);
        OZSkin::ReadMaterial(arg_rElement, asActive, "capbackact", &style);
        OZSkin::ReadColors(arg_rElement, colorsActive, "capbackact", &style);
        OZCaption* pCaption = _frame.GetCaption();
        pCaption->SetBackgrounds(asInactive[OZAnimStyle::kDiffuse], colorsInactive, asActive[OZAnimStyle::kDiffuse],
                                 colorsActive);
        pCaption->ShowActive(0);
        // The present heights of the tool bar and status bar are passed back in, 0 for a bar that
        // does not exist, so that a new caption height does not change them. The children are then
        // laid out against the changed frame.
        _frame.Layout(nCaption, 0, _frame.GetToolBar() ? _frame.GetToolBar()->GetBounds()->height : 0,
                      _frame.GetStatusBar() ? _frame.GetStatusBar()->GetBounds()->height : 0);
        LayoutChildren();
        pCaption->GetTitle()->SetFont(OZSkin::FindPara(style.GetAttrStr("para")));
        pCaption->FitTitle();
    }

    // The attribute is a key for the localised text. Without it the lookup is skipped and the
    // caption is set to an empty string, so an old caption does not survive.
    const OZStrW sText = arg_rElement.GetAttrStrW("text");
    SetCaption(sText.empty() ? OZStrW() : OZLoc::Text(sText, OZStrW(), OZStrW()));
    // Visibility defaults to what it is now, and Show is called even when nothing changes. The
    // call is virtual: an OZFormGL starts its show animation here.
    Show(arg_rElement.GetAttrBool("visible", nullptr, _bVisible != 0) ? 1 : 0, 1);

    const OZXmlElement caption = arg_rElement.FirstChild("nonclient").FirstChild("caption");
    for (OZXmlElement button = caption.FirstChild("btn"); button.IsValid(); button = button.NextSibling("btn"))
    {
        OZXmlElement buttonStyle;
        OZSkin::FindStyle(buttonStyle, "btn", button.GetAttrStr("style"), button);
        // Buttons are addressed by kind, not by position. Two "btn" elements of one type set the
        // same button, the later one last, and a type spelled "Max" sets the close button, as the
        // comparison is exact.
        const uint32_t nKind = ButtonKind(button.GetAttrStr("type"));
        // A name's place in this array is the state number handed to the setters, so "backDef" is
        // state 0 and "backFoc" state 3.
        const char* const apszStates[4] = {"backDef", "backOvr", "backPre", "backFoc"};
        for (uint32_t nState = 0; nState < 4; ++nState)
        {
            OZStrW asNames[6];
            OZSkin::ReadMaterial(button, asNames, apszStates[nState], &buttonStyle);
            SetCaptionButtonBackground(asNames[OZAnimStyle::kDiffuse], nState, nKind);
            OZSkinColors colors;
            OZSkin::ReadColors(button, colors, apszStates[nState], &buttonStyle);
            SetCaptionButtonColors(colors, nState, nKind);
        }
        // The rectangle is applied even when the skin gives none, and is then empty; the icon
        // below is replaced only when one is named.
        PlaceCaptionButton(button.GetAttrRect("rect", nullptr, OZRect(0, 0, 0, 0)), nKind);
        const OZStrW sIcon = button.GetAttrStrW("icon");
        if (!sIcon.empty())
            SetCaptionButtonIcon(sIcon, nKind);
    }

    _ReadMainMenu(arg_rElement.FirstChild("nonclient").FirstChild("mainmenu"), arg_pContext);

    OZForm* pParent = GetParentForm();
    const OZRect rcParent = pParent ? *pParent->GetBounds() : OZRect();
    // The present bounds serve as the default. A form without a parent passes null, not the empty
    // rcParent, so an empty rectangle never stands in for a parent's area.
    const OZRect rc = OZSkin::ReadRect(arg_rElement, *GetBounds(), pParent ? &rcParent : nullptr);
    Place(rc.left, rc.top, rc.width, rc.height);
    // A maximised form (a docked panel whose skin is read only when it first shows) goes on filling
    // its parent: the skin's rectangle would leave it at the skin's size, cut by or short of its place.
    if (_nState == kMaximized && pParent)
    {
        Maximize();
        Layout();
    }

    // Read last, when the dialog handlers are registered and the form has its final place.
    _frame.ReadSkin(arg_rElement, arg_pContext);
}

// ------------------------------------------------------------------ main menu

void OZForm::_ReadMainMenu(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    // Without a "mainmenu" element no bar is made; several of the setters called below would
    // create one.
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "menu", arg_rElement.GetAttrStr("style"), arg_rElement);
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, "bkgnd", &style);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, "bkgnd", &style);
        SetMainMenuBackground(asNames[OZAnimStyle::kDiffuse], colors);
    }
    SetMainMenuItemsHeight(OZSkin::ReadInt(style, "itemsheight", nullptr, 0));
    const char* const apszItems[3] = {"itemsbackdef", "itemsbackovr", "itemsbackpre"};
    // Here all six maps are handed on, not just the diffuse one: 3 states of 6 names make 18
    // calls, empty names included.
    for (uint32_t nState = 0; nState < 3; ++nState)
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, apszItems[nState], &style);
        for (uint32_t m = 0; m < 6; ++m)
            SetMainMenuItemsBackground(asNames[m], nState, m);
    }
    for (uint32_t nState = 0; nState < 3; ++nState)
    {
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, apszItems[nState], &style);
        SetMainMenuItemsColors(colors, nState);
    }
    SetMainMenuPara(OZSkin::FindPara(style.GetAttrStr("para")));
    const std::string sOnMenu = arg_rElement.GetAttrStr("onMenu");
    if (!sOnMenu.empty())
    {
        // The handler must be registered before the skin is read. A name that is not found is
        // passed over and the bar simply gets no handler.
        if (OZAutoInterface<IEvent> piHandler = OZWinUIContext::LookupIn(sOnMenu, arg_pContext))
            SetMainMenuOnMenu(piHandler);
    }

    for (OZXmlElement submenu = arg_rElement.FirstChild("submenu"); submenu.IsValid();
         submenu = submenu.NextSibling("submenu"))
    {
        // This function holds its own reference until the Release at the end of the loop body; an
        // early exit added in between would leak the menu.
        OZMenu* pMenu = new OZMenu(0);
        OZXmlElement menuStyle;
        OZSkin::FindStyle(menuStyle, "menu", submenu.GetAttrStr("style"), submenu);
        {
            OZStrW asNames[6];
            OZSkin::ReadMaterial(submenu, asNames, "bkgnd", &menuStyle);
            OZSkinColors colors;
            OZSkin::ReadColors(submenu, colors, "bkgnd", &menuStyle);
            pMenu->SetBackground(asNames[OZAnimStyle::kDiffuse], colors);
        }
        pMenu->SetItemsHeight(OZSkin::ReadInt(menuStyle, "itemsheight", nullptr, 0));
        for (OZXmlElement subitem = submenu.FirstChild("subitem"); subitem.IsValid();
             subitem = subitem.NextSibling("subitem"))
        {
            const OZStrW sKey = subitem.GetAttrStrW("text");
            OZMenu::OZMenuList::IItem* pItem =
                pMenu->ItemAdd(sKey.empty() ? OZStrW() : OZLoc::Text(sKey, OZStrW(), OZStrW()));
            // When no item comes back, the rest of this "subitem" is skipped and the next one is
            // read.
            if (!pItem)
                continue;
            const std::string sEvent = subitem.GetAttrStr("event");
            if (!sEvent.empty())
            {
                // An item whose event has no handler stays in the menu, without a command.
                if (OZAutoInterface<IEvent> piHandler = OZWinUIContext::LookupIn(sEvent, arg_pContext))
                    pItem->SetCommand(piHandler, 0);
            }
            pItem->SetAccelText(subitem.GetAttrStrW("accel"));
            pItem->SetEnabled(subitem.GetAttrBool("enabled", nullptr, true) ? 1 : 0);
        }
        pMenu->ReadSkin(menuStyle, nullptr);
        const OZStrW sKey = submenu.GetAttrStrW("text");
        MainMenuAdd(sKey.empty() ? OZStrW() : OZLoc::Text(sKey, OZStrW(), OZStrW()), pMenu, OZStrW());
        pMenu->Release();   // the form holds it as a child form
    }
}

void OZForm::MainMenuAdd(const OZStrW& arg_sText, OZMenu* arg_pMenu, const OZStrW& arg_sIcon)
{
    _frame.MakeMainMenu()->AddItem(arg_sText, arg_pMenu, arg_sIcon);
}

// Does not make the bar: without one the handler is dropped, not kept for later. _ReadMainMenu
// therefore calls this, and SetMainMenuPara, only after SetMainMenuBackground has made it.
void OZForm::SetMainMenuOnMenu(const OZAutoInterface<IEvent>& arg_piHandler)
{
    if (OZMainMenu* pBar = _frame.GetMainMenu())
        pBar->_evMenuOpened.Add(arg_piHandler, 0);
}

void OZForm::SetMainMenuPara(const OZParaStyle& arg_rPara)
{
    if (OZMainMenu* pBar = _frame.GetMainMenu())
        pBar->SetItemsPara(arg_rPara);
}

void OZForm::SetMainMenuItemsColors(const OZSkinColors& arg_rColors, uint32_t arg_nState)
{
    _frame.MakeMainMenu()->SetItemsColors(arg_rColors, arg_nState);
}

void OZForm::SetMainMenuItemsBackground(const OZStrW& arg_sName, uint32_t arg_nState, uint32_t arg_nMap)
{
    _frame.MakeMainMenu()->SetItemsBackground(arg_sName, arg_nState, arg_nMap);
}

void OZForm::SetMainMenuItemsHeight(int32_t arg_nHeight)
{
    // Zero means no height was given, so the bar keeps its own and the children are not laid out
    // again.
    if (arg_nHeight == 0)
        return;
    _frame.SetMainMenuHeight(arg_nHeight);
    LayoutChildren();
}

void OZForm::SetMainMenuBackground(const OZStrW& arg_sName, const OZSkinColors& arg_rColors)
{
    // Made here too: "bkgnd" is the first key of a "mainmenu" element, read before anything else
    // has made the bar.
    OZMainMenu* pBar = _frame.MakeMainMenu();
    pBar->SetImage(arg_sName, OZImage::kStretch, OZAnimStyle::kDiffuse);
    // The colours are written straight into the bar's material, hence the explicit Invalidate that
    // follows.
    arg_rColors.CopyTo(pBar->GetLook().material);
    pBar->Invalidate();
}

// ------------------------------------------------------------------ form state

void OZForm::SaveState(OZXmlElement& arg_rParent)
{
    OZXmlElement element = OZXmlElement::Create("form");
    // The saved elements nest as the forms do. Only _vpChildren is walked, so forms held in
    // _vpChildForms are not recorded here. The cast is unchecked: everything in _vpChildren must
    // be a form.
    for (OZWinUIObject* pForm : _vpChildren)
        static_cast<OZForm*>(pForm)->SaveState(element);
    element.SetAttrStr("id", _sName);
    // These are the normal bounds, also for a maximised OS window, whose SetBounds keeps the
    // maximised rectangle in _rcMaximized. A window of 800 x 600 that was then maximised is
    // recorded as 800 x 600 with the state "max".
    element.SetAttrRect("bounds", _rcBounds);
    element.SetAttrBool("visible", _bVisible != 0);
    element.SetAttrBool("enabled", _bEnabled != 0);
    element.SetAttrStr("state", _nState == kMinimized ? "min" : (_nState == kMaximized ? "max" : "normal"));
    arg_rParent.AppendChild(element);
}
