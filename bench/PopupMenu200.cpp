// A popup menu of 200 entries (a long plug-in or preset menu): adding them one by one (every
// addition measures the menu again), one measuring of all 200, and opening it with a predicate on
// every entry.
#include "gui/OZMenu.h"
#include "gui/controls/OZMenuItem.h"
#include "support/OZBench.h"

#include <string>

namespace {

struct EVEN : public OZMenu::OZMenuList::IItem::IPredicate
{
    uint32_t Answer() override { return ++n % 2; }
    uint32_t n = 0;
};

}   // namespace

int main()
{
    const int kEntries = 200;
    OZMenu* pMenu = new OZMenu(0);
    pMenu->SetItemsHeight(20);
    OZAutoInterface<EVEN> piEven(new EVEN(), 1);
    piEven->Release();

    const double fAdd = OZBench::Now();
    for (int i = 0; i < kEntries; ++i)
    {
        OZMenu::OZMenuList::IItem* pItem = pMenu->ItemAdd(L"Preset number " + std::to_wstring(i));
        pItem->SetAccelText(L"Ctrl+" + std::to_wstring(i % 10));
        pItem->SetPredicate(piEven.PObject());
    }
    OZBench::Report("ItemAdd of 200 entries (each measures the menu)", (OZBench::Now() - fAdd) * 1e3, "ms");

    const double fMeasure = OZBench::Measure([&] { pMenu->_Measure(); }, 1, 1.0);
    OZBench::Report("_Measure, 200 entries with shortcut texts", fMeasure / 1e6, "ms");

    const double fOpen = OZBench::Measure(
        [&] {
            pMenu->PopupAt(0, 0);
            pMenu->Show(0);
        },
        1, 1.0);
    OZBench::Report("PopupAt and hide, 200 predicates asked", fOpen / 1e6, "ms");

    pMenu->Release();
    return 0;
}
