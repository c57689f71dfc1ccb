#pragma once
// The product fixture with this program's own settings key and data folder.
#include "support/ProductTestFixture.h"

class ProductAudio : public ProductFixture
{
protected:
    ProductAudio() : ProductFixture(L"NorvaneTest-productaudio", L"ProductAudio") {}
};
