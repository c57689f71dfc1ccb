/*
 * Draws a value from 0 to 1 as a cut-out of a stripe picture with a caption over it. The caption
 * exists twice: one copy behind a mutex that SetText may write from another thread, and the one in
 * the paragraph style that is drawn from. _TakeText carries the first over to the second, called
 * by SetText on the control's own thread and otherwise by Validate or SetPara. Validate then
 * renders the caption into a texture, which Paint lays over the bar.
 */
#include "gui/controls/OZProgressBar.h"

#include "core/localisation/OZLoc.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZStripe.h"

#include <cmath>

OZProgressBar::OZProgressBar(OZControl* arg_pParent) : OZControl(arg_pParent)
{
    SetEnabled(0);
}

void OZProgressBar::Fire(float arg_fValue, uint64_t)
{
    // NaN would slip through the clamp below, so it is dropped and the old value stays.
    if (std::isnan(arg_fValue))
        return;
    const float fValue = arg_fValue < 0.0f ? 0.0f : (arg_fValue > 1.0f ? 1.0f : arg_fValue);
    // The exchange stores and compares in one step, so repeating the same value costs no redraw.
    if (_fValue.exchange(fValue, std::memory_order_relaxed) != fValue)
        InvalidateLook();
}

void OZProgressBar::SetText(const OZStrW& arg_sText)
{
    OZStrW sText = arg_sText;
    // The case is applied before the comparison because the stored text has already been through
    // it; a raw text would look new each time.
    OZText::ApplyCase(sText, _caption._nFlags);
    {
        std::lock_guard<std::mutex> lock(_mxText);
        if (sText == _sText)
            return;
        // The swap leaves the old text in the local string, which is freed after the lock is gone.
        _sText.swap(sText);
        _bTextNew = 1;
    }
    // Raised only after the text is stored: the release here pairs with the acquire in _TakeText.
    _bTextPending.store(1, std::memory_order_release);
    if (_IsOwnThread())
        _TakeText();
    // The caption lies inside the bar: only the bar is drawn again, not the whole window (a readout
    // that changes twice a second would cost the window two whole frames a second).
    InvalidateLook();
}

OZStrW OZProgressBar::GetText()
{
    std::lock_guard<std::mutex> lock(_mxText);
    return _sText;
}

bool OZProgressBar::_TakeText()
{
    // Tested without the lock, so a frame with no new caption never waits for the mutex.
    if (!_bTextPending.exchange(0, std::memory_order_acquire))
        return false;
    {
        std::lock_guard<std::mutex> lock(_mxText);
        // The flag can outlive its text: SetPara, or an earlier take, may have dealt with it
        // between the store and the raising of the flag.
        if (!_bTextNew)
            return false;
        _caption._sText = _sText;
        _bTextNew = 0;
    }
    _nDirty |= kDirtyText;
    return true;
}

void OZProgressBar::SetPara(const OZParaStyle& arg_rStyle)
{
    // A waiting caption is fetched first, so that a style without a text of its own keeps the
    // newest one and not the one before it.
    _TakeText();
    const OZStrW sText = _caption._sText;
    _caption = arg_rStyle;
    if (arg_rStyle._sText.empty())
        _caption._sText = sText;
    _caption.ApplyCase();
    {
        std::lock_guard<std::mutex> lock(_mxText);
        // The shared copy follows the drawn one, so GetText and the comparison in SetText see the
        // text with the new style's case.
        _sText = _caption._sText;
        _bTextNew = 0;
    }
    _nDirty |= kDirtyText;
    Invalidate();
}

void OZProgressBar::Validate()
{
    _TakeText();   // a caption another thread set since the last frame
    // Kept in a local because the member is cleared before the caption step, which still needs to
    // know what changed.
    const uint32_t nDirty = _nDirty;
    if (nDirty & (kDirtyAll | kDirtyImage))
    {
        // A caption texture made here has no name: it stays unless the skin names that map.
        const OZAutoInterface<WINGL::ISurface> piText = _lookText.material.textures[_TextMap()];
        OZMaterial::Load(_lookText, _piRenderer.PObject());
        if (_lookText.asNames[_TextMap()].empty() && !_lookText.material.textures[_TextMap()])
            _lookText.material.textures[_TextMap()] = piText;
        OZMaterial::Load(_lookBack, _piRenderer.PObject());
        OZMaterial::Load(_lookStripe, _piRenderer.PObject());
    }
    _nDirty = 0;
    // Changed pictures alone do not redraw the caption; that takes a new size, a new text or a
    // full refresh.
    if (!(nDirty & (kDirtyAll | kDirtySize | kDirtyText)))
        return;
    WINGL::MATERIAL& rMaterial = _lookText.material;
    // Only when the skin gives neither map is a surface made, in the size of the bar.
    if (!rMaterial.textures[OZAnimStyle::kAmbient] && !rMaterial.textures[OZAnimStyle::kDiffuse])
    {
        if (!_piRenderer)
            return;
        OZAutoInterface<WINGL::ISurface> piSurface;
        _piRenderer->CreateSurface(piSurface, static_cast<uint32_t>(_rcBounds.width),
                                   static_cast<uint32_t>(_rcBounds.height));
        if (!piSurface)
            return;
        rMaterial.textures[_TextMap()] = piSurface;
    }
    WINGL::ISurface* piTarget = rMaterial.textures[_TextMap()].PObject();
    // Still null when the skin filled the other of the two maps: the caption is then not rendered.
    if (!piTarget)
        return;
    piTarget->Resize(_rcBounds.width, _rcBounds.height, 1);
    OZStripe::Picture(_lookText)->Clear();
    // The text is laid out in the texture's own coordinates, hence from 0, 0 and not from the
    // bar's place in the window.
    _caption._rcText = OZRect(0, 0, _rcBounds.width, _rcBounds.height);
    piTarget->DrawText(_caption);
}

void OZProgressBar::Paint(uint32_t)
{
    // SetText on another thread only asks for a redraw, so the caption is rendered here just
    // before it is needed. The relaxed load is a mere hint; _TakeText does the ordered access.
    if (_bTextPending.load(std::memory_order_relaxed))
        Validate();
    const OZRect rc = GetAbsoluteRect();
    const OZQuad quad(OZStripe::Quad(rc.left, rc.top, rc.width, rc.height, _bReflect, rc.left, rc.width));
    const float fOpacity = GetTotalAlpha();
    int32_t nMarginX = 0, nMarginY = 0;
    if (WINGL::ISurface* piBack = OZStripe::Picture(_lookBack))
    {
        _lookBack.Draw(quad, fOpacity);
        nMarginX = piBack->GetMarginX();
        nMarginY = piBack->GetMarginY();
    }
    const float fValue = GetValue();
    WINGL::ISurface* piStripe = OZStripe::Picture(_lookStripe);
    if (piStripe && fValue != 0.0f)
    {
        const int32_t nInnerW = rc.width - 2 * nMarginX;
        const int32_t nInnerH = rc.height - 2 * nMarginY;
        const int32_t nTexW = static_cast<int32_t>(piStripe->GetWidth());
        const int32_t nTexH = static_cast<int32_t>(piStripe->GetHeight());
        if (_bHorizontal)
        {
            // Target and picture are cut by the same fraction: at 0.25 an inner width of 200 shows
            // 50 pixels, filled from the first 16 of a 64 pixel wide picture.
            const int32_t nWidth = static_cast<int32_t>(static_cast<float>(nInnerW) * fValue);
            OZStripe::Draw(
                _lookStripe,
                OZStripe::Quad(rc.left + nMarginX, rc.top + nMarginY, nWidth, nInnerH, _bReflect, rc.left, rc.width),
                WINGL::QUAD::FromRect(0, 0, static_cast<int32_t>(static_cast<float>(nTexW) * fValue), nTexH), fOpacity);
        }
        else
        {
            // Fills upwards: the top edge moves up as the height grows, and the source is taken
            // from the picture's lower end to match.
            const int32_t nHeight = static_cast<int32_t>(static_cast<float>(nInnerH) * fValue);
            const int32_t nSrcH = static_cast<int32_t>(static_cast<float>(nTexH) * fValue);
            OZStripe::Draw(_lookStripe,
                           OZStripe::Quad(rc.left + nMarginX, rc.top + rc.height - nMarginY - nHeight, nInnerW, nHeight,
                                          _bReflect, rc.left, rc.width),
                           WINGL::QUAD::FromRect(0, nTexH - nSrcH, nTexW, nSrcH), fOpacity);
        }
    }
    // Drawn last, so the caption lies over both background and stripe.
    if (OZStripe::Picture(_lookText))
        _lookText.Draw(quad, fOpacity);
}

void OZProgressBar::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "progressBar", arg_rElement.GetAttrStr("style"), arg_rElement);
    ReadAttributes(style, arg_rElement, arg_pContext);
    bool bChanged = _lookBack.ReadMaps(arg_rElement, "bkgnd", &style);
    bChanged = _lookStripe.ReadMaps(arg_rElement, "stripe", &style) || bChanged;
    bChanged = _lookText.ReadMaps(arg_rElement, "textMaps", &style) || bChanged;
    if (bChanged)
    {
        _nDirty |= kDirtyImage;
        Invalidate();
    }
    OZParaStyle para;
    OZSkin::ReadPara(para, arg_rElement, &style);
    // The style goes in before the text, because SetText applies the case flags that the style
    // brings.
    SetPara(para);
    const OZStrW sKey = arg_rElement.GetAttrStrW("text");
    // An element without a text key clears the caption, including one that came with the style.
    SetText(sKey.empty() ? OZStrW() : OZLoc::Text(sKey, OZStrW(), OZStrW()));
    _bReflect = arg_rElement.GetAttrBool("reflect", &style, _bReflect != 0) ? 1 : 0;
    // Goes through Fire, so a skin value outside 0 to 1 is clamped like one set at run time.
    Fire(arg_rElement.GetAttrFloat("value", &style, 0.0f), 0);
    _bAmbientText = arg_rElement.GetAttrBool("ambientText", &style, _bAmbientText != 0) ? 1 : 0;
    _bHorizontal = arg_rElement.GetAttrBool("horz", &style, _bHorizontal != 0) ? 1 : 0;
}
