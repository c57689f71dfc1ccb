// The entry of Norvane.exe, the stand-alone program: the whole run is CreateProduct's. Nothing here
// catches what escapes it: the crash guard that start-up installs writes the dump and the log, and
// the process then ends as the crash would have ended it, never with exit code 0.
#include "app/product/OZProduct.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    CreateProduct(nullptr);
    return 0;
}
