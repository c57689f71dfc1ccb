#include "app/OZAbout.h"

#include "app/OZApplication.h"
#include "app/OZVersion.h"
#include "core/localisation/OZLoc.h"
#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "core/system/OZSettingsStore.h"
#include "core/system/OZSystem.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZFormGL.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZLabel.h"

OZAbout::OZAbout(OZModalPhase::IHost* arg_piProduct) : _piProduct(arg_piProduct)
{
    _RegisterHandler("about", &OZAbout::Show);
}

OZAbout::~OZAbout()
{
    if (_piHandler && OZWinUIContext::Lookup(_sHandlerName) == _piHandler)
        OZWinUIContext::Unregister(_sHandlerName);
}

void OZAbout::_RegisterHandler(const std::string& arg_sName, void (OZAbout::*arg_pMethod)())
{
    if (arg_sName.empty() || !arg_pMethod)
        return;
    _sHandlerName = arg_sName;
    _piHandler = OZMethod<OZAbout>::Create(this, arg_pMethod);
    OZWinUIContext::Register(_sHandlerName, _piHandler);
}

void OZAbout::Show()
{
    OZForm* pBackdrop = _piProduct ? _piProduct->ModalBegin() : OZModalPhase::Begin();
    OZFormGL* pForm = _CreateForm();
    if (pBackdrop)
    {
        const OZRect& rcBackdrop = *pBackdrop->GetBounds();
        const OZRect& rcForm = *pForm->GetBounds();
        pForm->MoveTo(OZWinUI::CenterOffset(rcBackdrop.width, rcForm.width),
                      OZWinUI::CenterOffset(rcBackdrop.height, rcForm.height));
    }
    pForm->ShowModal(pBackdrop);
    // The layer's list holds the form since the loop began: the form leaves it and dies here.
    if (OZForm* pParent = pForm->GetParentForm())
        pParent->ChildRemove(pForm);
    pForm->Release();
    if (_piProduct)
        _piProduct->ModalEnd();
    else
        OZModalPhase::End();
}

OZFormGL* OZAbout::_CreateForm()
{
    // A failed allocation stops the program (operator new's failure goes to the out-of-memory stop).
    OZFormGL* pForm = new OZFormGL(nullptr, "", 0);
    OZXmlDocument doc = OZXmlDocument::New();
    doc.Load(OZSettingsStore::GetFilePath(kFileAbout));
    // No context of its own: the controls are found by name in the program-wide registry.
    pForm->ReadSkin(doc.GetRoot(), nullptr);
    // Hidden until it runs: showing it then gives it the focus, and Enter reaches its OK button.
    pForm->Show(0, 0);
    if (OZButton* pOk = OZWinUIContext::_sDefault.GetControl<OZButton>("btn_about_ok"))
        pOk->SetFocus(pOk);
    _FillInfo();
    return pForm;
}

void OZAbout::_FillInfo()
{
    if (OZLabel* pInfo = OZWinUIContext::_sDefault.GetControl<OZLabel>("lbl_about_info"))
        pInfo->SetText(_InfoText(OZApplication::_sVersion, OZSystem::_sCpuFeatures));
}

OZStrW OZAbout::_InfoText(const OZVersion& arg_rVersion, uint32_t arg_nCpuFeatures)
{
    OZStrW sText = OZLoc::Text(L"about_version") + L" " + OZVersion::ToString(arg_rVersion) + L" [64-bit";
    if (arg_nCpuFeatures & OZSystem::kSSE)
        sText += L", SSE";
    if (arg_nCpuFeatures & OZSystem::kSSE2)
        sText += L"|SSE2";
    if (arg_nCpuFeatures & OZSystem::kSSE3)
        sText += L"|SSE3";
    sText += L"]\n";
    return sText;
}
