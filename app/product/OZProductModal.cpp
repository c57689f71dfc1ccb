// The product's modal phases and message boxes.
#include "app/product/OZProduct.h"

#include "gui/OZFormGL.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZMessageBox.h"

#include <cmath>

OZForm* OZProduct::ModalBegin()
{
    ++_nModalDepth;
    OZFormGL* pBackdrop = new OZFormGL(this, "", 1);

    OZXmlElement style;
    OZSkin::FindStyle(style, "global", "modal", OZXmlElement());
    OZSkinColors colors;
    OZStrW asMaterial[6];
    OZSkin::ReadColors(style, colors, "bkgnd", nullptr);
    OZSkin::ReadMaterial(style, asMaterial, "bkgnd", nullptr);
    pBackdrop->SetBackground(asMaterial[1], colors);

    // Placing records the anchor distances, so the backdrop follows the window's size.
    pBackdrop->SetAnchors(kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom);
    const OZRect& rc = *GetBounds();
    const int32_t nBorder = GetBorder();
    pBackdrop->Place(nBorder, nBorder, rc.width - 2 * nBorder, rc.height - 2 * nBorder);

    // Hidden until the dialog's loop shows it, then it fades in by the style's show.
    pBackdrop->Show(0, 1);
    pBackdrop->SetShow(OZSkin::FindShow(style.IsValid() ? style.GetAttrStr("show") : std::string()));
    pBackdrop->SetReleaseHidden(1);
    pBackdrop->Release();   // the main window's child list keeps it

    EnumThreadWindows(GetCurrentThreadId(), &OZProduct::_HideEditorWindow, reinterpret_cast<LPARAM>(this));
    return pBackdrop;
}

BOOL CALLBACK OZProduct::_HideEditorWindow(HWND arg_hwnd, LPARAM arg_pProduct)
{
    wchar_t szClass[260] = {};
    GetClassNameW(arg_hwnd, szClass, 260);
    if (OZStrW(szClass) == kEditorClass && IsWindowVisible(arg_hwnd))
    {
        reinterpret_cast<OZProduct*>(arg_pProduct)->_vModalHidden.push_back(arg_hwnd);
        ShowWindow(arg_hwnd, SW_HIDE);
    }
    return TRUE;
}

void OZProduct::ModalEnd()
{
    if (_nModalDepth > 0)
        --_nModalDepth;
    // A window closed meanwhile fails quietly.
    for (auto it = _vModalHidden.rbegin(); it != _vModalHidden.rend(); ++it)
        ShowWindow(*it, SW_SHOW);
    _vModalHidden.clear();
}

void OZProduct::MouseDown(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::MouseDown(arg_rPoint, arg_rModifiers);
}

void OZProduct::MouseUp(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::MouseUp(arg_rPoint, arg_rModifiers);
}

void OZProduct::MouseDouble(const OZPoint& arg_rPoint, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::MouseDouble(arg_rPoint, arg_rModifiers);
}

void OZProduct::MouseWheel(int32_t arg_nDelta, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::MouseWheel(arg_nDelta, arg_rModifiers);
}

void OZProduct::KeyDown(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::KeyDown(arg_rKey, arg_rModifiers);
}

void OZProduct::KeyUp(const OZKey& arg_rKey, const OZModifiers& arg_rModifiers)
{
    if (!_InputHeld())
        OZAppWinUI::KeyUp(arg_rKey, arg_rModifiers);
}

uint32_t OZProduct::ShowMessage(uint32_t arg_nButtons, const OZStrW& arg_sText, const OZStrW& arg_sCaption,
                                uint32_t arg_nDefault)
{
    if (arg_nButtons == 0)
        return kButtonCancel;
    return static_cast<uint32_t>(OZMessageBox(arg_nButtons, arg_sText, arg_sCaption, arg_nDefault));
}

float OZProduct::GetOffset(float arg_fT)
{
    if (arg_fT == 1.0f)
        return 0.0f;
    return std::sin(arg_fT * 3.14f) * 0.5f;
}
