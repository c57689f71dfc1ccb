/*
 * Brackets a dialog's run with a layer over the main window and finds the dialogs' skin files.
 * Begin and End must be paired and nest like a stack; an installed host takes over both, and the
 * stack here is then left untouched, so the host must not change between a Begin and its End.
 */
#include "gui/controls/OZModalPhase.h"

#include "app/OZApplication.h"
#include "core/system/OZSettingsStore.h"
#include "gui/OZFormGL.h"

OZModalPhase::IHost* OZModalPhase::_spiHost = nullptr;
OZForm* OZModalPhase::_spMainForm = nullptr;
OZVector<OZForm*> OZModalPhase::_svpBackdrops;

OZForm* OZModalPhase::Begin()
{
    if (_spiHost)
        return _spiHost->ModalBegin();
    if (!_spMainForm)
    {
        // The null entry keeps the stack paired: the matching End pops it and not an outer
        // dialog's backdrop.
        _svpBackdrops.push_back(nullptr);
        return nullptr;
    }
    // A child form laid over the whole main form, hidden until the dialog's loop shows it.
    OZFormGL* pBackdrop = new OZFormGL(_spMainForm, "", 1);
    pBackdrop->Show(0, 0);
    const OZRect& rc = *_spMainForm->GetBounds();
    pBackdrop->SetBounds(0, 0, rc.width, rc.height);
    _svpBackdrops.push_back(pBackdrop);
    return pBackdrop;
}

void OZModalPhase::End()
{
    if (_spiHost)
    {
        _spiHost->ModalEnd();
        return;
    }
    if (_svpBackdrops.empty())
        return;
    OZForm* pBackdrop = _svpBackdrops.back();
    _svpBackdrops.pop_back();
    if (!pBackdrop)
        return;
    // Out of the parent's list first, then Begin's own reference is given up.
    if (OZForm* pParent = pBackdrop->GetParentForm())
        pParent->ChildRemove(pBackdrop);
    pBackdrop->Release();
}

OZStrW OZModalPhase::SkinPath(uint32_t arg_nNumber)
{
    const OZStrW sPath = OZSettingsStore::GetFilePath(arg_nNumber);
    if (!sPath.empty())
        return sPath;
    switch (arg_nNumber)
    {
    case kFileColor: return OZApplication::GetBaseFolder() + L"skins\\default\\forms\\color.xml";
    case kFileMessageBox: return OZApplication::GetBaseFolder() + L"skins\\default\\forms\\messagebox.xml";
    default: return OZStrW();
    }
}
