#pragma once
// The plug-in list panel "plugins" of the main window, built from skin file 2. Its list and scans
// come with the plug-in list itself; here it is the panel: named, shown by its command, docked by
// the user.
//
// UI thread only.
#include "app/OZProductForm.h"

class OZPlugins : public OZProductForm
{
public:
    explicit OZPlugins(OZForm* arg_pParent) : OZProductForm(kSkinPlugins, arg_pParent, "plugins") {}

    void BuildForm() override { OZProductForm::BuildForm(); }
};
