#include "gui/OZFont.h"

#include "core/system/OZStartupOrder.h"
#include "gui/OZDC.h"

#include <cstring>

int32_t OZFont::_snBaseHeight = -12;
OZStrW OZFont::_sDefaultFace OZ_STARTUP(OZ_STARTUP_GUI) = L"Tahoma";

OZFont::OZFont(float arg_fSize, uint32_t arg_nStyle, uint32_t arg_nQuality)
    : _nStyle(arg_nStyle), _sFace(_sDefaultFace), _fSize(arg_fSize), _nQuality(arg_nQuality)
{
    std::memset(&_lfDesc, 0, sizeof(_lfDesc));
    _ApplyHeight();
    _ApplyStyle();
    _lfDesc.lfQuality = arg_nQuality ? CLEARTYPE_NATURAL_QUALITY : NONANTIALIASED_QUALITY;
    _ApplyFace();
}

OZFont::OZFont(const OZFont& arg_rOther)
    : _lfDesc(arg_rOther._lfDesc),
      _nStyle(arg_rOther._nStyle),
      _sFace(arg_rOther._sFace),
      _fSize(arg_rOther._fSize),
      _nQuality(arg_rOther._nQuality)
{
}

OZFont& OZFont::operator=(const OZFont& arg_rOther)
{
    if (this == &arg_rOther)
        return *this;
    _fSize = arg_rOther._fSize;
    _nStyle = arg_rOther._nStyle;
    _sFace = arg_rOther._sFace;
    _lfDesc = arg_rOther._lfDesc;
    _nQuality = arg_rOther._nQuality;
    _bChanged = 1;   // this font's own GDI font is made anew from the copied description
    return *this;
}

OZFont::~OZFont()
{
    if (_hFont)
        DeleteObject(_hFont);
}

void OZFont::_ApplyHeight()
{
    // Rounded to the nearest integer, halves away from zero.
    const float fHeight = static_cast<float>(_snBaseHeight) * _fSize;
    _lfDesc.lfHeight = static_cast<LONG>(_snBaseHeight < 0 ? fHeight - 0.5f : fHeight + 0.5f);
}

void OZFont::_ApplyStyle()
{
    _lfDesc.lfWeight = (_nStyle & kBold) ? FW_BOLD : FW_NORMAL;
    _lfDesc.lfItalic = (_nStyle & kItalic) ? 1 : 0;
    _lfDesc.lfUnderline = (_nStyle & kUnderline) ? 1 : 0;
    _lfDesc.lfStrikeOut = (_nStyle & kStrikeOut) ? 1 : 0;
}

void OZFont::_ApplyFace()
{
    // Face names come from skin files: at most 31 characters, always terminated inside the field.
    std::memset(_lfDesc.lfFaceName, 0, sizeof(_lfDesc.lfFaceName));
    const size_t nLength = _sFace.size() < LF_FACESIZE - 1 ? _sFace.size() : LF_FACESIZE - 1;
    std::wmemcpy(_lfDesc.lfFaceName, _sFace.data(), nLength);
}

void OZFont::SetFace(const OZStrW& arg_sFace)
{
    if (arg_sFace.empty() || arg_sFace == _sFace)
        return;
    _sFace = arg_sFace;
    _ApplyFace();
    _bChanged = 1;
}

void OZFont::SetStyle(uint32_t arg_nStyle)
{
    if (arg_nStyle == _nStyle)
        return;
    _nStyle = arg_nStyle;
    _ApplyStyle();
    _ApplyFace();
    _bChanged = 1;
}

void OZFont::SetSize(float arg_fSize)
{
    if (arg_fSize == _fSize)
        return;
    _fSize = arg_fSize;
    _ApplyHeight();
    _bChanged = 1;
}

HFONT OZFont::GetHandle()
{
    if (_bChanged)
    {
        if (_hFont)
            DeleteObject(_hFont);
        _hFont = CreateFontIndirectW(&_lfDesc);
        _bChanged = 0;
    }
    return _hFont;
}

OZRect& OZFont::MeasureText(OZRect& arg_rOut, const OZStrW& arg_sText, HFONT arg_hFont, int32_t arg_nWidth,
                            uint32_t arg_nFormat, OZDC& arg_rDC)
{
    arg_rOut = OZRect(0, 0, arg_nWidth, 0);
    if (arg_sText.empty() || !arg_hFont)
        return arg_rOut;
    arg_rDC.SelectFont(arg_hFont);
    RECT rc = {0, 0, arg_nWidth, 0};
    // The text is the caller's: DrawText must not write the shortened text back into it. The
    // vertical placement belongs to drawing, not measuring: with it, the measured rectangle is moved
    // inside the zero-high one and comes back about half as high as the text. Shortening with an
    // ellipsis belongs to drawing too: the measure is that of the whole text.
    const uint32_t nDropped =
        DT_MODIFYSTRING | DT_VCENTER | DT_BOTTOM | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS;
    DrawTextW(arg_rDC.GetDC(), arg_sText.c_str(), -1, &rc, (arg_nFormat & ~nDropped) | DT_CALCRECT);
    arg_rDC.RestoreFont();
    arg_rOut = OZRect(rc.left, rc.top, rc.right - rc.left + 2, rc.bottom - rc.top + 2);
    return arg_rOut;
}
