// Font descriptors, text measurement, the device-context holder, the desktop record and text case.
#include "gui/OZDC.h"
#include "gui/OZDesktop.h"
#include "gui/OZFont.h"
#include "gui/OZText.h"

#include <windows.h>

#include <gtest/gtest.h>

// The tests hold the GUI's font, device context, desktop and text helpers against what GDI and the
// system report, or against values worked out by hand. The base height and the default face are
// static in OZFont and shared by all fonts, so a test that changes them puts back -12 and Tahoma
// before it ends; others rely on those values. Fonts hand their handle to an OZDC or to
// MeasureText, and drawing results are read straight from bitmap memory.
TEST(Font, HeightIsTheScaledBaseHeightRoundedAwayFromZero)
{
    struct Case
    {
        float fSize;
        int32_t nBase;
        LONG nHeight;
    } aCases[] = {{1.0f, -12, -12}, {1.5f, -12, -18}, {1.25f, -12, -15},
                  {1.3f, -12, -16}, {1.25f, 12, 15},  {0.5f, -13, -7}};
    // 1.3 x -12 = -15.6 gives -16, and 0.5 x -13 = -6.5 gives -7, where cutting off the fraction
    // or rounding halves to even would give -6.
    for (const Case& c : aCases)
    {
        OZFont::SetBaseHeight(c.nBase);
        OZFont oFont(c.fSize, 0, 1);
        EXPECT_EQ(oFont.GetLogFont().lfHeight, c.nHeight) << c.fSize << " of " << c.nBase;
    }
    OZFont::SetBaseHeight(-12);
    OZFont oFont(1.0f, 0, 1);
    oFont.SetSize(1.5f);
    EXPECT_EQ(oFont.GetLogFont().lfHeight, -18);
}

TEST(Font, StyleQualityAndFaceFillTheDescription)
{
    OZFont oFont(1.0f, OZFont::kBold | OZFont::kItalic, 1);
    EXPECT_EQ(oFont.GetLogFont().lfWeight, FW_BOLD);
    EXPECT_NE(oFont.GetLogFont().lfItalic, 0);
    EXPECT_EQ(oFont.GetLogFont().lfQuality, CLEARTYPE_NATURAL_QUALITY);
    EXPECT_STREQ(oFont.GetLogFont().lfFaceName, L"Tahoma");
    // SetStyle replaces the whole style, so bold and italic go when only underline and strike-out
    // are passed.
    oFont.SetStyle(OZFont::kUnderline | OZFont::kStrikeOut);
    EXPECT_EQ(oFont.GetLogFont().lfWeight, FW_NORMAL);
    EXPECT_EQ(oFont.GetLogFont().lfItalic, 0);
    EXPECT_NE(oFont.GetLogFont().lfUnderline, 0);
    EXPECT_NE(oFont.GetLogFont().lfStrikeOut, 0);
    oFont.SetStyle(0);
    EXPECT_EQ(oFont.GetLogFont().lfUnderline, 0);
    EXPECT_EQ(oFont.GetLogFont().lfStrikeOut, 0);
    EXPECT_EQ(OZFont(1.0f, 0, 0).GetLogFont().lfQuality, NONANTIALIASED_QUALITY);

    // A face name from a skin longer than the field is cut and stays terminated.
    const OZStrW sLong(40, L'x');
    oFont.SetFace(sLong);
    // The field has room for 31 characters and the terminator, while GetFace still returns all 40.
    EXPECT_EQ(wcsnlen(oFont.GetLogFont().lfFaceName, LF_FACESIZE), static_cast<size_t>(LF_FACESIZE - 1));
    EXPECT_EQ(oFont.GetFace(), sLong);

    OZFont::SetDefaultFace(L"Arial");
    EXPECT_STREQ(OZFont().GetLogFont().lfFaceName, L"Arial");
    // The face checked at the start of this test is the default one, so it must be restored for a
    // repeated run.
    OZFont::SetDefaultFace(L"Tahoma");
}

TEST(Font, TheGdiFontIsMadeOnlyAfterAChange)
{
    OZFont oFont(1.0f, 0, 1);
    EXPECT_EQ(oFont.IsChanged(), 1u);
    // The handle is made on this call, which also clears the changed flag; asking again returns
    // the same one.
    HFONT hFirst = oFont.GetHandle();
    ASSERT_NE(hFirst, nullptr);
    EXPECT_EQ(oFont.IsChanged(), 0u);
    EXPECT_EQ(oFont.GetHandle(), hFirst);

    // An empty face name and values the font already has do not raise the flag, so the handle
    // stays in use.
    oFont.SetFace(L"");
    oFont.SetFace(L"Tahoma");
    oFont.SetStyle(0);
    oFont.SetSize(1.0f);
    EXPECT_EQ(oFont.IsChanged(), 0u);

    // A copy takes the description but not the handle, so two fonts never share one GDI object.
    // GetCurrentHandle shows this without making a font.
    OZFont oCopy(oFont);
    EXPECT_EQ(oCopy.GetCurrentHandle(), nullptr);
    EXPECT_EQ(oCopy.IsChanged(), 1u);
    EXPECT_EQ(oCopy.GetLogFont().lfHeight, oFont.GetLogFont().lfHeight);

    OZFont oAssigned(2.0f, OZFont::kBold, 1);
    oAssigned.GetHandle();
    oAssigned = oFont;
    EXPECT_EQ(oAssigned.IsChanged(), 1u);
    EXPECT_EQ(oAssigned.GetLogFont().lfWeight, FW_NORMAL);
    // The first font's handle still exists here, so a different value proves that the assigned
    // font made its own.
    EXPECT_NE(oAssigned.GetHandle(), hFirst);

    oFont.SetSize(2.0f);
    EXPECT_EQ(oFont.IsChanged(), 1u);
}

TEST(Font, MeasureTextIsDrawTextsRectangleTwoPixelsLarger)
{
    OZFont oFont(1.0f, 0, 1);
    OZDC oDC;
    OZRect rc;
    EXPECT_EQ(OZFont::MeasureText(rc, L"", oFont.GetHandle(), 100, 0, oDC), OZRect(0, 0, 100, 0));
    // The right and bottom edges are inclusive: 0 + 100 - 1 = 99, and a height of 0 gives -1.
    EXPECT_EQ(rc.right, 99);
    EXPECT_EQ(rc.bottom, -1);
    EXPECT_EQ(OZFont::MeasureText(rc, L"text", nullptr, 100, 0, oDC), OZRect(0, 0, 100, 0));

    for (const wchar_t* psz : {L"Measure me", L"two\nlines"})
    {
        HDC hDC = CreateCompatibleDC(nullptr);
        HGDIOBJ hOld = SelectObject(hDC, oFont.GetHandle());
        RECT rcGdi = {0, 0, 0, 0};
        // DT_CALCRECT measures without drawing, which gives the reference the result is compared
        // with.
        DrawTextW(hDC, psz, -1, &rcGdi, DT_CALCRECT);
        SelectObject(hDC, hOld);
        DeleteDC(hDC);
        OZFont::MeasureText(rc, psz, oFont.GetHandle(), 0, 0, oDC);
        EXPECT_EQ(rc.width, rcGdi.right - rcGdi.left + 2);
        EXPECT_EQ(rc.height, rcGdi.bottom - rcGdi.top + 2);
        EXPECT_EQ(rc.right, rc.left + rc.width - 1);
    }
}

TEST(Font, MeasureTextNeverWritesIntoTheText)
{
    OZFont oFont(1.0f, 0, 1);
    OZDC oDC;
    // With DT_MODIFYSTRING DrawText may write the shortened text and its ellipsis back into the
    // buffer. In "ab" the three dots alone would be longer than the text, and shrink_to_fit asks
    // for no spare room behind it.
    for (const wchar_t* psz : {L"A rather long text for a narrow width", L"ab"})
    {
        OZStrW sText = psz;
        sText.shrink_to_fit();
        OZRect rc;
        OZFont::MeasureText(rc, sText, oFont.GetHandle(), 3, DT_MODIFYSTRING | DT_END_ELLIPSIS | DT_SINGLELINE, oDC);
        EXPECT_EQ(sText, OZStrW(psz));
        // More than the two added pixels, so the text really was measured.
        EXPECT_GT(rc.height, 2);
    }
}

TEST(DeviceContext, PutsBackTheObjectTheFirstSelectionReplaced)
{
    OZFont oFirst(1.0f, 0, 1), oSecond(2.0f, OZFont::kBold, 1);
    OZDC oDC;
    ASSERT_NE(oDC.GetDC(), nullptr);
    HGDIOBJ hOriginal = GetCurrentObject(oDC.GetDC(), OBJ_FONT);
    oDC.SelectFont(oFirst.GetHandle());
    // The second selection must not replace the saved object, or the restore would bring back the
    // first font instead of the DC's original.
    oDC.SelectFont(oSecond.GetHandle());
    EXPECT_EQ(GetCurrentObject(oDC.GetDC(), OBJ_FONT), oSecond.GetHandle());
    oDC.RestoreFont();
    EXPECT_EQ(GetCurrentObject(oDC.GetDC(), OBJ_FONT), hOriginal);
    oDC.RestoreFont();   // nothing saved any more
    EXPECT_EQ(GetCurrentObject(oDC.GetDC(), OBJ_FONT), hOriginal);

    oDC.SelectFont(nullptr);
    EXPECT_EQ(GetCurrentObject(oDC.GetDC(), OBJ_FONT), hOriginal);
    oDC.Release();
    EXPECT_EQ(oDC.GetDC(), nullptr);
    oDC.SelectFont(oFirst.GetHandle());   // no DC: nothing happens
    oDC.BitBlt(nullptr, 0, 0, 1, 1, SRCCOPY);

    // Windows' own GetDC returns the screen's DC for a null window; the holder must stay empty
    // instead. The cast picks the constructor that takes a window.
    OZDC oNoWindow(static_cast<HWND>(nullptr));
    EXPECT_EQ(oNoWindow.GetDC(), nullptr);
}

TEST(DeviceContext, BlitsStretchesAndFills)
{
    OZDC oTarget, oSource;
    BITMAPINFO oInfo = {};
    // The negative height makes the rows run top-down, so pixel (x, y) is at index y x 4 + x.
    oInfo.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* pTarget = nullptr;
    void* pSource = nullptr;
    HBITMAP hTarget = CreateDIBSection(nullptr, &oInfo, DIB_RGB_COLORS, &pTarget, nullptr, 0);
    HBITMAP hSource = CreateDIBSection(nullptr, &oInfo, DIB_RGB_COLORS, &pSource, nullptr, 0);
    oTarget.SelectBitmap(hTarget);
    oSource.SelectBitmap(hSource);
    uint32_t* pnTarget = static_cast<uint32_t*>(pTarget);
    uint32_t* pnSource = static_cast<uint32_t*>(pSource);
    for (int i = 0; i < 16; ++i)
        pnSource[i] = 0xFF000000u | static_cast<uint32_t>(i + 1);

    oTarget.BitBlt(oSource.GetDC(), 1, 1, 2, 2, SRCCOPY);
    // GDI may batch its drawing calls, so they have to be flushed before the bitmap's memory is
    // read.
    GdiFlush();
    EXPECT_EQ(pnTarget[1 * 4 + 1] & 0xFFFFFF, 1u);
    // Target (2, 2) comes from source (1, 1), index 5, which holds 6.
    EXPECT_EQ(pnTarget[2 * 4 + 2] & 0xFFFFFF, 6u);
    // This form takes the source position after the target rectangle: (3, 3) is index 15 and holds
    // 16.
    oTarget.BitBlt(oSource.GetDC(), 0, 0, 1, 1, 3, 3, SRCCOPY);
    GdiFlush();
    EXPECT_EQ(pnTarget[0] & 0xFFFFFF, 16u);

    HBRUSH hBrush = CreateSolidBrush(RGB(0, 0, 0x40));
    // The rectangle is x, y, width and height, so this fills the last row. Blue is the lowest byte
    // of a pixel in the bitmap.
    oTarget.FillRect(OZRect(0, 3, 4, 1), hBrush);
    GdiFlush();
    EXPECT_EQ(pnTarget[3 * 4 + 3] & 0xFFFFFF, 0x40u);
    DeleteObject(hBrush);

    oTarget.StretchBlt(oSource.GetDC(), OZRect(0, 0, 4, 4), OZRect(0, 0, 1, 1), SRCCOPY);
    GdiFlush();
    EXPECT_EQ(pnTarget[15] & 0xFFFFFF, 1u);

    // A bitmap can't be deleted while a DC has it selected, so both holders let go first.
    oTarget.Release();
    oSource.Release();
    DeleteObject(hTarget);
    DeleteObject(hSource);
}

TEST(Desktop, DescribesTheScreenAndItsWorkArea)
{
    OZDesktop oDesktop;
    EXPECT_EQ(oDesktop.GetScreenWidth(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(oDesktop.GetScreenHeight(), GetSystemMetrics(SM_CYSCREEN));
    RECT rc = {};
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0));
    EXPECT_EQ(oDesktop.GetWorkArea(), OZRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
    // This is the height the work area leaves free: 1080 with a work area of 1040 gives 40.
    EXPECT_EQ(oDesktop.GetOutsideHeight(), oDesktop.GetScreenHeight() - (rc.bottom - rc.top));
    uint32_t nCount = 0;
    OZDesktop::CountMonitors(nCount);
    EXPECT_GE(nCount, 1u);
    EXPECT_EQ(OZDesktop::CountMonitors(), nCount);
}

TEST(Text, ApplyCaseTurnsUpperBeforeLower)
{
    // With both case flags set the result is upper case, and a flag that has nothing to do with
    // case leaves the text as it is.
    struct Case
    {
        const wchar_t* pszIn;
        uint32_t nFlags;
        const wchar_t* pszOut;
    } aCases[] = {{L"Mixed Ünïcode", OZText::kUpperCase, L"MIXED ÜNÏCODE"},
                  {L"Mixed Ünïcode", OZText::kLowerCase, L"mixed ünïcode"},
                  {L"Mixed", OZText::kUpperCase | OZText::kLowerCase, L"MIXED"},
                  {L"Mixed", OZText::kShadow, L"Mixed"},
                  {L"", OZText::kUpperCase, L""}};
    for (const Case& c : aCases)
    {
        OZStrW s = c.pszIn;
        OZText::ApplyCase(s, c.nFlags);
        EXPECT_EQ(s, c.pszOut);
    }
}
