#include "gui/controls/OZRuler.h"

#include "core/xml/OZXmlElement.h"
#include "gui/OZDC.h"
#include "gui/OZFont.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZStripe.h"

#include <algorithm>
#include <cmath>
#include <string>

OZRuler::OZRuler(OZControl* arg_pParent) : OZControl(arg_pParent)
{
    SetEnabled(0);
}

void OZRuler::SetLaw(ILaw* arg_piLaw)
{
    if (arg_piLaw == _piLaw)
        return;
    _piLaw = arg_piLaw;
    _nDirty |= kDirtyText;
    Invalidate();
}

void OZRuler::Validate()
{
    const uint32_t nDirty = _nDirty;
    _nDirty = 0;
    if (nDirty & (kDirtyAll | kDirtyImage))
    {
        // The surface made for the ticks has no name: it stays unless the skin names that map.
        const OZAutoInterface<WINGL::ISurface> piOwn = _look.material.textures[OZAnimStyle::kDiffuse];
        OZMaterial::Load(_look, _piRenderer.PObject());
        if (_look.asNames[OZAnimStyle::kDiffuse].empty() && !_look.material.textures[OZAnimStyle::kDiffuse])
            _look.material.textures[OZAnimStyle::kDiffuse] = piOwn;
    }
    if (!(nDirty & (kDirtyAll | kDirtySize | kDirtyText)))
        return;
    WINGL::MATERIAL& rMaterial = _look.material;
    if (!rMaterial.textures[OZAnimStyle::kAmbient] && !rMaterial.textures[OZAnimStyle::kDiffuse])
    {
        if (!_piRenderer)
            return;
        OZAutoInterface<WINGL::ISurface> piSurface;
        _piRenderer->CreateSurface(piSurface, static_cast<uint32_t>(_rcBounds.width),
                                   static_cast<uint32_t>(_rcBounds.height));
        if (!piSurface)
            return;
        rMaterial.textures[OZAnimStyle::kDiffuse] = piSurface;
    }
    WINGL::ISurface* piTarget = OZStripe::Picture(_look);
    piTarget->Resize(_rcBounds.width, _rcBounds.height, 1);
    piTarget->Clear();
    _RenderTicks(piTarget);
}

void OZRuler::_RenderTicks(WINGL::ISurface* arg_piTarget)
{
    if (_nInterval == 0)
        return;
    // Along: the axis the ticks follow; across: the breadth the ticks stand out into.
    const int32_t nAlong = _bHorizontal ? _rcBounds.width : _rcBounds.height;
    const int32_t nAcross = _bHorizontal ? _rcBounds.height : _rcBounds.width;
    const int32_t nLength = static_cast<int32_t>(static_cast<float>(nAcross) * _fTickLength);
    const int32_t nSpan = nAlong - _nEnd - _nBegin;
    if (nLength <= 0 || nSpan <= 0)
        return;
    // A span shorter than the interval has room for the first tick only.
    const uint32_t nCount = static_cast<uint32_t>(nSpan) / _nInterval;
    const float fInterval = static_cast<float>(_nInterval);
    // Across: the band beside the ticks, where the labels go (the whole breadth when the ticks take it).
    int32_t nFreeFrom = (_nSides & kLeading) ? nLength : 0;
    int32_t nFreeTo = (_nSides & kTrailing) ? nLength : 0;
    if (nFreeFrom + nFreeTo >= nAcross)
        nFreeFrom = nFreeTo = 0;
    const int32_t nCellSize = std::min(static_cast<int32_t>(_nInterval), nAlong);
    const int32_t nFree = nAcross - nFreeFrom - nFreeTo;
    const auto LabelAt = [&](float arg_fT) {
        if (_piLaw)
            return _piLaw->ToText(arg_fT);
        const double fLabel = static_cast<double>(_nMin) + (static_cast<double>(_nMax) - _nMin) * arg_fT;
        return OZStrW(std::to_wstring(std::llround(fLabel)));
    };
    // One size for every label, the skin's or smaller: the largest at which each label fits its cell
    // whole, beside the ticks (a label cut at the ruler's edge or struck through by ticks misleads).
    const OZFont fontSkin = _label._oFont;
    {
        OZDC dc;
        const int32_t nCellWidth = std::max(_bHorizontal ? nCellSize : nFree, 1);
        const int32_t nCellHeight = std::max(_bHorizontal ? nFree : nCellSize, 1);
        // The ratio of room to size of the label that fits worst with the current font (1: all fit).
        const auto WorstFit = [&] {
            const HFONT hFont = _label._oFont.GetHandle();
            float fFit = 1.0f;
            for (uint32_t i = 0; i <= nCount; ++i)
            {
                OZRect rcText;
                OZFont::MeasureText(rcText, LabelAt(nCount ? static_cast<float>(i) / static_cast<float>(nCount) : 0.0f),
                                    hFont, 0, DT_SINGLELINE, dc);
                // The measure is two pixels wider and higher than the text's line: across the ruler
                // that leaves a pixel of air on either side, so that no label touches the ruler's edge;
                // a shadow falls two pixels further. Along it the line itself must fit (its height holds
                // the font's leading, clear of the ink).
                const int32_t nShadow = (_label._nFlags & (OZText::kShadow | OZText::kShadowBlur)) ? 2 : 0;
                const int32_t nWidth = rcText.width + nShadow, nHeight = rcText.height - 2;
                if (nWidth > nCellWidth)
                    fFit = std::min(fFit, static_cast<float>(nCellWidth) / static_cast<float>(nWidth));
                if (nHeight > nCellHeight)
                    fFit = std::min(fFit, static_cast<float>(nCellHeight) / static_cast<float>(nHeight));
            }
            return fFit;
        };
        // Font heights are whole pixels: a few steps down until everything fits.
        for (int nStep = 0; nStep < 8; ++nStep)
        {
            const float fFit = WorstFit();
            if (fFit >= 1.0f)
                break;
            _label._oFont.SetSize(_label._oFont.GetSize() * std::min(fFit, 0.95f));
        }
    }
    for (uint32_t i = 0; i <= nCount; ++i)
    {
        const float fT = nCount ? static_cast<float>(i) / static_cast<float>(nCount) : 0.0f;
        const float fPos = static_cast<float>(nSpan) * fT + static_cast<float>(_nBegin);
        const auto Line = [&](int32_t arg_nFrom, int32_t arg_nTo) {
            const float fFrom = static_cast<float>(arg_nFrom), fTo = static_cast<float>(arg_nTo);
            const float afPoints[4] = {_bHorizontal ? fPos : fFrom, _bHorizontal ? fFrom : fPos,
                                       _bHorizontal ? fPos : fTo, _bHorizontal ? fTo : fPos};
            arg_piTarget->DrawLines(afPoints, 2, &_label._nColor, 0);
        };
        if (_nSides & kLeading)
            Line(0, nLength - 1);
        if (_nSides & kTrailing)
            Line(nAcross - nLength, nAcross - 1);
        _label._sText = LabelAt(fT);
        // The label's cell: centred on its tick but kept inside the ruler (the end labels would be cut
        // in half), and across only the breadth the ticks leave free (they would strike through it).
        const int32_t nCell =
            std::max(0, std::min(static_cast<int32_t>(fPos - fInterval * 0.5f + 0.5f), nAlong - nCellSize));
        _label._rcText =
            _bHorizontal ? OZRect(nCell, nFreeFrom, nCellSize, nFree) : OZRect(nFreeFrom, nCell, nFree, nCellSize);
        // A cell pushed in from an end holds its text at that end, next to its tick.
        const int32_t nCentred = static_cast<int32_t>(fPos - fInterval * 0.5f + 0.5f);
        const uint32_t nFormat = _label._nFormat;
        if (nCell != nCentred)
        {
            const bool bStart = nCell > nCentred;
            if (_bHorizontal)
                _label._nFormat =
                    (nFormat & ~static_cast<uint32_t>(DT_CENTER | DT_RIGHT)) | (bStart ? DT_LEFT : DT_RIGHT);
            else
                _label._nFormat = (nFormat & ~static_cast<uint32_t>(DT_VCENTER | DT_BOTTOM)) |
                                  (bStart ? DT_TOP : DT_BOTTOM) | DT_SINGLELINE;
        }
        arg_piTarget->DrawText(_label);
        _label._nFormat = nFormat;
    }
    if (_label._oFont.GetSize() != fontSkin.GetSize())
        _label._oFont = fontSkin;
}

void OZRuler::Paint(uint32_t)
{
    if (_nInterval == 0 || !OZStripe::Picture(_look))
        return;
    const OZRect rc = GetAbsoluteRect();
    _look.Draw(OZQuad(rc.left, rc.top, rc.width, rc.height), GetTotalAlpha());
}

void OZRuler::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "ruler", arg_rElement.GetAttrStr("style"), arg_rElement);
    if (_look.ReadMaps(arg_rElement, "rulerMaps", &style))
        _nDirty |= kDirtyImage;
    OZSkin::ReadPara(_label, arg_rElement, &style);
    // A fraction of the breadth.
    _fTickLength =
        OZSkin::ReadFloatWithin(arg_rElement, "tickLength_01", &style, _fTickLength, 0.0f, 1.0f, L"OZRuler::ReadSkin");
    // A negative interval has no meaning: it draws nothing, as 0 does.
    const int32_t nInterval =
        OZSkin::ReadInt(arg_rElement, "tickInterval_px", &style, static_cast<int32_t>(_nInterval));
    _nInterval = nInterval > 0 ? static_cast<uint32_t>(nInterval) : 0;
    _nMin = arg_rElement.GetAttrInt("min", &style, _nMin);
    _nMax = arg_rElement.GetAttrInt("max", &style, _nMax);
    _nBegin = arg_rElement.GetAttrInt("begin_px", &style, _nBegin);
    _nEnd = arg_rElement.GetAttrInt("end_px", &style, _nEnd);
    const std::string sSymmetry = arg_rElement.GetAttrStr("symmetry", &style);
    if (!sSymmetry.empty())
    {
        _nSides = 0;
        for (const char c : sSymmetry)
        {
            if (c == 'l' || c == 't')
                _nSides |= kLeading;
            else if (c == 'r' || c == 'b')
                _nSides |= kTrailing;
        }
    }
    _bHorizontal = arg_rElement.GetAttrBool("horz", &style, _bHorizontal != 0) ? 1 : 0;
    _nDirty |= kDirtyText;
    Invalidate();
    ReadAttributes(style, arg_rElement, arg_pContext);
}
