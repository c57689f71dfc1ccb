#pragma once
// The font descriptor of the skinned GUI: a LOGFONTW built by the program's size and style rules,
// with a GDI font made only when needed. Every change marks the font changed; the next user makes
// the GDI font again (GetHandle), so drawing and measuring with an unchanged font make no new GDI
// object.
#include "core/objects/OZGeometry.h"
#include "core/text/OZStrW.h"

#include <windows.h>

#include <cstdint>

class OZDC;

class OZFont
{
public:
    // Style bits.
    enum : uint32_t
    {
        kBold = 1,
        kItalic = 2,
        kUnderline = 4,
        kStrikeOut = 8,
    };

    // Size is a scale of the base height; a non-zero quality asks for smoothed text.
    explicit OZFont(float arg_fSize = 1.0f, uint32_t arg_nStyle = 0, uint32_t arg_nQuality = 1);
    // The copy has no GDI font of its own yet.
    OZFont(const OZFont& arg_rOther);
    OZFont& operator=(const OZFont& arg_rOther);
    ~OZFont();

    // A non-empty face that differs from the current one.
    void SetFace(const OZStrW& arg_sFace);
    void SetStyle(uint32_t arg_nStyle);
    void SetSize(float arg_fSize);

    // The GDI font, made again from the description first when the font is marked changed.
    HFONT GetHandle();
    // The GDI font as it is (may be null or out of date).
    HFONT GetCurrentHandle() const { return _hFont; }
    uint32_t IsChanged() const { return _bChanged; }
    const LOGFONTW& GetLogFont() const { return _lfDesc; }
    uint32_t GetStyle() const { return _nStyle; }
    const OZStrW& GetFace() const { return _sFace; }
    float GetSize() const { return _fSize; }
    uint32_t GetQuality() const { return _nQuality; }

    // Measures the text with DrawTextW (DT_CALCRECT added; DT_MODIFYSTRING removed: the text is
    // never written; DT_VCENTER and DT_BOTTOM removed: they place, not size) in the rectangle
    // (0, 0, width, 0); the
    // result is the measured rectangle two pixels wider and higher. An empty text or a null font
    // gives (0, 0, width - 1, -1, width, 0). Returns the out rectangle.
    static OZRect& MeasureText(OZRect& arg_rOut, const OZStrW& arg_sText, HFONT arg_hFont, int32_t arg_nWidth,
                               uint32_t arg_nFormat, OZDC& arg_rDC);

    // Fonts made afterwards use the new values.
    static void SetBaseHeight(int32_t arg_nHeight) { _snBaseHeight = arg_nHeight; }
    static void SetDefaultFace(const OZStrW& arg_sFace) { _sDefaultFace = arg_sFace; }
    static int32_t GetBaseHeight() { return _snBaseHeight; }
    static const OZStrW& GetDefaultFace() { return _sDefaultFace; }

private:
    void _ApplyHeight();
    void _ApplyStyle();
    void _ApplyFace();

    HFONT _hFont = nullptr;
    uint32_t _bChanged = 1;
    LOGFONTW _lfDesc;
    uint32_t _nStyle;
    OZStrW _sFace;
    float _fSize;
    uint32_t _nQuality;

    static int32_t _snBaseHeight;   // -12: a negative height selects by character height
    static OZStrW _sDefaultFace;    // "Tahoma"
};
