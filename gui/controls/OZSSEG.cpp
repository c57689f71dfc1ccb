/*
 * Turns a signed integer into one glyph number per cell and hands those numbers to the cells at
 * paint time. SetNumber and Clear write the atomic glyph array and raise a shared flag when a
 * glyph really changes; Fire is a float front for SetNumber. Paint lowers the flag and passes the
 * glyphs on as positions in the strip. ReadSkin loads pictures and colours and sets the zero and
 * sign options that SetNumber obeys.
 */
#include "gui/controls/OZSSEG.h"

#include "core/log/OZLog.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"

#include <cmath>
#include <cstdlib>
#include <string>

OZSSEG::OZSSEG(int32_t arg_nDigits, OZControl* arg_pParent) : OZImage(arg_pParent)
{
    size_t nCells = arg_nDigits > 0 ? static_cast<size_t>(arg_nDigits) : 0;
    // Every int with its sign fits into 11 cells; a skin asking for millions would build as many
    // controls.
    if (nCells > kMaxCells)
    {
        OZLog::Write(
            0, L"Seven-segment display of " + std::to_wstring(nCells) + L" digits cut to " + std::to_wstring(kMaxCells),
            L"OZSSEG::OZSSEG", __LINE__, OZLog::kWarning);
        nCells = kMaxCells;
    }
    // One element at least, so the array exists even for a display without cells.
    _anGlyphs.reset(new std::atomic<uint8_t>[nCells > 0 ? nCells : 1]);
    for (size_t i = 0; i < nCells; ++i)
    {
        _anGlyphs[i].store(0, std::memory_order_relaxed);
        OZMIP* pCell = new OZMIP(this);
        pCell->Release();   // the child list holds it
        _vpCells.push_back(pCell);
    }
}

void OZSSEG::_SetGlyph(size_t arg_nIndex, uint8_t arg_nGlyph)
{
    // The exchange returns the old glyph, so writing the same one again leaves the flag alone. The
    // flag is stored after the glyph, with release order: a Paint that acquires it also sees the
    // glyph.
    if (_anGlyphs[arg_nIndex].exchange(arg_nGlyph, std::memory_order_relaxed) != arg_nGlyph)
        _bGlyphsChanged.store(1, std::memory_order_release);
}

void OZSSEG::SetNumber(int32_t arg_nNumber)
{
    const size_t nCells = _vpCells.size();
    if (nCells == 0)
        return;
    size_t nFirst = 0;
    // Any sign mode reserves cell 0, even for a number that shows no sign, so the digits keep
    // their places when the sign changes.
    if (_nSignMode != 0)
    {
        uint8_t nSign = kNoSign;
        if (arg_nNumber < 0 && (_nSignMode & kSignMinus))
            nSign = kMinus;
        else if (arg_nNumber > 0 && (_nSignMode & kSignPlus))
            nSign = kPlus;
        _SetGlyph(0, nSign);
        nFirst = 1;
    }
    // 64 bits: the most negative int has a positive counterpart there.
    int64_t nRest = std::llabs(static_cast<int64_t>(arg_nNumber));
    // Fills from the right, one decimal digit a turn. With five cells, the minus mode and no
    // leading zeros, -42 gives glyphs 12, 10, 10, 4, 2, and 0 gives 11, 10, 10, 10, 0.
    for (size_t i = nCells; i-- > nFirst;)
    {
        uint8_t nGlyph;
        if (nRest != 0)
            nGlyph = static_cast<uint8_t>(nRest % 10);
        else
            nGlyph = (i == nCells - 1 || _bLeadingZeros) ? 0 : kBlank;
        _SetGlyph(i, nGlyph);
        nRest /= 10;
    }
    if (_bGlyphsChanged.load(std::memory_order_relaxed))
        InvalidateLook();
}

void OZSSEG::Clear()
{
    for (size_t i = 0; i < _vpCells.size(); ++i)
        _SetGlyph(i, kBlank);
    if (_bGlyphsChanged.load(std::memory_order_relaxed))
        InvalidateLook();
}

void OZSSEG::Fire(float arg_fValue, uint64_t)
{
    if (std::isnan(arg_fValue))
        return;
    // Converting a float outside the int range is undefined in C++, so infinities and huge values
    // are brought to this limit first.
    const float fLimit = 2147483520.0f;   // the largest float below 2^31
    const float fValue = arg_fValue < -fLimit ? -fLimit : (arg_fValue > fLimit ? fLimit : arg_fValue);
    SetNumber(static_cast<int32_t>(fValue));
}

void OZSSEG::OnSize(int32_t arg_nWidth, int32_t)
{
    if (_vpCells.empty())
        return;
    // Whole pixels only: 100 pixels over 3 cells give 33 each, and one pixel at the right stays
    // uncovered.
    const int32_t nCellWidth = arg_nWidth / static_cast<int32_t>(_vpCells.size());
    for (size_t i = 0; i < _vpCells.size(); ++i)
        _vpCells[i]->Place(static_cast<int32_t>(i) * nCellWidth, 0, nCellWidth, _rcBounds.height);
}

void OZSSEG::Paint(uint32_t arg_nTime)
{
    // Lowered before the glyphs are read: one set during the loop raises the flag again for a
    // later paint. Lowering it afterwards could lose that change.
    if (_bGlyphsChanged.exchange(0, std::memory_order_acquire))
    {
        // Glyph 0 becomes 0 and glyph 13 becomes 1; a minus, glyph 12, becomes 12/13.
        for (size_t i = 0; i < _vpCells.size(); ++i)
            _vpCells[i]->SetValue(static_cast<float>(GetGlyph(i)) / static_cast<float>(kGlyphs - 1));
    }
    OZImage::Paint(arg_nTime);
}

void OZSSEG::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "sseg", arg_rElement.GetAttrStr("style"), arg_rElement);
    {
        OZStrW asNames[6];
        OZSkin::ReadMaterial(arg_rElement, asNames, "bkgnd", &style);
        for (uint32_t i = 0; i < 6; ++i)
            SetImage(asNames[i], kStretch, i);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, "bkgnd", &style);
        colors.CopyTo(_look.material);
    }
    {
        // The strip is the style's; its colours may come from the element.
        OZStrW asNames[6];
        OZSkin::ReadMaterial(style, asNames, "image", nullptr);
        OZSkinColors colors;
        OZSkin::ReadColors(arg_rElement, colors, "image", &style);
        for (OZMIP* pCell : _vpCells)
        {
            for (uint32_t i = 0; i < 6; ++i)
                pCell->SetImage(asNames[i], i);
            colors.CopyTo(pCell->GetLook().material);
            pCell->Invalidate();
        }
    }
    _bLeadingZeros = arg_rElement.GetAttrBool("leadingZero", &style, _bLeadingZeros != 0) ? 1 : 0;
    // Signs found here are added to the mode; without the attribute it stays as it was.
    const std::string sSign = arg_rElement.GetAttrStr("sign", &style);
    if (sSign.find('-') != std::string::npos)
        _nSignMode |= kSignMinus;
    if (sSign.find('+') != std::string::npos)
        _nSignMode |= kSignPlus;
    ReadAttributes(style, arg_rElement, arg_pContext);
    OZControl::CreateControls(arg_rElement, this, arg_pContext);
}
