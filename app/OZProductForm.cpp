#include "app/OZProductForm.h"

#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "core/xml/OZXmlDocument.h"

namespace {

using OZShowMethod = OZMethod<OZProductForm, void>;

}   // namespace

OZProductForm::OZProductForm(int32_t arg_nSkinId, OZForm* arg_pParent, const std::string& arg_sName)
    : _nSkinId(arg_nSkinId)
{
    // Counted here as well as in the parent's list: the panel uses its form until it dies, whatever
    // the parent does first.
    auto* pForm = new OZDockable(arg_pParent, arg_sName);
    _piForm = OZAutoInterface<OZDockable>(pForm);
    pForm->Release();
    _RegisterCommand(arg_sName, this);
    _Connect(pForm, this);
}

OZProductForm::~OZProductForm()
{
    OZDockable* pForm = _piForm.PObject();
    OZShowMethod::Disconnect(pForm->_evSize, this, &OZProductForm::_OnSize);
    // Only the panel's own command goes: a later panel of the same name may have taken it over.
    const std::string& sName = pForm->GetName();
    if (sName.empty())
        return;
    OZAutoInterface<IEvent> piHandler = OZWinUIContext::Lookup(sName);
    const auto* pMethod = dynamic_cast<const OZShowMethod*>(piHandler.PObject());
    if (pMethod && pMethod->IsSame(this, &OZProductForm::_OnShow))
        OZWinUIContext::Unregister(sName);
}

void OZProductForm::BuildForm()
{
    OZXmlDocument doc = OZXmlDocument::New(OZSettingsStore::GetFilePath(static_cast<uint32_t>(_nSkinId)));
    const OZXmlElement root = doc.GetRoot();
    if (root.IsValid())
        _piForm->ReadSkin(root, nullptr);
}

void OZProductForm::_RegisterCommand(const std::string& arg_sName, OZProductForm* arg_pPanel)
{
    if (arg_sName.empty())
        return;
    OZWinUIContext::Register(arg_sName, OZShowMethod::Create(arg_pPanel, &OZProductForm::_OnShow));
}

void OZProductForm::_Connect(OZForm* arg_pForm, OZProductForm* arg_pPanel)
{
    OZShowMethod::Connect(arg_pForm->_evSize, arg_pPanel, &OZProductForm::_OnSize);
}

void OZProductForm::_OnShow()
{
    OZDockable* pForm = _piForm.PObject();
    pForm->Show(1, 1);
    if (pForm->IsVisible())
        pForm->SetFocus(pForm);
}
