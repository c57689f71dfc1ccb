/*
 * Shows a level as a bar and an optional peak tick that jump up at once and fall with time.
 * SetLevel converts a level to a position from 0 to 1 and only ever raises the stored values;
 * Paint draws them, lowers them by the time passed and asks for another frame while something is
 * still showing. The two sides share relaxed atomics, and Paint lowers a position by
 * compare-and-exchange so that it cannot overwrite a newer level.
 */
#include "gui/controls/OZPeakMeter.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZStripe.h"

#include <cmath>

namespace {

// Relaxed order is enough where each atomic is a value on its own and no other data is published
// through it.
const auto kRelaxed = std::memory_order_relaxed;

}   // namespace

OZPeakMeter::OZPeakMeter(uint32_t arg_bHorizontal, OZControl* arg_pParent)
    : OZControl(arg_pParent), _bHorizontal(arg_bHorizontal)
{
    SetEnabled(0);
}

float OZPeakMeter::LevelToPosition(float arg_fLevel, float arg_fK)
{
    // Written as a negated test so that NaN, which fails every comparison, also ends here and
    // never reaches the logarithm.
    if (!(arg_fLevel > 0.0f))
        return 0.0f;
    if (arg_fK == 0.0f)
        return 1.0f;
    // With min_db -60, k is 20 / -60 = -0.333. A level of 0.1 has the logarithm -1 and lands at 1
    // - 0.333 = 0.667; 0.001 has -3 and lands at 0.
    const float fPosition = 1.0f - std::log10(arg_fLevel) * arg_fK;
    return fPosition > 0.0f ? (fPosition < 1.0f ? fPosition : 1.0f) : 0.0f;
}

void OZPeakMeter::SetMinDb(float arg_fMinDb)
{
    // Zero, NaN and infinity would give a useless factor; they store 0, which LevelToPosition
    // treats as a case of its own.
    _fK.store(arg_fMinDb != 0.0f && std::isfinite(arg_fMinDb) ? 20.0f / arg_fMinDb : 0.0f, kRelaxed);
}

void OZPeakMeter::SetLevel(float arg_fLevel)
{
    // Tested on the raw level, since the position stops at 1 and no longer tells an overload from
    // full scale.
    if (arg_fLevel > 1.0f)
        _bClip.store(1, kRelaxed);
    const float fPosition = LevelToPosition(arg_fLevel, _fK.load(kRelaxed));
    bool bRaised = false;
    if (fPosition > _fPosition.load(kRelaxed))
    {
        _fPosition.store(fPosition, kRelaxed);
        bRaised = true;
    }
    // Only a higher position restarts the hold; one equal to the tick lets the running hold go on.
    if (fPosition > _fPeak.load(kRelaxed))
    {
        _fPeak.store(fPosition, kRelaxed);
        _nHoldLeft.store(_nHoldTime, kRelaxed);
        InvalidateLook();
    }
    else if (bRaised || _bClip.load(kRelaxed))
        InvalidateLook();
}

float OZPeakMeter::_Fall(float arg_fPosition, int32_t arg_nDt) const
{
    if (_nRelease == 0)
        return 0.0f;
    // With a release time of 1000 ms, 250 ms take 0.25 off: 0.8 becomes 0.55. The result may drop
    // below 0, which Paint treats as empty.
    const float fFallen = arg_fPosition - static_cast<float>(arg_nDt) / static_cast<float>(_nRelease);
    return std::isnan(fFallen) ? 0.0f : fFallen;
}

void OZPeakMeter::Validate()
{
    if (_nDirty & (kDirtyAll | kDirtyImage))
    {
        OZMaterial::Load(_lookBack, _piRenderer.PObject());
        OZMaterial::Load(_lookStripe, _piRenderer.PObject());
    }
    _nDirty = 0;
}

void OZPeakMeter::Paint(uint32_t arg_nTime)
{
    // The first paint has no earlier one to fall from: it shows the levels as set.
    const int32_t nDt = _bPainted ? static_cast<int32_t>(arg_nTime - _nLastPaint) : 0;
    // The time difference is taken unsigned, so it stays right when the millisecond counter wraps:
    // from 0xFFFFFFFB to 5 is 10 ms.
    _nLastPaint = arg_nTime;
    _bPainted = 1;
    const OZRect rc = GetAbsoluteRect();
    const float fOpacity = GetTotalAlpha();
    int32_t nMarginX = 0, nMarginY = 0;
    if (WINGL::ISurface* piBack = OZStripe::Picture(_lookBack))
    {
        _lookBack.Draw(OZQuad(OZStripe::Quad(rc.left, rc.top, rc.width, rc.height, _bReflect, rc.left, rc.width)),
                       fOpacity);
        // The background picture's margins frame the bar; without a background the bar fills the
        // whole control.
        nMarginX = piBack->GetMarginX();
        nMarginY = piBack->GetMarginY();
    }
    WINGL::ISurface* piStripe = OZStripe::Picture(_lookStripe);
    if (!piStripe)
        return;
    const int32_t nInnerW = rc.width - 2 * nMarginX;
    const int32_t nInnerH = rc.height - 2 * nMarginY;
    const int32_t nTexW = static_cast<int32_t>(piStripe->GetWidth());
    const int32_t nTexH = static_cast<int32_t>(piStripe->GetHeight());
    const auto Draw = [&](int32_t arg_nX, int32_t arg_nY, int32_t arg_nW, int32_t arg_nH, const WINGL::QUAD& arg_rSrc) {
        OZStripe::Draw(_lookStripe, OZStripe::Quad(arg_nX, arg_nY, arg_nW, arg_nH, _bReflect, rc.left, rc.width),
                       arg_rSrc, fOpacity);
    };
    bool bMoving = false;

    float fPosition = _fPosition.load(kRelaxed);
    if (fPosition > 0.0f)
    {
        if (_bHorizontal)
        {
            // Picture and target are cut by the same fraction, so the stripe is uncovered and not
            // squeezed: at 0.25 a 200 pixel wide picture gives its left 50 for a quarter of the
            // inner width.
            const int32_t nSrcW = static_cast<int32_t>(static_cast<float>(nTexW) * fPosition);
            Draw(rc.left + nMarginX, rc.top + nMarginY, static_cast<int32_t>(static_cast<float>(nInnerW) * fPosition),
                 nInnerH, WINGL::QUAD::FromRect(0, 0, nSrcW, nTexH));
        }
        else
        {
            // Grows from the bottom: with height 120, margin 10 and position 0.25, the bar is 25
            // high and starts at 120 - 10 - 25 = 85. The source is likewise the picture's lowest
            // quarter.
            const int32_t nHeight = static_cast<int32_t>(static_cast<float>(nInnerH) * fPosition);
            const int32_t nSrcH = static_cast<int32_t>(static_cast<float>(nTexH) * fPosition);
            Draw(rc.left + nMarginX, rc.top + rc.height - nMarginY - nHeight, nInnerW, nHeight,
                 WINGL::QUAD::FromRect(0, nTexH - nSrcH, nTexW, nSrcH));
        }
        // A level that arrived meanwhile stays: the fall applies only to the position it was drawn from.
        _fPosition.compare_exchange_strong(fPosition, _Fall(fPosition, nDt), kRelaxed);
        bMoving = true;
    }

    float fPeak = _fPeak.load(kRelaxed);
    if (_nTick != 0 && fPeak > 0.0f)
    {
        const float fTick = static_cast<float>(_nTick);
        if (!_bHorizontal && nInnerH != 0)
        {
            // The tick's thickness scaled to the picture: 2 pixels of an inner height of 100 take
            // 4 rows of a 200 row picture. The tick travels over the inner height less its own
            // thickness, so it stays whole at both ends: offset 0 at peak 1, nearly 98 close to 0.
            const int32_t nBand = static_cast<int32_t>(fTick * static_cast<float>(nTexH) / static_cast<float>(nInnerH));
            Draw(rc.left + nMarginX,
                 rc.top + nMarginY + static_cast<int32_t>(static_cast<float>(nInnerH - _nTick) * (1.0f - fPeak)),
                 nInnerW, _nTick,
                 WINGL::QUAD::FromRect(0, static_cast<int32_t>(static_cast<float>(nTexH - nBand) * (1.0f - fPeak)),
                                       nTexW, nBand));
        }
        else if (_bHorizontal && nInnerW != 0)
        {
            const int32_t nBand = static_cast<int32_t>(fTick * static_cast<float>(nTexW) / static_cast<float>(nInnerW));
            Draw(rc.left + nMarginX + static_cast<int32_t>(static_cast<float>(nInnerW - _nTick) * fPeak),
                 rc.top + nMarginY, _nTick, nInnerH,
                 WINGL::QUAD::FromRect(static_cast<int32_t>(static_cast<float>(nTexW - nBand) * fPeak), 0, nBand,
                                       nTexH));
        }
        // The hold runs down in paint time. With 500 ms and a paint every 40 ms, 20 ms are left
        // after twelve paints and the thirteenth starts the fall.
        const int32_t nHoldLeft = _nHoldLeft.load(kRelaxed) - nDt;
        _nHoldLeft.store(nHoldLeft, kRelaxed);
        if (nHoldLeft < 1)
            _fPeak.compare_exchange_strong(fPeak, _Fall(fPeak, nDt), kRelaxed);
        bMoving = true;
    }

    if (_piClip && _bClip.load(kRelaxed))
    {
        // Cleared before the report, so an overload arriving during the call is kept for the next
        // paint. Without a listener the flag stays set.
        _bClip.store(0, kRelaxed);
        _piClip->Fire(1, 0);
    }
    if (bMoving)
        InvalidateLook();
}

void OZPeakMeter::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "peakMeter", arg_rElement.GetAttrStr("style"), arg_rElement);
    ReadAttributes(style, arg_rElement, arg_pContext);
    bool bChanged = _lookBack.ReadMaps(arg_rElement, "bkgnd", &style);
    // The call stands before the "or": the other way round, a changed background would skip
    // reading the stripe.
    bChanged = _lookStripe.ReadMaps(arg_rElement, "stripe", &style) || bChanged;
    if (bChanged)
    {
        _nDirty |= kDirtyImage;
        Invalidate();
    }
    // The scale must be set before the level, because SetLevel converts with the factor in force
    // at that moment.
    SetMinDb(arg_rElement.GetAttrFloat("min_db", &style, 0.0f));
    SetLevel(arg_rElement.GetAttrFloat("value", &style, 0.0f));
    const float fRelease = arg_rElement.GetAttrFloat("releaseTime_ms", &style, static_cast<float>(_nRelease));
    // A negative, NaN or out-of-range time has no unsigned counterpart: it counts as an instant fall.
    _nRelease = fRelease > 0.0f && fRelease < 4.0e9f ? static_cast<uint32_t>(fRelease) : 0;
    _nHoldTime = arg_rElement.GetAttrInt("peakHoldTime_ms", &style, _nHoldTime);
    _nTick = arg_rElement.GetAttrInt("peakTickThickness_px", &style, _nTick);
    _bReflect = arg_rElement.GetAttrBool("reflect", &style, _bReflect != 0) ? 1 : 0;
}
