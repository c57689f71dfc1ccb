/*
 * Starts the main window and remembers where it stood. The settings store links the steps: the
 * constructor writes the skin paths and, unless told not to, the graphics choice, which
 * _InitGraphics and _LoadSkin later rely on. _RestorePlacement reads the stored placement and
 * connects the move and size events, after which each of those events writes it back through
 * _SavePlacement. The two hooks run at the end of the graphics and skin steps, so a derived class
 * finds that step's work done.
 */
#include "gui/OZAppWinUI.h"

#include "WinGL/ISurfaceServer.h"
#include "WinGL/IWinGL.h"
#include "WinGL/WinGLFirstChoice.h"
#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZGiveUp.h"
#include "core/system/OZSettingsStore.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"

#include <windows.h>

#include <cstring>
#include <memory>

namespace {

const wchar_t* const kPlacement = L"appMainForm";
const wchar_t* const kAppGL = L"appGL";

void CopyRect(int32_t arg_anOut[6], const OZRect& arg_rRect)
{
    arg_anOut[0] = arg_rRect.left, arg_anOut[1] = arg_rRect.top, arg_anOut[2] = arg_rRect.right;
    arg_anOut[3] = arg_rRect.bottom, arg_anOut[4] = arg_rRect.width, arg_anOut[5] = arg_rRect.height;
}

// The exact reverse of CopyRect: both must keep the same order of the six values. Each is taken as
// stored, and none is worked out from the others.
OZRect RectOf(const int32_t arg_anValues[6])
{
    OZRect rc;
    rc.left = arg_anValues[0], rc.top = arg_anValues[1], rc.right = arg_anValues[2];
    rc.bottom = arg_anValues[3], rc.width = arg_anValues[4], rc.height = arg_anValues[5];
    return rc;
}

}   // namespace

OZAppWinUI::OZAppWinUI(const OZAutoInterface<IRenderer>& arg_piRenderer, const OZStrW& arg_sAppId, bool arg_bChooseNow)
    : OZApplication(arg_sAppId), OZFormOS(arg_piRenderer)
{
    const OZStrW sBase = GetBaseFolder();
    // These are written at each construction, so a path stored earlier under the same key is
    // replaced.
    OZSettingsStore::SetValue(L"SkinStyles", sBase + L"skins\\default\\styles.xml");
    OZSettingsStore::SetValue(L"SkinMainForm", sBase + L"skins\\default\\forms\\main.xml");
    OZSettingsStore::SetValue(L"SkinImages", sBase + L"skins\\default\\images.xml");
    _piExit = OZMethod<OZAppWinUI>::Create(this, &OZAppWinUI::_OnAppExit);
    OZWinUIContext::Register("app_exit", _piExit);
    if (arg_bChooseNow)
        _ChooseGraphics();
}

bool OZAppWinUI::_ChooseGraphics()
{
    // -1 is what GetAppGL answers when nothing is stored; any other value counts as a choice and
    // skips the probe.
    if (GetAppGL() != -1)
        return true;
    // Shared: a probe given up still writes its choice after this start has gone on.
    const std::shared_ptr<int32_t> pnChosen = std::make_shared<int32_t>(0);
    if (!OZGiveUp::Run([pnChosen] { *pnChosen = static_cast<int32_t>(WINGL::FirstChoice()); }, [] {}))
        return false;
    // The store is touched only here, after Run has succeeded. A probe that ends late writes to
    // its shared integer and cannot change the setting.
    SetAppGL(*pnChosen);
    return true;
}

// The handler is unregistered only while the name still maps to this window's own one, so a
// handler registered later under "app_exit" stays.
OZAppWinUI::~OZAppWinUI()
{
    // The registry must not call into a window that is gone.
    if (OZWinUIContext::Lookup("app_exit") == _piExit)
        OZWinUIContext::Unregister("app_exit");
    // The effects the panels registered were made by this window's back end and would keep it, its
    // device and every texture alive until the module unloads (a host keeps it loaded between
    // instances), and then end them inside the loader's lock.
    OZSkin::ClearEffects();
}

int32_t OZAppWinUI::GetAppGL()
{
    return OZSettingsStore::GetInt(kAppGL, -1);
}

void OZAppWinUI::SetAppGL(int32_t arg_nApi)
{
    OZSettingsStore::SetInt(kAppGL, arg_nApi);
}

uint32_t OZAppWinUI::_InitGraphics(int32_t arg_nApi)
{
    OZAutoInterface<WINGL::IWinGL> piWinGL = WINGL::CreateWinGL(static_cast<WINGL::eAPI>(arg_nApi), GetHwnd(), 1);
    if (!piWinGL)
        return 0;
    // The device goes to the UI root first, so controls can already reach it when the hook below
    // runs. On failure the return above leaves the root's device as it was.
    _piRenderer->GetWinUI()->SetRenderer(piWinGL);
    if (WINGL::ISurfaceServer* piServer = piWinGL->GetSurfaceServer())
        piServer->SetImageFiles(OZVector<OZStrW>{OZSettingsStore::GetValue(L"SkinImages")});
    _OnAppGraphics();
    return 1;
}

void OZAppWinUI::_LoadSkin()
{
    OZXmlDocument styles = OZXmlDocument::New();
    styles.Load(OZSettingsStore::GetValue(L"SkinStyles"));
    // The styles have to be loaded before the "hints" style is looked up below.
    OZSkin::LoadStyles(styles.GetRoot());

    OZXmlDocument main = OZXmlDocument::New();
    main.Load(OZSettingsStore::GetValue(L"SkinMainForm"));
    const OZXmlElement root = main.GetRoot();
    // Without a valid main form the hint style is still read and the hook still runs.
    if (root.IsValid())
        ReadSkin(root, nullptr);

    OZXmlElement hints;
    OZSkin::FindStyle(hints, "hints", "global", OZXmlElement());
    _hint.ReadStyle(hints);
    _OnAppDesign();
}

void OZAppWinUI::_RestorePlacement(uint32_t, const OZRect& arg_rDefault)
{
    SetFramed(0);
    OZMethodValue1<OZAppWinUI, const OZPoint&>::Connect(_evMove, this, &OZAppWinUI::_OnMoved);
    OZMethodValue1<OZAppWinUI, const OZSize&>::Connect(_evSize, this, &OZAppWinUI::_OnSized);
    PLACEMENT placement = {};
    CopyRect(placement.anNormal, OZRect(0, 0, 0, 0));
    CopyRect(placement.anMaximized, OZRect(0, 0, 0, 0));
    if (OZSettingsStore::GetBinary(kPlacement, &placement, sizeof(placement)))
    {
        // The members are set directly rather than through SetBounds, so restoring neither clamps
        // the rectangle nor fires the events connected above.
        _rcBounds = RectOf(placement.anNormal);
        _rcMaximized = RectOf(placement.anMaximized);
        _nState = placement.nState;
        _nBorder = placement.nBorder;
    }
    else
    {
        _rcBounds = arg_rDefault;
        // No event has fired for the default rectangle, so it is stored explicitly.
        _SavePlacement();
    }
    if (_nDirty)
        Validate();
}

OZAppWinUI::PLACEMENT OZAppWinUI::GetPlacement() const
{
    PLACEMENT placement = {};
    CopyRect(placement.anNormal, _rcBounds);
    CopyRect(placement.anMaximized, _rcMaximized);
    placement.nState = _nState;
    placement.nBorder = _nBorder;
    return placement;
}

void OZAppWinUI::_SavePlacement()
{
    // Skipping the minimised state keeps the last normal or maximised placement in the settings,
    // so the next start does not come up minimised.
    if (_nState == kMinimized)
        return;
    const PLACEMENT placement = GetPlacement();
    // The struct is stored as raw bytes, 24 + 24 + 4 + 4 = 56, and read back the same way:
    // reordering or resizing its fields would change the meaning of placements already stored.
    OZSettingsStore::SetBinary(kPlacement, &placement, sizeof(placement));
}
