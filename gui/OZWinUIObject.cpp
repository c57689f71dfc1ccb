#include "gui/OZWinUIObject.h"

#include "gui/OZWinUI.h"

#include <algorithm>

OZWinUIObject::OZWinUIObject() = default;

OZWinUIObject::~OZWinUIObject()
{
    OZWinUI::ForgetRelease(this);
}

void OZWinUIObject::SetRenderer(const OZAutoInterface<IRenderer>& arg_piRenderer)
{
    _piRenderer = arg_piRenderer;   // self-assignment is a no-op of the smart pointer
    for (OZWinUIObject* pChild : _vpChildren)
        pChild->SetRenderer(arg_piRenderer);
}

void OZWinUIObject::ChildToFront(OZWinUIObject* arg_pChild)
{
    auto it = std::find(_vpChildren.begin(), _vpChildren.end(), arg_pChild);
    if (it == _vpChildren.end())
        return;
    OZWinUI::OZLock lock;
    _vpChildren.erase(it);
    _vpChildren.push_back(arg_pChild);
}
