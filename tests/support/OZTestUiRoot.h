#pragma once
// The UI root and the renderer holder over it, as the program's start makes them: what windows,
// forms and panels are built on. A test gives the root its graphics device where it draws.
#include "gui/IRenderer.h"
#include "gui/OZWinUI.h"

namespace UiTest {

inline OZAutoInterface<OZWinUI> NewRoot()
{
    OZWinUI* pRoot = new OZWinUI();
    OZAutoInterface<OZWinUI> piRoot(pRoot);
    pRoot->Release();
    return piRoot;
}

inline OZAutoInterface<IRenderer> NewRenderer(const OZAutoInterface<IWinUI>& arg_piRoot)
{
    IRenderer* pHolder = new IRenderer(arg_piRoot);
    OZAutoInterface<IRenderer> piRenderer(pHolder);
    pHolder->Release();
    return piRenderer;
}

}   // namespace UiTest
