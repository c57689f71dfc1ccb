// The product's ways into the settings form.
#include "app/OZSettings.h"
#include "app/product/OZProduct.h"

void OZProduct::_OnAppSettings()
{
    _pSettings->ShowForm(0);
}

void OZProduct::_ShowPathsSettings()
{
    _pSettings->ShowForm(1);
}
