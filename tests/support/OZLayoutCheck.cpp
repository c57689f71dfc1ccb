#include "support/OZLayoutCheck.h"

#include "gui/OZFrame.h"
#include "gui/OZSplitBoxGL.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZListItem.h"
#include "gui/controls/OZListView.h"
#include "gui/controls/OZScrollBox.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"

#include <cxxabi.h>
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <typeinfo>
#include <utility>

namespace {

const uint32_t kShortened = DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS;

std::string ClassOf(const void* arg_pObject, const std::type_info& arg_rType)
{
    (void)arg_pObject;
    int nStatus = 0;
    std::unique_ptr<char, void (*)(void*)> pName(abi::__cxa_demangle(arg_rType.name(), nullptr, nullptr, &nStatus),
                                                 std::free);
    return nStatus == 0 && pName ? std::string(pName.get()) : std::string(arg_rType.name());
}

std::string Describe(const OZRect& arg_rc)
{
    std::ostringstream os;
    os << "(" << arg_rc.left << " " << arg_rc.top << " " << arg_rc.width << " " << arg_rc.height << ")";
    return os.str();
}

bool Inside(const OZRect& arg_rInner, const OZRect& arg_rOuter)
{
    return arg_rInner.left >= arg_rOuter.left && arg_rInner.top >= arg_rOuter.top &&
           arg_rInner.left + arg_rInner.width <= arg_rOuter.left + arg_rOuter.width &&
           arg_rInner.top + arg_rInner.height <= arg_rOuter.top + arg_rOuter.height;
}

bool Overlap(const OZRect& arg_rA, const OZRect& arg_rB)
{
    return arg_rA.left < arg_rB.left + arg_rB.width && arg_rB.left < arg_rA.left + arg_rA.width &&
           arg_rA.top < arg_rB.top + arg_rB.height && arg_rB.top < arg_rA.top + arg_rA.height;
}

bool Empty(const OZRect& arg_rc)
{
    return arg_rc.width <= 0 || arg_rc.height <= 0;
}

// The skin elements below the element that the factory makes controls of, in order, with the class
// of the control each makes.
std::vector<std::pair<OZXmlElement, const std::type_info*>> ControlElements(const OZXmlElement& arg_rElement)
{
    std::vector<std::pair<OZXmlElement, const std::type_info*>> vElements;
    for (OZXmlElement child = arg_rElement.FirstChild(); child.IsValid(); child = child.NextSibling())
    {
        if (OZControl* pProbe = OZControl::CreateControl(child.GetName(), child, nullptr))
        {
            vElements.emplace_back(child, &typeid(*pProbe));
            pProbe->Release();
        }
    }
    return vElements;
}

// A button's caption style, read through the button's own member.
struct OZCaptionOf : OZButton
{
    static const OZParaStyle& Of(const OZButton& arg_rButton) { return arg_rButton.*(&OZCaptionOf::_caption); }
};

}   // namespace

OZRect OZLayoutCheck::TextExtent(const OZStrW& arg_sText, const OZParaStyle& arg_rStyle, int32_t arg_nWrapWidth)
{
    OZParaStyle style = arg_rStyle;
    const HFONT hFont = style._oFont.GetHandle();
    HDC hDC = CreateCompatibleDC(nullptr);
    HGDIOBJ hOld = SelectObject(hDC, hFont);
    RECT rc = {0, 0, arg_nWrapWidth > 0 ? arg_nWrapWidth : 100000, 0};
    uint32_t nFormat = (style._nFormat & ~(kShortened | DT_MODIFYSTRING | DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT;
    if (arg_nWrapWidth <= 0)
        nFormat = (nFormat & ~static_cast<uint32_t>(DT_WORDBREAK)) | DT_SINGLELINE;
    if (!arg_sText.empty())
        DrawTextW(hDC, arg_sText.c_str(), -1, &rc, nFormat);
    else
        rc.right = rc.bottom = 0;
    SelectObject(hDC, hOld);
    DeleteDC(hDC);
    const OZRect& rcMargins = style._rcMargins;
    return OZRect(0, 0, rc.right - rc.left + rcMargins.left + rcMargins.width,
                  rc.bottom - rc.top + rcMargins.top + rcMargins.height);
}

void OZLayoutCheck::_Text(OZControl& arg_rControl, const std::string& arg_sPath)
{
    const OZStrW* psText = nullptr;
    const OZParaStyle* pStyle = nullptr;
    if (auto* pLabel = dynamic_cast<OZLabel*>(&arg_rControl))
        psText = &pLabel->GetText(), pStyle = &pLabel->GetParaStyle();
    else if (auto* pButton = dynamic_cast<OZButton*>(&arg_rControl))
        psText = &pButton->GetText(), pStyle = &OZCaptionOf::Of(*pButton);
    if (!psText || psText->empty())
        return;
    // A button's caption is the command it gives: cut short it reads as something else ("Op…"). A list's
    // entries are names, not commands: a long one may end in its ellipsis.
    const bool bButton = dynamic_cast<OZButton*>(&arg_rControl) != nullptr &&
                         dynamic_cast<OZListView::OZListItem*>(&arg_rControl) == nullptr;
    if ((pStyle->_nFormat & kShortened) && !bButton)
        return;
    const OZRect rcField = *arg_rControl.GetBounds();
    const OZRect& rcMargins = pStyle->_rcMargins;
    const OZRect rcLine = TextExtent(*psText, *pStyle);
    std::string sText(psText->begin(), psText->end());
    if (pStyle->_nFormat & DT_WORDBREAK)
    {
        const OZRect rcWrapped =
            TextExtent(*psText, *pStyle, std::max(1, rcField.width - rcMargins.left - rcMargins.width));
        if (rcWrapped.height > rcField.height)
            _Add(arg_sPath + ": \"" + sText + "\" needs " + std::to_string(rcWrapped.height) + " px of height, has " +
                 std::to_string(rcField.height) + ", and is not shortened");
        return;
    }
    // The drawing leaves out the field's last column (its rectangle's right edge is inclusive), where
    // a button's caption would already end in its ellipsis.
    if (rcLine.width > rcField.width - (bButton ? 1 : 0))
        _Add(arg_sPath + ": \"" + sText + "\" needs " + std::to_string(rcLine.width) + " px, has " +
             std::to_string(rcField.width) +
             (bButton ? ", and a button's caption is not shortened" : ", and ends in no ellipsis"));
}

void OZLayoutCheck::Controls(OZControl& arg_rParent, const std::string& arg_sPath, const OZXmlElement* arg_pElement)
{
    std::vector<OZControl*> vpChildren;
    for (size_t i = 0; i < arg_rParent.GetChildCount(); ++i)
        if (auto* pChild = dynamic_cast<OZControl*>(arg_rParent.GetChild(i)))
            vpChildren.push_back(pChild);
    // The skin's elements made a run of children, in order: those before are the parent's own, those
    // after the code added once the skin was read. The last run whose classes match is taken.
    const std::vector<std::pair<OZXmlElement, const std::type_info*>> vElements =
        arg_pElement ? ControlElements(*arg_pElement) : std::vector<std::pair<OZXmlElement, const std::type_info*>>();
    std::vector<const OZXmlElement*> vpElements(vpChildren.size(), nullptr);
    if (!vElements.empty() && vElements.size() <= vpChildren.size())
        for (size_t nStart = vpChildren.size() - vElements.size() + 1; nStart-- > 0;)
        {
            bool bMatch = true;
            for (size_t i = 0; i < vElements.size() && bMatch; ++i)
                bMatch = typeid(*vpChildren[nStart + i]) == *vElements[i].second;
            if (!bMatch)
                continue;
            for (size_t i = 0; i < vElements.size(); ++i)
                vpElements[nStart + i] = &vElements[i].first;
            break;
        }
    _Walk(arg_rParent, arg_sPath, vpChildren, vpElements);
}

void OZLayoutCheck::_Walk(OZControl& arg_rParent, const std::string& arg_sPath,
                          const std::vector<OZControl*>& arg_rvpChildren,
                          const std::vector<const OZXmlElement*>& arg_rvpElements)
{
    std::vector<OZControl*> vpShown;
    std::vector<std::string> vsPaths;
    std::vector<bool> vbMayOverlap;
    std::vector<const OZXmlElement*> vpElements;

    const bool bScrolls = dynamic_cast<OZScrollBox*>(&arg_rParent) || dynamic_cast<OZListView*>(&arg_rParent);
    const OZRect rcParent = arg_rParent.GetAbsoluteRect();
    for (size_t i = 0; i < arg_rvpChildren.size(); ++i)
    {
        OZControl* pChild = arg_rvpChildren[i];
        const OZXmlElement* pElement = arg_rvpElements[i];
        if (!pChild->IsVisible())
            continue;
        // A split box's handle reports its place on the surface it draws into (the box has none of its
        // own), while the box's frame reports the box's own rectangle: the handle is measured in the frame.
        const OZRect rc =
            dynamic_cast<OZSplitBoxGL::OZSplitter*>(pChild)
                ? OZRect(rcParent.left + pChild->GetBounds()->left, rcParent.top + pChild->GetBounds()->top,
                         pChild->GetBounds()->width, pChild->GetBounds()->height)
                : pChild->GetAbsoluteRect();
        std::string sName = ClassOf(pChild, typeid(*pChild));
        if (pElement && !pElement->GetAttrStr("id").empty())
            sName += " \"" + pElement->GetAttrStr("id") + "\"";
        const std::string sPath = arg_sPath + " > " + sName + " " + Describe(*pChild->GetBounds());
        if (Empty(rc))
            continue;
        if (!bScrolls && !Inside(rc, rcParent))
            _Add(sPath + ": leaves its parent " + Describe(rcParent) + " (at " + Describe(rc) + ")");
        if (auto* pWheel = dynamic_cast<OZWheel*>(pChild))
        {
            const OZRect& rcPicture = pWheel->GetPictureRect();
            if (!Empty(rcPicture) && !Inside(rcPicture, OZRect(0, 0, rc.width, rc.height)))
                _Add(sPath + ": its picture " + Describe(rcPicture) + " is larger than its place");
        }
        _Text(*pChild, sPath);
        vpShown.push_back(pChild);
        vsPaths.push_back(sPath);
        // A label without text draws nothing (a group's empty title), nor does a frame's client that
        // holds no controls (a split box's, under its handle): nothing for a sibling to cover.
        const auto* pLabel = dynamic_cast<OZLabel*>(pChild);
        const bool bEmptyClient = dynamic_cast<OZFrame::OZClient*>(pChild) && pChild->GetChildCount() == 0;
        vbMayOverlap.push_back((pElement && pElement->GetAttrBool("overlap", nullptr, false)) ||
                               (pLabel && pLabel->GetText().empty()) || bEmptyClient);
        vpElements.push_back(pElement);
    }
    // The handles of one slider (its knob, a derived slider's limit shutters) slide along the same bar:
    // where the user puts one onto another, both stand there.
    const auto Handles = [&](size_t i, size_t j) {
        return dynamic_cast<OZTrackBar::OZHandle*>(vpShown[i]) && dynamic_cast<OZTrackBar::OZHandle*>(vpShown[j]);
    };
    // A text is not to be drawn over a picture or a control: a sibling's permission to be covered
    // does not cover a label with text; only the label's own does.
    const auto Text = [&](size_t i) {
        const auto* pLabel = dynamic_cast<OZLabel*>(vpShown[i]);
        return pLabel && !pLabel->GetText().empty() &&
               !(vpElements[i] && vpElements[i]->GetAttrBool("overlap", nullptr, false));
    };
    for (size_t i = 0; i < vpShown.size(); ++i)
        for (size_t j = i + 1; j < vpShown.size(); ++j)
            if (((!vbMayOverlap[i] && !vbMayOverlap[j]) || Text(i) || Text(j)) && !Handles(i, j) &&
                Overlap(vpShown[i]->GetAbsoluteRect(), vpShown[j]->GetAbsoluteRect()))
                _Add(vsPaths[j] + ": overlaps " + vsPaths[i]);
    for (size_t i = 0; i < vpShown.size(); ++i)
        Controls(*vpShown[i], vsPaths[i], vpElements[i]);
}

void OZLayoutCheck::Form(OZForm& arg_rForm, const std::string& arg_sPath, const OZXmlElement* arg_pElement)
{
    if (!arg_rForm.IsVisible())
        return;
    // The frame's parts (caption, menu, client, bars) inside the frame; the skin's "client" element
    // built the client's controls.
    OZFrame& rFrame = arg_rForm.GetFrame();
    OZControl* pClient = rFrame.GetClient();
    const OZXmlElement client = arg_pElement ? arg_pElement->FirstChild("client") : OZXmlElement();
    std::vector<OZControl*> vpParts;
    std::vector<const OZXmlElement*> vpElements;
    for (size_t i = 0; i < rFrame.GetChildCount(); ++i)
        if (auto* pPart = dynamic_cast<OZControl*>(rFrame.GetChild(i)))
        {
            vpParts.push_back(pPart);
            vpElements.push_back(pPart == pClient && client.IsValid() ? &client : nullptr);
        }
    _Walk(rFrame, arg_sPath, vpParts, vpElements);

    const OZRect rcClient = pClient ? *pClient->GetBounds() : *arg_rForm.GetBounds();
    std::vector<OZForm*> vpShown;
    for (size_t i = 0; i < arg_rForm.GetClientFormCount(); ++i)
    {
        OZForm* pChild = arg_rForm.GetClientForm(i);
        if (!pChild->IsVisible())
            continue;
        const std::string sPath = arg_sPath + " > form \"" + pChild->GetName() + "\" " + Describe(*pChild->GetBounds());
        // A maximised form lays its border outside the parent's client area, where the parent's clip
        // hides it: what shows is the rest.
        OZRect rcShown = *pChild->GetBounds();
        if (pChild->GetState() == OZForm::kMaximized)
        {
            const int32_t b = pChild->GetBorder();
            rcShown = OZRect(rcShown.left + b, rcShown.top + b, rcShown.width - 2 * b, rcShown.height - 2 * b);
        }
        if (!Inside(rcShown, OZRect(0, 0, rcClient.width, rcClient.height)))
            _Add(sPath + ": leaves its parent's client area " +
                 Describe(OZRect(0, 0, rcClient.width, rcClient.height)));
        for (OZForm* pOther : vpShown)
            if (Overlap(*pOther->GetBounds(), *pChild->GetBounds()))
                _Add(sPath + ": overlaps form \"" + pOther->GetName() + "\"");
        vpShown.push_back(pChild);
        const auto itElement = _mFormElements.find(pChild->GetName());
        Form(*pChild, sPath, itElement != _mFormElements.end() ? &itElement->second : nullptr);
    }
}

std::string OZLayoutCheck::Report() const
{
    std::string sReport;
    for (const std::string& rsFault : _vsFaults)
        sReport += rsFault + "\n";
    return sReport;
}
