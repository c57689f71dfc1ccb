#pragma once
// The seven-segment read-out: a background picture with a row of digit cells, each a frame of a
// 14-glyph strip (0-9, blank digit, empty sign, minus, plus). It shows a signed integer,
// right-aligned, with optional leading zeros and an optional sign cell on the left.
//
// Threads: the audio and MIDI threads set numbers while the UI thread paints. A number is stored as
// one atomic glyph per cell and a redraw request; the cells take their glyphs at paint time.
#include "core/objects/OZEvent.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZMIP.h"

#include <atomic>
#include <cstdint>
#include <memory>

class OZSSEG : public OZImage, public IEventValue1<float>
{
public:
    // Glyphs of the strip beyond the digits.
    enum : uint8_t
    {
        kBlank = 10,
        kNoSign = 11,
        kMinus = 12,
        kPlus = 13,
        kGlyphs = 14,
    };
    // Sign modes: a minus for negative numbers, a plus for positive ones.
    enum : uint32_t
    {
        kSignMinus = 1,
        kSignPlus = 2,
    };

    // The most cells a display has.
    static constexpr size_t kMaxCells = 16;

    // A negative count makes no cells; a count above the most is cut to it (and logged).
    explicit OZSSEG(int32_t arg_nDigits = 0, OZControl* arg_pParent = nullptr);

    // Shows the number; only its lowest digits when it has more than the cells hold. Nothing without
    // cells.
    void SetNumber(int32_t arg_nNumber);
    // Blanks every cell.
    void Clear();
    // The value truncated towards zero (clamped to the int range); NaN changes nothing.
    using IEventValue1<float>::Fire;
    void Fire(float arg_fValue, uint64_t) override;

    void SetLeadingZeros(uint32_t arg_bOn) { _bLeadingZeros = arg_bOn; }
    void SetSignMode(uint32_t arg_nMode) { _nSignMode = arg_nMode; }

    void OnSize(int32_t arg_nWidth, int32_t arg_nHeight) override;
    // Hands the glyphs set meanwhile to the cells, then draws the background.
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    size_t GetCellCount() const { return _vpCells.size(); }
    OZMIP* GetCell(size_t arg_nIndex) const { return _vpCells[arg_nIndex]; }
    // The glyph last set for the cell.
    uint8_t GetGlyph(size_t arg_nIndex) const { return _anGlyphs[arg_nIndex].load(std::memory_order_relaxed); }

private:
    void _SetGlyph(size_t arg_nIndex, uint8_t arg_nGlyph);

    OZVector<OZMIP*> _vpCells;   // children of the display, which holds their references
    std::unique_ptr<std::atomic<uint8_t>[]> _anGlyphs;
    std::atomic<uint32_t> _bGlyphsChanged{0};
    uint32_t _bLeadingZeros = 1;
    uint32_t _nSignMode = 0;
};
