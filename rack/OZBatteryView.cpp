// The rack list's view: the row's layout, the row drag and snap, the centring glide, the lamp and
// its shading, the context menu and the background picture.
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/objects/OZMethod.h"
#include "core/system/OZSettingsStore.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/IRenderer.h"
#include "gui/OZDockable.h"
#include "gui/OZFormOS.h"
#include "gui/OZFrame.h"
#include "gui/OZMenu.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZLamp.h"
#include "gui/controls/OZScrollBox.h"
#include "rack/FindMatchingExtension.h"
#include "rack/OZBattery.h"
#include "rack/actions/OZActSetBackground.h"
#include "WinGL/IFxBase.h"
#include "WinGL/IWinGL.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The pictures a background may be.
const wchar_t* const kImageExtensions = L".jpg.bmp.png.tif";
// The lamp: its control's size, its light's height over the racks and the effects' light height.
const int32_t kLampSize = 96;
const int32_t kLampHeight = 100;
const float kLightZ = 200.0f;
// The settings-store id of the rack list's skin.
const uint32_t kRackListSkin = 0;

// A share of the view's width or height as a place for the lamp: 0 to 1, the default when it is no
// number.
float LampShare(float arg_fShare, float arg_fDefault)
{
    // The finite test has to come before the clamp, because NaN passes through std::clamp
    // unchanged. Infinity takes the default too, while 1.7 becomes 1.
    return std::isfinite(arg_fShare) ? std::clamp(arg_fShare, 0.0f, 1.0f) : arg_fDefault;
}

// The window that owns a form's dialogs, or none.
HWND OwnerOf(OZForm* arg_pForm)
{
    // Climbs from the form through its parents to the first one that has a window of its own; a
    // null form gives no owner.
    for (OZForm* pForm = arg_pForm; pForm; pForm = pForm->GetParentForm())
    {
        if (auto* pWindow = dynamic_cast<OZFormOS*>(pForm))
            return pWindow->GetHwnd();
    }
    return nullptr;
}

}   // namespace

void OZBattery::ConnectEvents()
{
    OZControl* pBox = GetBox();
    if (!pBox)
        return;
    OZMethodValue1<OZBattery, OZMenu**>::Connect(pBox->_evMenu, this, &OZBattery::PopupMenu);
    // The box registers these with user value 0, whereas a rack panel's mouse-down hook carries
    // its rack's address.
    pBox->_evMouseDown.Add(_piRacksDown, 0);
    pBox->_evDragMove.Add(_piRacksDragMove, 0);
    pBox->_evMouseUp.Add(_piRacksRelease, 0);
    OZMethod<OZBattery>::Connect(pBox->_evSize, this, &OZBattery::_OnResize);
    OZMethodValue2<OZBattery, const DRAGDROPSTRUCT&, int32_t&>::Connect(pBox->_evDragOver, this,
                                                                        &OZBattery::_OnDragOverImage);
    OZMethodValue2<OZBattery, IDragDropData*, const OZPoint&>::Connect(pBox->_evDrop, this, &OZBattery::_OnDropImage);
    if (auto* pScroll = dynamic_cast<OZScrollBox*>(pBox))
        pScroll->SetExtentFixed(1);
}

// ------------------------------------------------------------------ layout

void OZBattery::Layout()
{
    // Works in two passes: the first finds the tallest rack and the common top, the second places
    // the panels with them. The height starts at the box's own, so the scroll extent is not
    // smaller than the box.
    OZControl* pBox = GetBox();
    int32_t nHeight = pBox ? pBox->GetBounds()->height : 0;
    // Starting at 0 makes the common top zero or negative. With panels at -40 and one at 0, all go
    // to -40, so the odd one joins the row at its scrolled height.
    int32_t nTop = 0;
    for (OZRack* pRack : _vpRacks)
    {
        nHeight = std::max(nHeight, static_cast<int32_t>(pRack->GetHeight()));
        if (OZContainer* pPanel = pRack->GetPanel())
            nTop = std::min(nTop, pPanel->GetBounds()->top);
    }
    // Each panel, its picture and its selection frame end with its rack's output module: below it
    // the background shows, however tall the box.
    for (OZRack* pRack : _vpRacks)
    {
        if (OZContainer* pPanel = pRack->GetPanel())
        {
            const OZRect& rc = *pPanel->GetBounds();
            pPanel->Place(rc.left, nTop, rc.width, static_cast<int32_t>(pRack->GetHeight()));
        }
    }
    if (auto* pScroll = dynamic_cast<OZScrollBox*>(pBox))
    {
        // The width is left at 0 because only the height is measured here; sideways the row is
        // moved by placing the panels.
        const OZSize szExtent(0, nHeight);
        pScroll->SetExtent(&szExtent);
    }
}

// Lays the panels edge to edge from the given x: with panels 200 wide and x at 50 they stand at
// 50, 250 and 450. Each glide step comes through here, so a panel already in place is not set
// again.
void OZBattery::_MoveRacksTo(int32_t arg_nX)
{
    int32_t nX = arg_nX;
    for (OZRack* pRack : _vpRacks)
    {
        OZContainer* pPanel = pRack->GetPanel();
        if (!pPanel)
            continue;
        const OZRect rc = *pPanel->GetBounds();
        if (rc.left != nX)
            pPanel->SetBounds(nX, rc.top, rc.width, rc.height);
        nX += rc.width;
    }
}

// Closes gaps and overlaps in the row without shifting it as a whole: the first panel stays where
// it is and the others line up behind it.
void OZBattery::_PlaceRacks()
{
    if (_vpRacks.empty() || !_vpRacks.front()->GetPanel())
        return;
    int32_t nX = _vpRacks.front()->GetPanel()->GetBounds()->left;
    for (OZRack* pRack : _vpRacks)
    {
        if (OZContainer* pPanel = pRack->GetPanel())
        {
            pPanel->MoveTo(nX, pPanel->GetBounds()->top);
            nX += pPanel->GetBounds()->width;
        }
    }
}

// Picks the rack whose panel centre is nearest the box's centre and selects its channel. In a box
// 1000 wide, panels 200 wide at 150, 350 and 550 have centres 250, 450 and 650, so the distances
// from 500 are 250, 50 and 150 and the second wins. On a tie the earlier rack stays.
void OZBattery::_SnapToNearest()
{
    OZControl* pBox = GetBox();
    if (_vpRacks.empty() || !pBox)
        return;
    const int32_t nCentre = pBox->GetBounds()->width / 2;
    OZRack* pBest = nullptr;
    int32_t nBest = 0;
    for (OZRack* pRack : _vpRacks)
    {
        OZContainer* pPanel = pRack->GetPanel();
        if (!pPanel)
            continue;
        const OZRect& rc = *pPanel->GetBounds();
        const int32_t nDistance = std::abs(nCentre - static_cast<int32_t>(rc.width * 0.5f + rc.left));
        if (!pBest || nDistance < nBest)
        {
            pBest = pRack;
            nBest = nDistance;
        }
    }
    _SelectChannelOf(pBest);
}

// Gives the x of the row's first panel that centres the panel at the index, taking every panel to
// be equally wide. Box 1000, panel 200 and index 2 give 400 - 400 = 0; the third panel then starts
// at 400 and its centre is at 500.
int32_t OZBattery::_GlideTarget(int32_t arg_nBoxWidth, int32_t arg_nPanelWidth, size_t arg_nIndex)
{
    return static_cast<int32_t>((arg_nBoxWidth - arg_nPanelWidth) * 0.5f + 0.5f) -
           static_cast<int32_t>(arg_nIndex) * arg_nPanelWidth;
}

void OZBattery::_CentreSelected()
{
    OZControl* pBox = GetBox();
    auto it = std::find(_vpRacks.begin(), _vpRacks.end(), _pSelected);
    if (!_pSelected || it == _vpRacks.end() || !pBox || !_pSelected->GetPanel() || !_vpRacks.front()->GetPanel())
        return;
    const size_t nIndex = static_cast<size_t>(it - _vpRacks.begin());
    // The glide starts from where the row really stands, so one begun during another continues
    // from there without a jump. All three values must be set before Start, since OnAnimation
    // works from them.
    _nScrollStart = _nScrollCurrent = _vpRacks.front()->GetPanel()->GetBounds()->left;
    _nScrollTarget = _GlideTarget(pBox->GetBounds()->width, _pSelected->GetPanel()->GetBounds()->width, nIndex);
    _pGlide->Start(0, 0);
}

void OZBattery::OnAnimation(float arg_fValue, uint64_t)
{
    // Interpolates from start to target: from 0 to -400, a value of 0.25 puts the row at -100. It
    // counts from the fixed start, not from the last step, so rounding does not add up.
    _nScrollCurrent = static_cast<int32_t>(static_cast<float>(_nScrollStart) +
                                           static_cast<float>(_nScrollTarget - _nScrollStart) * arg_fValue);
    _MoveRacksTo(_nScrollCurrent);
}

void OZBattery::_OnResize()
{
    // Heights and extent are settled first; then the selected rack is centred again, because its
    // target depends on the box's width.
    Layout();
    _CentreSelected();
}

// ------------------------------------------------------------------ the form and the lamp

void OZBattery::Show()
{
    if (!_pForm)
        return;
    _pForm->Show(1, 1);
    // The focus is set only if the form did become visible.
    if (_pForm->IsVisible())
        _pForm->SetFocus(_pForm);
}

void OZBattery::ToggleLamp()
{
    if (_pLampControl)
        _pLampControl->SetVisible(_pLampControl->IsVisible() ? 0 : 1);
}

void OZBattery::_OnFormSize()
{
    LampUpdate();
}

// Turns the stored shares into a place in the form and moves light and lamp there together. Shares
// of 0.5 and 0 in a form 800 wide give the point 400, 0, the middle of the top edge.
void OZBattery::LampUpdate()
{
    // A place read from an older or edited workspace may lie outside the view, or be no number.
    _fLampX = LampShare(_fLampX, 0.5f);
    _fLampY = LampShare(_fLampY, 0.0f);
    const OZRect rcForm = _pForm ? *_pForm->GetBounds() : OZRect();
    const OZPoint pt = _LampInside(
        OZPoint(static_cast<int32_t>(rcForm.width * _fLampX), static_cast<int32_t>(rcForm.height * _fLampY)));
    _PlaceLight(pt);
    if (_pLampControl)
    {
        const OZRect& rc = *_pLampControl->GetBounds();
        // MoveTo takes the top left corner while pt is the centre: a lamp 96 wide centred at 400
        // starts at 352.
        _pLampControl->MoveTo(pt.x - rc.width / 2, pt.y - rc.height / 2);
    }
}

// Limits the lamp's centre, not its edges, so part of the lamp may stand outside the view. In a
// view 800 wide, 900 becomes 799. The size check also keeps std::clamp from getting an upper bound
// below its lower one.
OZPoint OZBattery::_LampInside(const OZPoint& arg_rCentre) const
{
    OZControl* pView = _pForm ? _pForm->GetFrame().GetClient() : nullptr;
    const OZRect rcView = pView ? *pView->GetBounds() : OZRect();
    if (rcView.width <= 0 || rcView.height <= 0)
        return arg_rCentre;   // not laid out yet: the next resize places it
    return OZPoint(std::clamp(arg_rCentre.x, 0, rcView.width - 1), std::clamp(arg_rCentre.y, 0, rcView.height - 1));
}

// Gives both effects and the lamp record the same point. An effect that was not created is
// skipped, but _piLamp has to exist.
void OZBattery::_PlaceLight(const OZPoint& arg_rCentre)
{
    for (auto* ppiFx : {&_piPhong, &_piPhong3d})
    {
        if (ppiFx->IsValid())
            (*ppiFx)->SetLightPosition(static_cast<float>(arg_rCentre.x), static_cast<float>(arg_rCentre.y), kLightZ);
    }
    _piLamp->_nX = arg_rCentre.x;
    _piLamp->_nY = arg_rCentre.y;
    _piLamp->_nHeight = kLampHeight;
}

void OZBattery::_OnLampPress()
{
    // The press clears the flag, a drag sets it and the release reads it. Without this reset, one
    // drag would keep later clicks from hiding the lamp.
    _bLampDragged = 0;
}

void OZBattery::_OnLampRelease()
{
    // Only a click: a drag that moved the lamp must not hide it too, wherever it is let go.
    if (_pLampControl && _pLampControl->IsReleaseActing() && !_bLampDragged)
        ToggleLamp();
}

void OZBattery::_OnLampDrag(const OZSize& arg_rOffset, uint32_t arg_bFirst)
{
    if (!_pLampControl)
        return;
    _bLampDragged = 1;
    const OZRect rc = *_pLampControl->GetBounds();
    // The offset counts from the start of the drag, so it is added to the corner saved on the
    // first move. Adding it to the current place would count earlier moves again. A corner at 352
    // with offset 30 gives the centre 352 + 30 + 48 = 430.
    if (arg_bFirst)
        _ptLampOrigin = OZPoint(rc.left, rc.top);
    // Dragged past an edge the lamp stops there, its centre inside the view: it stays within reach.
    const OZPoint pt = _LampInside(OZPoint(_ptLampOrigin.x + arg_rOffset.width + rc.width / 2,
                                           _ptLampOrigin.y + arg_rOffset.height + rc.height / 2));
    _pLampControl->MoveTo(pt.x - rc.width / 2, pt.y - rc.height / 2);
    _PlaceLight(pt);
    const OZRect rcForm = _pForm ? *_pForm->GetBounds() : OZRect();
    // The place is kept as a share of the form, so LampUpdate can restore it at another size: 430
    // of 800 is stored as 0.5375. The check prevents a division by zero.
    if (rcForm.width > 0 && rcForm.height > 0)
    {
        _fLampX = static_cast<float>(pt.x) / static_cast<float>(rcForm.width);
        _fLampY = static_cast<float>(pt.y) / static_cast<float>(rcForm.height);
    }
}

// Moves only the light, leaving the lamp control and the stored shares alone, so the next
// LampUpdate puts the light back at the lamp's place.
void OZBattery::OnMorph(OZMorphPointClass2<OZPoint>& arg_rMorph)
{
    const OZPoint& rpt = arg_rMorph.GetCurrent();
    for (auto* ppiFx : {&_piPhong, &_piPhong3d})
    {
        if (ppiFx->IsValid())
            (*ppiFx)->SetLightPosition(static_cast<float>(rpt.x), static_cast<float>(rpt.y), kLightZ);
    }
    _piLamp->_nX = rpt.x;
    _piLamp->_nY = rpt.y;
    _piLamp->_nHeight = kLampHeight;
    if (_pForm)
        _pForm->Invalidate();
}

void OZBattery::_SetupShading()
{
    if (!_pForm)
        return;
    // Without a WinGL renderer the effects stay unset, and the rest of the setup still runs.
    if (WINGL::IWinGL* piWinGL =
            _pForm->GetRendererHolder().IsValid() ? _pForm->GetRendererHolder()->GetWinGL() : nullptr)
    {
        const struct
        {
            const wchar_t* pszResource;
            const char* pszName;
            OZAutoInterface<WINGL::IFxPhong>* ppiFx;
        } aEffects[] = {{L"fxPhongBump.cgfx", "phongbump_battery", &_piPhong},
                        {L"fxPhongBump3d.cgfx", "phongbump_battery3d", &_piPhong3d}};
        for (const auto& rEffect : aEffects)
        {
            // The effect is asked for its phong interface; only if it has one is it lit and
            // registered. This happens before ReadSkin, so the names are already registered when
            // the skin is read.
            const OZAutoInterface<WINGL::IFxBase> piFx = piWinGL->CreateEffect(WINGL::eFX_Phong, rEffect.pszResource);
            *rEffect.ppiFx = OZAutoInterface<WINGL::IFxPhong>::Cast(piFx.PObject());
            if (rEffect.ppiFx->IsValid())
            {
                (*rEffect.ppiFx)->SetLightPosition(0.0f, 0.0f, kLightZ);
                OZSkin::RegisterFx(rEffect.pszName, piFx);
            }
        }
    }
    OZXmlDocument doc = OZXmlDocument::New(OZSettingsStore::GetFilePath(kRackListSkin));
    _pForm->ReadSkin(doc.GetRoot(), nullptr);

    OZControl* pClient = _pForm->GetFrame().GetClient();
    _pLampControl = new OZImage(pClient);
    _pLampControl->Release();   // the client holds it
    _pLampControl->SetBounds(_pLampControl->GetBounds()->left, _pLampControl->GetBounds()->top, kLampSize, kLampSize);
    _pLampControl->SetImage(L"lamp", OZImage::kCrop, 1);
    _pLampControl->SetEnabled(1);
    // The lamp starts hidden; ToggleLamp shows it.
    _pLampControl->SetVisible(0);
    _pLampControl->SetAnimShow(OZAnimator(500, OZAutoInterface<OZAnimator::IOnAnimation>(), 1.0f, OZAnimator::kSine));
    OZMethod<OZBattery>::Connect(_pLampControl->_evMouseDown, this, &OZBattery::_OnLampPress);
    OZMethod<OZBattery>::Connect(_pLampControl->_evMouseUp, this, &OZBattery::_OnLampRelease);
    OZMethodValue2<OZBattery, const OZSize&, uint32_t>::Connect(_pLampControl->_evDragMove, this,
                                                                &OZBattery::_OnLampDrag);
    _pLampControl->SetHint(OZLoc::Text(L"drag_lamp"), _pLampControl->GetHintFlag());
    // Has to come last: it moves the lamp control made above and uses its size to centre it.
    LampUpdate();
}

// ------------------------------------------------------------------ menu and background

void OZBattery::PopupMenu(OZMenu** arg_ppMenu)
{
    // The menu is handed out through this pointer, so without one nothing is built. No pointer to
    // the menu is kept here.
    if (!arg_ppMenu)
        return;
    OZMenu* pMenu = new OZMenu();
    OZXmlElement style;
    OZSkin::FindStyle(style, "menu", "popupmenu", OZXmlElement());
    pMenu->ReadSkin(style, nullptr);
    if (auto* piItem = pMenu->ItemAdd(OZLoc::Text(L"rack_add")))
        piItem->SetCommand(OZWinUIContext::Lookup("rack_add"), 0);
    pMenu->ItemAdd(L"-");
    if (auto* piItem = pMenu->ItemAdd(OZLoc::Text(L"show_lamp")))
        piItem->SetCommand(OZWinUIContext::Lookup("show_lamp"), 0);
    pMenu->ItemAdd(L"-");
    if (auto* piItem = pMenu->ItemAdd(OZLoc::Text(L"battery_background")))
        piItem->SetCommand(OZMethod<OZBattery>::Create(this, &OZBattery::_AskBackground), 0);
    *arg_ppMenu = pMenu;
}

// An empty path means asking the user with a file dialog, which is how the menu entry arrives
// here. The action receives the present path beside the new one, and _sBackground itself is not
// written here.
void OZBattery::SetBackground(const OZStrW& arg_sPath)
{
    OZStrW sPath = arg_sPath;
    if (sPath.empty())
        sPath = OZFileSystem::OpenFileDialog(OwnerOf(_pMainWindow), OZStrW(), L"Image Formats?.jpg.bmp.png.tif");
    OZActSetBackground* piAction = new OZActSetBackground(this, _sBackground, sPath);
    piAction->Release();   // the history keeps its own
}

void OZBattery::_AskBackground()
{
    SetBackground(OZStrW());
}

void OZBattery::_ApplyBackground(const OZStrW& arg_sPath)
{
    // The path is recorded even when there is no background control to show it.
    _sBackground = arg_sPath;
    if (auto* pImage = OZWinUIContext::_sDefault.GetControl<OZImage>("battery_background"))
        pImage->SetImage(arg_sPath, OZImage::kCrop, 1);
}

void OZBattery::_OnDragOverImage(const DRAGDROPSTRUCT& arg_rsDrag, int32_t& arg_rnAccept)
{
    const auto* pFiles = dynamic_cast<const OZDragDropData<const FS::FILES>*>(arg_rsDrag.pData);
    // A drag that carries no files, such as one of devices, fails the cast and is refused; files
    // need at least one picture among them.
    arg_rnAccept = pFiles && !FindMatchingExtension(pFiles->GetData(), kImageExtensions).empty() ? 1 : 0;
}

void OZBattery::_OnDropImage(IDragDropData* arg_pData, const OZPoint&)
{
    const auto* pFiles = dynamic_cast<const OZDragDropData<const FS::FILES>*>(arg_pData);
    if (!pFiles)
        return;
    const OZStrW sPath = FindMatchingExtension(pFiles->GetData(), kImageExtensions);
    // This check matters because SetBackground would answer an empty path with a file dialog.
    if (!sPath.empty())
        SetBackground(sPath);
}
