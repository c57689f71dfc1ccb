#pragma once
// The file browser panel "browser" of the main window, built from skin file 3. Its list and scans
// come with the browser itself; here it is the panel: named, shown by its command, docked by the
// user.
//
// UI thread only.
#include "app/OZProductForm.h"

class OZBrowser : public OZProductForm
{
public:
    explicit OZBrowser(OZForm* arg_pParent) : OZProductForm(kSkinBrowser, arg_pParent, "browser") {}

    void BuildForm() override { OZProductForm::BuildForm(); }
};
