// A list view of 10,000 items (a large plug-in list or file folder): filling it, one realign,
// selecting every item with Ctrl in a cumulative list, one frame of scrolling (every item moves) and
// clearing the list (every item and its control destroyed).
#include "gui/controls/OZListView.h"
#include "support/OZBench.h"

#include <windows.h>

#include <algorithm>
#include <string>

int main()
{
    const size_t kItems = 10000;
    OZVector<OZStrW> vsTexts;
    for (size_t i = 0; i < kItems; ++i)
        vsTexts.push_back(L"Item " + std::to_wstring(i));

    OZControl* pRoot = new OZControl(nullptr);
    pRoot->SetBounds(0, 0, 400, 600);
    OZListView* pList = new OZListView(OZListView::kList, pRoot);
    pList->Release();
    pList->SetBounds(0, 0, 300, 400);
    pList->SetItemsSize(OZSize(0, 20));
    pList->SetCumulative(1);

    const double fFill = OZBench::Now();
    pList->AddItems(vsTexts);
    OZBench::Report("AddItems of 10,000 items (made, styled, bound, realigned)", (OZBench::Now() - fFill) * 1e3, "ms");

    const double fRealign = OZBench::Measure([&] { pList->RealignItems(); }, 1, 2.0);
    OZBench::Report("RealignItems, 10,000 items", fRealign / 1e6, "ms");

    BYTE abKeys[256] = {};
    GetKeyboardState(abKeys);
    abKeys[VK_CONTROL] = 0x80;
    SetKeyboardState(abKeys);
    const OZVector<OZListView::IItem*> vpItems = pList->GetItems();
    const double fSelect = OZBench::Measure(
        [&] {
            pList->DeselectAll();
            for (OZListView::IItem* pItem : vpItems)
                pList->Select(pItem);
        },
        1, 2.0);
    abKeys[VK_CONTROL] = 0;
    SetKeyboardState(abKeys);
    OZBench::Report("select all 10,000 with Ctrl (after deselecting all)", fSelect / 1e6, "ms");
    OZBench::Report("selected items", static_cast<double>(pList->GetSelectedItems().size()), "");

    float fTarget = 0.25f;
    const double fScroll = OZBench::Measure(
        [&] {
            pList->ScrollVertTo(fTarget);
            fTarget = fTarget == 0.25f ? 0.75f : 0.25f;
        },
        1, 2.0);
    OZBench::Report("one frame of scrolling (10,000 items moved)", fScroll / 1e6, "ms");

    // The first clear takes the list as the steps above left it (every item selected, one current);
    // refilled, it is cleared again and the best time of the rounds is reported.
    double fClear = 1e300;
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        if (nRound != 0)
            pList->AddItems(vsTexts);
        const double fClear0 = OZBench::Now();
        pList->Clear();
        fClear = std::min(fClear, (OZBench::Now() - fClear0) * 1e3);
    }
    OZBench::Report("Clear of 10,000 items (each item and its control destroyed)", fClear, "ms");
    OZBench::Report("items left after the clear", static_cast<double>(pList->GetItemCount()), "");
    OZBench::Report("controls left in the list (its two scroll bars)", static_cast<double>(pList->GetChildCount()), "");

    pRoot->Release();
    return 0;
}
