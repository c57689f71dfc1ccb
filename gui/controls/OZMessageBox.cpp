#include "gui/controls/OZMessageBox.h"

#include "core/localisation/OZLoc.h"
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlDocument.h"
#include "gui/OZDC.h"
#include "gui/OZFont.h"
#include "gui/OZFormGL.h"
#include "gui/OZSkin.h"
#include "gui/OZWinUI.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZModalPhase.h"

#include <algorithm>

namespace {

// The buttons in the order they are made and stand.
const struct
{
    uint32_t nFlag;
    const wchar_t* pszCaption;
    const char* pszHandler;
} kButtons[] = {
    {1, L"modal_yes", "dlgYes"},       {2, L"modal_no", "dlgNo"},          {4, L"modal_ok", "dlgOk"},
    {8, L"modal_cancel", "dlgCancel"}, {32, L"modal_ignore", "dlgIgnore"}, {16, L"modal_retry", "dlgRetry"},
    {64, L"modal_abort", "dlgAbort"},
};

// A text taller than the skin's field makes the box taller by the difference, as far as the height
// it stands over allows (0: no limit): the field grows with it, the buttons keep their distance from
// the bottom. A text that fits changes nothing.
void GrowToText(OZFormGL* arg_pBox, OZLabel* arg_pText, int32_t arg_nMaxHeight)
{
    const OZRect rcField = *arg_pText->GetBounds();
    // Measured as it is drawn: wrapped text runs over as many lines as it needs.
    OZParaStyle& rPara = const_cast<OZParaStyle&>(arg_pText->GetParaStyle());
    uint32_t nFormat = rPara._nFormat;
    if (nFormat & DT_WORDBREAK)
        nFormat &= ~static_cast<uint32_t>(DT_SINGLELINE);
    const OZRect& rcMargins = rPara._rcMargins;
    OZDC dc;
    OZRect rcText;
    OZFont::MeasureText(rcText, arg_pText->GetText(), rPara._oFont.GetHandle(),
                        rcField.width - rcMargins.left - rcMargins.width, nFormat, dc);
    const int32_t nNeeded = rcText.height + rcMargins.top + rcMargins.height;
    const OZRect rcBox = *arg_pBox->GetBounds();
    int32_t nGrow = nNeeded - rcField.height;
    if (arg_nMaxHeight > 0)
        nGrow = std::min(nGrow, arg_nMaxHeight - rcBox.height);
    nGrow = std::max(nGrow, 0);
    arg_pText->Place(rcField.left, rcField.top, rcField.width, rcField.height + nGrow);
    if (nGrow == 0)
        return;
    arg_pBox->Place(rcBox.left, rcBox.top, rcBox.width, rcBox.height + nGrow);
    OZControl* pClient = arg_pBox->GetFrame().GetClient();
    for (size_t i = 0; pClient && i < pClient->GetChildCount(); ++i)
    {
        if (auto* pButton = dynamic_cast<OZButton*>(pClient->GetChild(i)))
        {
            const OZRect rc = *pButton->GetBounds();
            pButton->Place(rc.left, rc.top + nGrow, rc.width, rc.height);
        }
    }
}

}   // namespace

OZFormGL* CreateMessageBoxForm(uint32_t arg_nFlags, uint32_t arg_nDefault)
{
    OZFormGL* pBox = new OZFormGL(nullptr, "", 0);
    OZXmlDocument doc = OZXmlDocument::New();
    doc.Load(OZModalPhase::SkinPath(OZModalPhase::kFileMessageBox));
    const OZXmlElement root = doc.GetRoot();
    // The form enters its dialog handlers program-wide: the buttons are connected to them by name.
    pBox->ReadSkin(root, nullptr);
    // Hidden until it runs: showing it then gives it the focus, and Enter reaches its default.
    pBox->Show(0, 0);
    const OZXmlElement buttonStyle = root.IsValid() ? root.FirstChild("buttonstyle") : OZXmlElement();
    const int32_t nSpacing = OZSkin::ReadInt(buttonStyle, "spacing", nullptr, 0);
    const int32_t nBottom = OZSkin::ReadInt(buttonStyle, "bottomspace", nullptr, 0);

    OZVector<OZButton*> vpButtons;
    for (const auto& rButton : kButtons)
    {
        if (!(arg_nFlags & rButton.nFlag))
            continue;
        OZControl* pControl = OZControl::CreateControls(buttonStyle, nullptr, nullptr);
        if (!pControl)
            continue;
        auto* pButton = dynamic_cast<OZButton*>(pControl);
        if (!pButton)
        {
            pControl->Release();   // a template that is no button makes nothing
            continue;
        }
        pButton->SetText(OZLoc::Text(rButton.pszCaption));
        OZAutoInterface<IEvent> piHandler = OZWinUIContext::Lookup(rButton.pszHandler);
        if (piHandler)
            pButton->AddClickListener(piHandler);
        pBox->ClientAdd(pButton);
        pButton->Release();   // the client's list holds it
        if (rButton.nFlag == arg_nDefault)
            pButton->SetFocus(pButton);
        vpButtons.push_back(pButton);
    }

    // A box without buttons has no row to lay out.
    if (!vpButtons.empty())
    {
        const OZRect& rcLast = *vpButtons.back()->GetBounds();
        const int32_t n = static_cast<int32_t>(vpButtons.size());
        const int32_t nRow = n * rcLast.width + (n - 1) * nSpacing;
        const OZRect& rcFrame = *pBox->GetFrame().GetBounds();
        int32_t nLeft = OZWinUI::CenterOffset(rcFrame.width, nRow);
        const int32_t nTop = rcFrame.height - nBottom - rcLast.height;
        for (OZButton* pButton : vpButtons)
        {
            pButton->Place(nLeft, nTop, rcLast.width, rcLast.height);
            nLeft += rcLast.width + nSpacing;
        }
    }
    return pBox;
}

int32_t OZMessageBox(uint32_t arg_nFlags, const OZStrW& arg_sText, const OZStrW& arg_sTitle, uint32_t arg_nDefault)
{
    OZForm* pBackdrop = OZModalPhase::Begin();
    OZFormGL* pBox = CreateMessageBoxForm(arg_nFlags, arg_nDefault);
    pBox->SetCaption(arg_sTitle);
    if (OZLabel* pText = OZWinUIContext::_sDefault.GetControl<OZLabel>("msgtext"))
    {
        pText->SetText(arg_sText);
        GrowToText(pBox, pText, pBackdrop ? pBackdrop->GetBounds()->height : 0);
    }
    if (pBackdrop)
    {
        const OZRect& rcBackdrop = *pBackdrop->GetBounds();
        const OZRect& rcBox = *pBox->GetBounds();
        pBox->MoveTo(OZWinUI::CenterOffset(rcBackdrop.width, rcBox.width),
                     OZWinUI::CenterOffset(rcBackdrop.height, rcBox.height));
    }
    const int32_t nResult = pBox->ShowModal(pBackdrop);
    // The layer's list holds the box since the loop began: the box leaves it and dies here.
    if (OZForm* pParent = pBox->GetParentForm())
        pParent->ChildRemove(pBox);
    pBox->Release();
    OZModalPhase::End();
    return nResult;
}
