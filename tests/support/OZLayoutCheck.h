#pragma once
// The layout check of skinned windows: walks a laid-out tree of forms and controls and lists what a
// user would see as broken. A shown control leaves its parent's rectangle; two shown siblings
// overlap (unless the skin element of either says overlap="true", or one is a label without text; a
// label with text is never covered, unless its own element says so); a knob's picture is
// larger than its place; a text is wider (or, wrapped, taller) than its field and its style does not end it in an
// ellipsis. Hidden controls and what they hold are skipped; a scroll box's and a list's content may
// reach past them (it scrolls).
//
//     OZLayoutCheck check;
//     check.Controls(*pPanel, "gain.xml", &panelElement);
//     EXPECT_TRUE(check.Faults().empty()) << check.Report();
#include "core/xml/OZXmlElement.h"
#include "gui/OZControl.h"
#include "gui/OZForm.h"

#include <map>
#include <string>
#include <vector>

class OZLayoutCheck
{
public:
    // The controls below the control; the element that built them, when known, gives the overlap
    // permissions of their skin elements.
    void Controls(OZControl& arg_rParent, const std::string& arg_sPath, const OZXmlElement* arg_pElement = nullptr);
    // The form's client forms inside its client area, and the controls of every form below it.
    void Form(OZForm& arg_rForm, const std::string& arg_sPath, const OZXmlElement* arg_pElement = nullptr);
    // The skin element (a form file's root) that built the forms of that name below the walked form.
    void FormElement(const std::string& arg_sName, const OZXmlElement& arg_rElement)
    {
        _mFormElements[arg_sName] = arg_rElement;
    }

    const std::vector<std::string>& Faults() const { return _vsFaults; }
    // The faults, one a line.
    std::string Report() const;

    // The width and height the text needs in the style's font, margins included (not shortened,
    // not wrapped).
    static OZRect TextExtent(const OZStrW& arg_sText, const OZParaStyle& arg_rStyle, int32_t arg_nWrapWidth = 0);

private:
    // The shown children against their parent and each other, then what each holds; an element,
    // where known, is the one that built the child.
    void _Walk(OZControl& arg_rParent, const std::string& arg_sPath, const std::vector<OZControl*>& arg_rvpChildren,
               const std::vector<const OZXmlElement*>& arg_rvpElements);
    void _Text(OZControl& arg_rControl, const std::string& arg_sPath);
    void _Add(const std::string& arg_sFault) { _vsFaults.push_back(arg_sFault); }

    std::vector<std::string> _vsFaults;
    std::map<std::string, OZXmlElement> _mFormElements;
};
