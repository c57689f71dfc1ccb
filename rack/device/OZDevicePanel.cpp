// The device panel: built from the device's skin file, with its screws, lamps and listeners; the
// device's context menu; the panel colour.
#include "core/localisation/OZLoc.h"
#include "core/log/OZLog.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZClipboard.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZMenu.h"
#include "gui/OZSkin.h"
#include "gui/OZSkinFiles.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZPeakMeter.h"
#include "rack/OZRack.h"
#include "rack/VPDevice.h"
#include "rack/device/OZDevice.h"
#include "rack/device/OZDeviceState.h"
#include "rack/device/OZScrew.h"

namespace {

// Answers whether the program's clipboard holds devices: cut devices or copied device states.
class OZDevicePredicate : public OZMenu::OZMenuList::IItem::IPredicate
{
public:
    uint32_t Answer() override
    {
        Clipboard::IData* piData = Clipboard::Get();
        return dynamic_cast<Clipboard::OZContainer<VPDevice>*>(piData) ||
                       dynamic_cast<Clipboard::OZContainer<OZVector<const IDevice::IState*>>*>(piData)
                   ? 1
                   : 0;
    }
};

// The panel colour is its background's material colour.
OZColor PanelColor(OZContainer& arg_rPanel)
{
    const float* pfColor = arg_rPanel.GetBackground().material.color;
    return OZColor(pfColor[0], pfColor[1], pfColor[2], pfColor[3]);
}

}   // namespace

void OZDevice::_BuildPanel(uint32_t arg_nSkinId, OZControl* arg_pParent, uint32_t arg_nFlags)
{
    const OZXmlDocument doc = OZSkinFiles::Read(arg_nSkinId);
    const OZXmlElement root = doc.GetRoot();
    if (!_pPanel)
    {
        OZControl* pLast = OZControl::CreateControls(root, arg_pParent, this);
        _pPanel = dynamic_cast<OZContainer*>(pLast);
        if (_pPanel && arg_pParent)
            _pPanel->AddRef();   // the parent's list holds the other reference
        else if (!_pPanel && pLast && !arg_pParent)
            pLast->Release();   // not a panel: the reference handed over goes
    }
    if (!_pPanel)
    {
        OZ_CHECK(_pPanel, L"Invalid Device Skin", L"OZDevice::_BuildPanel");
        return;
    }

    // Screws: the "screw" children of the panel's element, which the factory skips.
    for (OZXmlElement screw = root.FirstChild().FirstChild("screw"); screw.IsValid();
         screw = screw.NextSibling("screw"))
    {
        OZScrew* pScrew = new OZScrew(_pPanel);
        pScrew->ReadSkin(screw, this);
        pScrew->_evMouseUp.Add(OZAutoInterface<IEvent>(&_evDelete), 0);
        pScrew->Release();   // the panel holds it
    }
    if (_events.ppiKey && _events.ppiKey->IsValid())
        _pPanel->_evKeyDown.Add(*_events.ppiKey, reinterpret_cast<uintptr_t>(static_cast<IDevice*>(this)));
    OZMethodValue1<OZDevice, const OZSize&>::Connect(_pPanel->_evSize, this, &OZDevice::_OnPanelSize);
    OZMethodValue1<OZDevice, OZMenu**>::Connect(_pPanel->_evMenu, this, &OZDevice::_OnMenu);

    _pMeterL = _peakL.Get();
    _pMeterR = _peakR.Get();
    if (arg_nFlags & kPanelClipLeds)
    {
        if (_pMeterL)
            _pMeterL->SetClipIndicator(GetControl<IEventValue1<int>>("ledClipL"));
        if (_pMeterR)
            _pMeterR->SetClipIndicator(GetControl<IEventValue1<int>>("ledClipR"));
    }

    // Every binding finds its control in this registry. The power switch is resolved now, as
    // Process reads it: with its lamp when the flags ask for it.
    OZDeviceState& rState = GetDeviceState();
    rState.SetContext(this);
    OZVCBtnSwitch& rPower = rState.GetPower();
    if (arg_nFlags & kPanelPowerLed)
        rPower.GetControl(OZAutoInterface<IEvent>(GetControl<OZLED>("led_power")));
    else if (GetControl<OZButtonSwitch>(rPower.GetName()))
        rPower.GetControl();

    _colorDefault = PanelColor(*_pPanel);
    // A loaded expanded state expands through the device's own Expand, which only the complete
    // device has: OnCreated applies it.
    if (rState.GetExpanded())
    {
        rState.SetExpanded(0);
        _bExpandOnCreate = 1;
    }
    if (rState.HasColor())
        OnColor(OZColor::FromARGB(rState.GetColor()), 0);
}

void OZDevice::OnCreated()
{
    if (!_bExpandOnCreate)
        return;
    _bExpandOnCreate = 0;
    Expand();
}

void OZDevice::OnColor(const OZColor& arg_rColor, int32_t arg_bReset)
{
    const OZColor& rColor = arg_bReset ? _colorDefault : arg_rColor;
    const uint32_t nColor = rColor.ToARGB();
    GetDeviceState().SetColor(nColor, arg_bReset ? 0 : 1);
    Actions::Touch();
    if (!_pPanel)
        return;
    const OZColor stored = OZColor::FromARGB(nColor);
    float* pfColor = _pPanel->GetBackground().material.color;
    pfColor[0] = stored.fRed;
    pfColor[1] = stored.fGreen;
    pfColor[2] = stored.fBlue;
    pfColor[3] = stored.fAlpha;
    _pPanel->Invalidate();
}

OZMenu* OZDevice::_OnPopupMenu()
{
    OZMenu* pMenu = new OZMenu();
    OZXmlElement style;
    OZSkin::FindStyle(style, "menu", "popupmenu", OZXmlElement());
    pMenu->ReadSkin(style, nullptr);

    // (text key, global handler or null for the device's own command, enabled, with the predicate)
    struct ENTRY
    {
        const wchar_t* pszKey;
        const char* pszHandler;
        OZAutoInterface<IEvent> piOwn;
        uint32_t bEnabled;
        uint32_t bPredicate;
    };
    // Copy and cut reach the rack list's copy and cut, which register as "devcopy" and "devcut".
    const ENTRY aEntries[] = {
        {L"object_copy", "devcopy", nullptr, 1, 0},
        {L"object_cut", "devcut", nullptr, 1, 0},
        {L"device_paste", "device_paste", nullptr, 0, 1},
        {L"device_replace", "device_replace", nullptr, 0, 1},
        {L"-", nullptr, nullptr, 0, 0},
        {L"object_delete", "device_del", nullptr, 1, 0},
        {L"-", nullptr, nullptr, 0, 0},
        {L"color_set", nullptr, OZMethod<OZDevice>::Create(this, &OZDevice::_OnColorSet), 1, 0},
        {L"-", nullptr, nullptr, 0, 0},
        {L"device_save", nullptr, OZMethod<OZDevice>::Create(this, &OZDevice::_OnSaveCommand), 1, 0},
    };
    IDevice* piSelf = this;
    for (const ENTRY& rEntry : aEntries)
    {
        const bool bSeparator = rEntry.pszKey[0] == L'-';
        OZMenu::OZMenuList::IItem* piItem = pMenu->ItemAdd(bSeparator ? OZStrW(L"-") : OZLoc::Text(rEntry.pszKey));
        if (!piItem || bSeparator)
            continue;
        // The global handlers hear which device the menu is for (pasting after it, replacing it).
        if (rEntry.pszHandler)
            piItem->SetCommand(OZWinUIContext::Lookup(rEntry.pszHandler), reinterpret_cast<uintptr_t>(piSelf));
        else
            piItem->SetCommand(rEntry.piOwn, 0);
        piItem->SetEnabled(rEntry.bEnabled);
        if (rEntry.bPredicate)
        {
            OZDevicePredicate* piPredicate = new OZDevicePredicate();
            piItem->SetPredicate(piPredicate);
            piPredicate->Release();   // the entry holds it
        }
    }
    return pMenu;
}

void OZDevice::_OnMenu(OZMenu** arg_ppMenu)
{
    if (arg_ppMenu)
        *arg_ppMenu = _OnPopupMenu();
}

void OZDevice::_OnPanelSize(const OZSize&)
{
    if (_pRack)
        _pRack->Layout();
}

void OZDevice::_OnColorSet()
{
    OZForm* pForm = _pPanel ? _pPanel->GetForm(0) : nullptr;
    if (!pForm)
        return;
    OZPalette* pPalette = new OZPalette(pForm, this, PanelColor(*_pPanel));
    pPalette->Release();   // the form holds it
}

void OZDevice::_OnSaveCommand()
{
    Save(nullptr);
}
