// The product's commands: the keyboard commands of the main window (accelerator table 109), with the
// two-digit channel pick, and the named commands that the main window's menu and buttons fire.
#include "app/OZSettings.h"
#include "app/product/OZProduct.h"
#include "core/files/OZResource.h"
#include "core/objects/OZMethod.h"
#include "core/undo/OZActions.h"
#include "gui/OZDockable.h"
#include "gui/OZMenu.h"
#include "gui/controls/OZButton.h"
#include "rack/mixer/OZChannel.h"
#include "rack/mixer/OZMixer.h"

#include <string>
#include <utility>

namespace {

// The command ids of accelerator table 109.
enum : uint32_t
{
    kCmdExit = 32771,
    kCmdOpen = 32772,
    kCmdNew = 32773,
    kCmdHelp = 32778,
    kCmdSettings = 32780,
    kCmdSave = 32781,
    kCmdSaveAs = 32782,
    kCmdDigit0 = 32783,
    kCmdDigit9 = 32792,
    kCmdUndo = 32809,
    kCmdRedo = 32811,
    kCmdInsert = 32813,
    kCmdMute = 32817,
    kCmdSolo = 32818,
    kCmdInputL = 32819,
    kCmdInputR = 32820,
    kCmdFx = 32823,
    kCmdTransport = 32825,
};

// Two digits typed within this time pick one channel by a two-digit number.
constexpr uint32_t kPickInterval = 250;

// The channel pick's memory, for the whole process: the last digit and when it came.
uint32_t s_nPickTick = 0;
uint32_t s_nPickDigit = 0;

// A named command that calls a function of the product.
class OZCommand : public IEvent
{
public:
    using FN = void (*)(OZProduct*, uint64_t);
    OZCommand(OZProduct* arg_pProduct, FN arg_pfn) : _pProduct(arg_pProduct), _pfn(arg_pfn) {}
    void Fire(uint64_t arg_nUserValue) override { _pfn(_pProduct, arg_nUserValue); }

private:
    OZProduct* _pProduct;
    FN _pfn;
};

// A View menu entry: shows the panel when hidden, hides it when shown.
class OZViewCommand : public IEvent
{
public:
    OZViewCommand(OZProduct* arg_pProduct, const char* arg_pszPanel) : _pProduct(arg_pProduct), _pszPanel(arg_pszPanel)
    {
    }
    void Fire(uint64_t) override { _pProduct->_TogglePanel(_pszPanel); }
    const char* GetPanel() const { return _pszPanel; }

private:
    OZProduct* _pProduct;
    const char* _pszPanel;
};

// The control menu: the menu to fill, and the control it is opened for as user value.
class OZControlMenuCommand : public IEventValue1<OZMenu**>
{
public:
    using FN = void (*)(OZProduct*, OZMenu**, uint64_t);
    OZControlMenuCommand(OZProduct* arg_pProduct, FN arg_pfn) : _pProduct(arg_pProduct), _pfn(arg_pfn) {}
    using IEventValue1<OZMenu**>::Fire;
    void Fire(OZMenu** arg_ppMenu, uint64_t arg_nUserValue) override { _pfn(_pProduct, arg_ppMenu, arg_nUserValue); }

private:
    OZProduct* _pProduct;
    FN _pfn;
};

// The main menu bar's own notice: it carries the menu being opened.
class OZMainMenuCommand : public IEventValue1<OZMenu*>
{
public:
    explicit OZMainMenuCommand(OZProduct* arg_pProduct) : _pProduct(arg_pProduct) {}
    using IEventValue1<OZMenu*>::Fire;
    void Fire(OZMenu* arg_pMenu, uint64_t) override { _pProduct->_OnMainMenuOpened(arg_pMenu); }

private:
    OZProduct* _pProduct;
};

// The panels the View menu shows and hides: the panel's form name (also the name of the handler that
// shows it) and the name of the menu's command.
struct VIEWPANEL
{
    const char* pszPanel;
    const char* pszCommand;
};
const VIEWPANEL kViewPanels[] = {
    {"mixer", "view_mixer"},     {"battery", "view_battery"}, {"plugins", "view_plugins"},
    {"browser", "view_browser"}, {"midimon", "view_midimon"},
};

}   // namespace

bool OZProduct::_IsCloseRequest(const MSG& arg_rMsg)
{
    switch (arg_rMsg.message)
    {
    case WM_COMMAND: return LOWORD(arg_rMsg.wParam) == kCmdExit;
    case WM_SYSCOMMAND: return (arg_rMsg.wParam & 0xFFF0) == SC_CLOSE;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: break;
    default: return false;
    }
    // Alt is held when the key came as a system key with the context bit; the others are asked.
    const bool bAlt = (arg_rMsg.message == WM_SYSKEYDOWN && (arg_rMsg.lParam & (1 << 29))) || GetKeyState(VK_MENU) < 0;
    if (bAlt && arg_rMsg.wParam == VK_F4)
        return true;
    static const HACCEL s_hAccel = LoadAcceleratorsW(OZResource::GetModule(), MAKEINTRESOURCEW(109));
    ACCEL aEntries[256];
    int nEntries = s_hAccel ? CopyAcceleratorTableW(s_hAccel, aEntries, 256) : 0;
    // A module without the table (a test program) has Exit's keys as the table gives them.
    if (nEntries <= 0)
    {
        aEntries[0] = ACCEL{FVIRTKEY | FALT, 'X', static_cast<WORD>(kCmdExit)};
        nEntries = 1;
    }
    for (int i = 0; i < nEntries; ++i)
    {
        const ACCEL& rEntry = aEntries[i];
        if (rEntry.cmd != kCmdExit || !(rEntry.fVirt & FVIRTKEY) || rEntry.key != arg_rMsg.wParam)
            continue;
        if (((rEntry.fVirt & FALT) != 0) == bAlt && ((rEntry.fVirt & FCONTROL) != 0) == (GetKeyState(VK_CONTROL) < 0) &&
            ((rEntry.fVirt & FSHIFT) != 0) == (GetKeyState(VK_SHIFT) < 0))
            return true;
    }
    return false;
}

void OZProduct::OnCommand(uint32_t arg_nId)
{
    // While a project is loaded or saved only the transport may act: everything else changes the
    // project, or opens another one, halfway through. Exit asks to close, which a load keeps for
    // its end.
    if (IsDocumentBusy() && arg_nId != kCmdTransport && arg_nId != kCmdExit)
        return;
    if (arg_nId >= kCmdDigit0 && arg_nId <= kCmdDigit9)
    {
        _PickChannel(arg_nId - kCmdDigit0, GetTickCount());
        return;
    }
    switch (arg_nId)
    {
    case kCmdExit: Close(); return;
    case kCmdOpen: AppProjLoad(nullptr); return;
    case kCmdNew: AppProjNew(); return;
    case kCmdHelp: return;
    case kCmdSettings: _pSettings->ShowForm(0); return;
    case kCmdSave: AppProjSave(0); return;
    case kCmdSaveAs: AppProjSave(1); return;
    case kCmdUndo: Actions::Undo(); return;
    case kCmdRedo: Actions::Redo(); return;
    case kCmdInsert: _pMixer->RackAdd(); return;
    case kCmdTransport:
        _SetTransport((_engine.Transport().nStatus.load() & OZTimeReadout::kStatusRunning) ? 0 : 1);
        return;
    default: break;
    }

    // The switches of the active channel: each is set to the inverse of what it shows.
    OZChannel* pChannel = _pMixer->GetActiveChannel();
    if (!pChannel)
        return;
    OZChannel::STRIPSTATE& rState = pChannel->GetState();
    switch (arg_nId)
    {
    case kCmdMute: pChannel->SetMute(rState.switchMute.GetValue() > 0 ? 0 : 1); break;
    case kCmdSolo: pChannel->SetSolo(rState.switchSolo.GetValue() > 0 ? 0 : 1, 0); break;
    case kCmdInputL: pChannel->SetInputL(rState.switchInL.GetValue() > 0 ? 0 : 1); break;
    case kCmdInputR: pChannel->SetInputR(rState.switchInR.GetValue() > 0 ? 0 : 1); break;
    case kCmdFx: pChannel->SetFx(rState.switchFx.GetValue() > 0 ? 0 : 1); break;
    default: break;
    }
}

void OZProduct::_PickChannel(uint32_t arg_nDigit, uint32_t arg_nNow)
{
    // Unsigned on purpose: a lone 0 gives an index past every channel.
    const uint32_t nIndex =
        arg_nNow - s_nPickTick < kPickInterval ? s_nPickDigit * 10 + arg_nDigit - 1 : arg_nDigit - 1;
    if (nIndex < _pMixer->GetChannelCount())
        _pMixer->SelectChannel(_pMixer->GetChannel(nIndex), 1);
    s_nPickTick = arg_nNow;
    s_nPickDigit = arg_nDigit;
}

void OZProduct::_BuildMainMenu()
{
    auto fnCommand = [this](OZCommand::FN arg_pfn) {
        OZCommand* pCommand = new OZCommand(this, arg_pfn);
        OZAutoInterface<IEvent> piCommand(pCommand);
        pCommand->Release();
        return piCommand;
    };
    OZAutoInterface<IEvent> piControlMenu;
    {
        auto* pCommand =
            new OZControlMenuCommand(this, [](OZProduct* arg_p, OZMenu** arg_ppMenu, uint64_t arg_nControl) {
                arg_p->_OnControlMenu(arg_ppMenu, OZUserValueTo<OZControl*>(arg_nControl));
            });
        piControlMenu = OZAutoInterface<IEvent>(pCommand);
        pCommand->Release();
    }
    OZAutoInterface<IEvent> piMainMenu;
    {
        auto* pCommand = new OZMainMenuCommand(this);
        piMainMenu = OZAutoInterface<IEvent>(pCommand);
        pCommand->Release();
    }

    const std::pair<const char*, OZAutoInterface<IEvent>> asCommands[] = {
        {"help", fnCommand([](OZProduct*, uint64_t) {})},
        {"plugins_rescan", fnCommand([](OZProduct* arg_p, uint64_t) { arg_p->_RescanPlugins(); })},
        {"browser_rescan", fnCommand([](OZProduct* arg_p, uint64_t) { arg_p->_RescanBrowser(); })},
        {"workspace_load", fnCommand([](OZProduct* arg_p, uint64_t) { arg_p->_WorkSpaceLoad(); })},
        {"workspace_save", fnCommand([](OZProduct* arg_p, uint64_t) { arg_p->_WorkSpaceSave(); })},
        {"workspace_reset", fnCommand([](OZProduct* arg_p, uint64_t) { arg_p->_WorkSpaceReset(); })},
        {"controlmenu", piControlMenu},
        {"mainmenu", piMainMenu},
        {"paths", fnCommand([](OZProduct* arg_p, uint64_t) { arg_p->_ShowPathsSettings(); })},
        {"bugReport", fnCommand([](OZProduct* arg_p, uint64_t) { arg_p->_BugReport(); })},
        {"featureRequest", fnCommand([](OZProduct* arg_p, uint64_t) { arg_p->_FeatureRequest(); })},
    };
    for (const auto& sCommand : asCommands)
    {
        OZWinUIContext::Register(sCommand.first, sCommand.second);
        _vMenuCommands.emplace_back(sCommand.first, sCommand.second);
    }
    for (const VIEWPANEL& rPanel : kViewPanels)
    {
        auto* pCommand = new OZViewCommand(this, rPanel.pszPanel);
        OZAutoInterface<IEvent> piCommand(pCommand);
        pCommand->Release();
        OZWinUIContext::Register(rPanel.pszCommand, piCommand);
        _vMenuCommands.emplace_back(rPanel.pszCommand, piCommand);
    }
}

void OZProduct::_TogglePanel(const char* arg_pszPanel)
{
    OZForm* pPanel = OZForm::Find(arg_pszPanel);
    if (pPanel && pPanel->IsVisible())
    {
        pPanel->Close();
        return;
    }
    // Closing a docked panel leaves it floating over the window's top: it comes back where it was
    // docked, while the form that took its place is still there.
    if (auto* pDockable = dynamic_cast<OZDockable*>(pPanel))
        pDockable->Redock();
    // The MIDI monitor's handler lives in the MIDI hub's own registry.
    OZAutoInterface<IEvent> piShow = OZWinUIContext::Lookup(arg_pszPanel);
    if (!piShow && _pMidi)
        piShow = OZWinUIContext::LookupIn(arg_pszPanel, _pMidi);
    if (piShow)
        piShow->Fire(0);
}

void OZProduct::_OnMainMenuOpened(OZMenu* arg_pMenu)
{
    if (!arg_pMenu)
        return;
    // A panel's entry is ticked while the panel shows.
    for (OZListView::IItem* pItem : arg_pMenu->GetList().GetItems())
    {
        auto* pEntry = dynamic_cast<OZMenu::OZMenuList::IItem*>(pItem);
        auto* pCommand = pEntry ? dynamic_cast<OZViewCommand*>(pEntry->GetCommand().PObject()) : nullptr;
        auto* pButton = dynamic_cast<OZButton*>(pItem);
        if (!pCommand || !pButton)
            continue;
        const OZForm* pPanel = OZForm::Find(pCommand->GetPanel());
        pButton->SetIcon(pPanel && pPanel->IsVisible() ? L"icon_check" : L"", OZAnimStyle::kDiffuse, OZButton::kDef, 1);
    }
}

void OZProduct::_DropMainMenu()
{
    // A later product registers its own; nothing may call into this one once it is gone.
    for (const auto& sCommand : _vMenuCommands)
    {
        if (OZWinUIContext::Lookup(sCommand.first) == sCommand.second)
            OZWinUIContext::Unregister(sCommand.first);
    }
    _vMenuCommands.clear();
}
