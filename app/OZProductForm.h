#pragma once
// The base of the product's dockable panels (mixer, plug-in list, browser): ties a panel to the skin
// file registered under its number, registers the panel's name as the program-wide command that brings
// it up, and builds the panel's form from the skin when the product asks for it. The form is empty
// until BuildForm runs.
//
// UI thread only.
#include "core/objects/OZInterface.h"
#include "gui/OZDockable.h"

#include <cstdint>
#include <string>

class OZForm;

class OZProductForm
{
public:
    // Skin file numbers of the panels in the settings store.
    enum : int32_t
    {
        kSkinMixer = 1,
        kSkinPlugins = 2,
        kSkinBrowser = 3,
    };

    /** Makes the panel's dockable form (named, in the parent's client list), then registers the name
        as a command that shows it and listens to the form's size changes. */
    OZProductForm(int32_t arg_nSkinId, OZForm* arg_pParent, const std::string& arg_sName);
    /** Takes the panel out of the command registry (where the command is still its own) and out of the
        form's size listeners; the parent keeps the form. */
    virtual ~OZProductForm();
    OZProductForm(const OZProductForm&) = delete;
    OZProductForm& operator=(const OZProductForm&) = delete;

    /** Builds the form from the skin file registered under the panel's number; a missing or unreadable
        file leaves it empty. */
    virtual void BuildForm();

    OZDockable* GetForm() const { return _piForm.PObject(); }
    int32_t GetSkinId() const { return _nSkinId; }

protected:
    /** Registers the name (nothing for an empty one) program-wide, bound to the panel's _OnShow; a
        handler of that name registered before is released. */
    static void _RegisterCommand(const std::string& arg_sName, OZProductForm* arg_pPanel);
    /** Adds the panel's size handler to the form's size listeners, once. */
    static void _Connect(OZForm* arg_pForm, OZProductForm* arg_pPanel);

    /** The command: shows the form and, once visible, activates it. */
    void _OnShow();
    /** The form's size changes need nothing of the panel itself. */
    void _OnSize() {}

private:
    int32_t _nSkinId;
    OZAutoInterface<OZDockable> _piForm;
};
