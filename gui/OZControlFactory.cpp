// The control factory: the one place where skin tags become control classes.
#include "core/objects/OZWinUIContext.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZControl.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZ3DView.h"
#include "gui/controls/OZ3dObject.h"
#include "gui/controls/OZButton.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZCheckBox.h"
#include "gui/controls/OZComboBox.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZDisplay.h"
#include "gui/controls/OZEdit.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZLED.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZListView.h"
#include "gui/controls/OZMIP.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZProgressBar.h"
#include "gui/controls/OZRuler.h"
#include "gui/controls/OZSSEG.h"
#include "gui/controls/OZScrollBox.h"
#include "gui/controls/OZTabControl.h"
#include "gui/controls/OZTrackBar.h"
#include "gui/controls/OZWheel.h"

#include <string>

namespace {

// The unnamed element parameter is not read; it gives Make the signature of pfnMake, so that it
// can sit in kTags beside the makers that do read attributes.
template <class T> OZControl* Make(const OZXmlElement&, OZControl* arg_pParent)
{
    return new T(arg_pParent);
}

// Controls whose constructor takes a setting of the element.
OZControl* MakePeakMeter(const OZXmlElement& arg_rElement, OZControl* arg_pParent)
{
    // Without "horz" the meter gets 0, while a track bar in MakeTrackBar gets 1: a skin that omits
    // the attribute gets opposite settings from the two tags.
    return new OZPeakMeter(arg_rElement.GetAttrBool("horz", nullptr, false) ? 1 : 0, arg_pParent);
}

OZControl* MakeSSEG(const OZXmlElement& arg_rElement, OZControl* arg_pParent)
{
    return new OZSSEG(OZSkin::ReadInt(arg_rElement, "digits", nullptr, 0), arg_pParent);
}

OZControl* MakeTrackBar(const OZXmlElement& arg_rElement, OZControl* arg_pParent)
{
    return new OZTrackBar(arg_rElement.GetAttrBool("horz", nullptr, true) ? 1 : 0, arg_pParent);
}

// The view type from "type": a plain list unless it names another.
OZControl* MakeList(const OZXmlElement& arg_rElement, OZControl* arg_pParent)
{
    // The comparison is exact and case-sensitive: "tiles" gives kTiles, but "Tiles" falls through
    // to kList without an error.
    const std::string sType = arg_rElement.GetAttrStr("type");
    const uint32_t nType = sType == "checklist" ? OZListView::kCheckList
                           : sType == "tiles"   ? OZListView::kTiles
                           : sType == "tree"    ? OZListView::kTree
                                                : OZListView::kList;
    return new OZListView(nType, arg_pParent);
}

// One line per tag, sorted by tag.
const struct
{
    const char* pszTag;
    OZControl* (*pfnMake)(const OZXmlElement&, OZControl*);
} kTags[] = {
    {"btn", &Make<OZButton>},
    {"btnSwitch", &Make<OZButtonSwitch>},
    {"checkbox", &Make<OZCheckBox>},
    {"combo", &Make<OZComboBox>},
    {"container", &Make<OZContainer>},
    {"display", &Make<OZDisplay>},
    {"edit", &Make<OZEdit>},
    {"group", &Make<OZGroup>},
    {"image", &Make<OZImage>},
    {"label", &Make<OZLabel>},
    {"led", &Make<OZLED>},
    {"list", &MakeList},
    {"mip", &Make<OZMIP>},
    {"object3d", &Make<OZ3dObject>},
    {"peakMeter", &MakePeakMeter},
    {"progressBar", &Make<OZProgressBar>},
    {"ruler", &Make<OZRuler>},
    {"scrollbox", &Make<OZScrollBox>},
    {"sseg", &MakeSSEG},
    {"tabcontrol", &Make<OZTabControl>},
    {"track", &MakeTrackBar},
    {"view3d", &Make<OZ3DView>},
    {"wheel", &Make<OZWheel>},
};

}   // namespace

// The caller owns the reference that comes with the new control, besides the one a parent takes;
// CreateControls releases it when there is a parent.
OZControl* OZControl::CreateControl(const std::string& arg_sTag, const OZXmlElement& arg_rElement,
                                    OZControl* arg_pParent)
{
    // The scan is linear and the first match wins, so the sorting of kTags only helps the reader
    // and a new tag works at any position.
    for (const auto& rTag : kTags)
    {
        if (arg_sTag == rTag.pszTag)
            return rTag.pfnMake(arg_rElement, arg_pParent);
    }
    return nullptr;
}

OZControl* OZControl::CreateControls(const OZXmlElement& arg_rElement, OZControl* arg_pParent,
                                     OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return nullptr;
    // The default stands in for registration only; ReadSkin below still receives arg_pContext as
    // given, null included.
    OZWinUIContext* pRegistry = arg_pContext ? arg_pContext : &OZWinUIContext::_sDefault;
    OZControl* pLast = nullptr;
    for (OZXmlElement child = arg_rElement.FirstChild(); child.IsValid(); child = child.NextSibling())
    {
        // Without a parent only the last control is handed back: an earlier one would be lost.
        if (pLast && !arg_pParent)
            pLast->Release();
        // The assignment comes before the test, so an unknown tag also clears the result of the
        // previous element: for the children "btn" then "foo" the answer is null, although the
        // button was built and, with a parent, stays attached.
        pLast = CreateControl(child.GetName(), child, arg_pParent);
        if (!pLast)
            continue;   // an unknown tag: the element and everything below it are skipped
        if (arg_pParent)
            pLast->Release();   // the parent's child list holds the only reference
        const std::string sId = child.GetAttrStr("id");
        if (!sId.empty())
        {
            pRegistry->RegisterControl(sId, pLast);
            // Kept so that the control can later leave the same registry it was entered in;
            // without an id it stays null.
            pLast->_pRegistry = pRegistry;
        }
        // Children are built depth-first from here, after this control is attached and registered,
        // so its id is entered before those of the controls inside it.
        pLast->ReadSkin(child, arg_pContext);
    }
    return pLast;
}
