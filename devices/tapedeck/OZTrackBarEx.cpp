/*
 * Turns the two loop limits, held as fractions in the base bar's minimum and maximum, into shutter
 * widths in pixels, and turns drags of the shutters back into fractions. A drag goes through a
 * limit setter, which clamps the limit, places both shutters, pulls the value in and then fires
 * the event. ShowLimit2 is the quiet way in, with no event. The smallest shutter width comes from
 * the skin, and both directions of the conversion must use the same one.
 */
#include "devices/tapedeck/OZTrackBarEx.h"

#include "core/objects/OZMethod.h"
#include "core/objects/OZWinUIContext.h"
#include "core/undo/OZActions.h"
#include "core/xml/OZXmlElement.h"
#include "gui/OZSkin.h"
#include "gui/controls/OZLamp.h"

#include <cmath>

namespace {

using DRAG = OZMethodValue2<OZTapeDeck::OZTrackBarEx, const OZSize&, uint32_t>;

// Within [low, high]; NaN gives low.
float Within(float arg_fValue, float arg_fLow, float arg_fHigh)
{
    // NaN needs its own test: it fails both comparisons and would otherwise come out unchanged as
    // a limit.
    return std::isnan(arg_fValue) || arg_fValue < arg_fLow ? arg_fLow
                                                           : (arg_fValue > arg_fHigh ? arg_fHigh : arg_fValue);
}

}   // namespace

OZTapeDeck::OZTrackBarEx::OZTrackBarEx(OZControl* arg_pParent) : OZTrackBar(1, arg_pParent)
{
    _pLimit1 = new OZHandle(this);
    // Gives up the creating reference; the plain pointer stays good for as long as the child list
    // holds the handle.
    _pLimit1->Release();
    _pLimit2 = new OZHandle(this);
    _pLimit2->Release();
    DRAG::Connect(_pLimit1->_evDragMove, this, &OZTrackBarEx::_OnLimit1Drag);
    DRAG::Connect(_pLimit2->_evDragMove, this, &OZTrackBarEx::_OnLimit2Drag);
}

OZTapeDeck::OZTrackBarEx::~OZTrackBarEx()
{
    // Must mirror the constructor's connections, and runs while the base part, and so the
    // children, still exist.
    DRAG::Disconnect(_pLimit1->_evDragMove, this, &OZTrackBarEx::_OnLimit1Drag);
    DRAG::Disconnect(_pLimit2->_evDragMove, this, &OZTrackBarEx::_OnLimit2Drag);
}

void OZTapeDeck::OZTrackBarEx::SetLimit1(float arg_fValue, uint32_t arg_bSilent)
{
    // The other limit is the upper bound, so the two can meet but never cross: with limit 2 at
    // 0.75, a request for 0.9 gives 0.75.
    const float fLimit = Within(arg_fValue, 0.0f, _fMaximum);
    if (fLimit == _fMinimum)
        return;
    _fMinimum = fLimit;
    PlaceLimitHandles();
    // Comes before the event, so that listeners of the limit find the value already inside the new
    // range.
    _KeepValue(arg_bSilent);
    _evLimit1.Fire<float>(_fMinimum);
}

void OZTapeDeck::OZTrackBarEx::SetLimit2(float arg_fValue, uint32_t arg_bSilent)
{
    const float fLimit = Within(arg_fValue, _fMinimum, 1.0f);
    if (fLimit == _fMaximum)
        return;
    _fMaximum = fLimit;
    PlaceLimitHandles();
    _KeepValue(arg_bSilent);
    _evLimit2.Fire<float>(_fMaximum);
}

void OZTapeDeck::OZTrackBarEx::_KeepValue(uint32_t arg_bSilent)
{
    _bKeepingValue = 1;
    // Setting the value to itself makes the base bar clamp it again: a value of 0.2 becomes 0.35
    // when limit 1 moves there.
    SetValue(GetValue(), arg_bSilent);
    _bKeepingValue = 0;
}

void OZTapeDeck::OZTrackBarEx::ShowLimit2(float arg_fValue)
{
    const float fLimit = Within(arg_fValue, _fMinimum, 1.0f);
    if (fLimit == _fMaximum)
        return;
    _fMaximum = fLimit;
    PlaceLimitHandles();
    SetValue(GetValue(), 1);
}

void OZTapeDeck::OZTrackBarEx::PlaceLimitHandles()
{
    const int32_t nW = _rcBounds.width, nH = _rcBounds.height;
    const int32_t nLw = _szLimits.width, nLh = _szLimits.height;
    // The travel leaves out one smallest shutter width at either end. With a width of 220,
    // shutters of 10 and limits 0.25 and 0.75, the travel is 200, both shutters are 60 wide and
    // the second starts at 160.
    const float fTravel = static_cast<float>(nW - 2 * nLw);
    const int32_t nTop = static_cast<int32_t>(static_cast<float>(nH - nLh) * 0.5f + 0.5f);
    const int32_t nW1 = static_cast<int32_t>(fTravel * _fMinimum + static_cast<float>(nLw));
    const int32_t nW2 = static_cast<int32_t>(static_cast<float>(nW - nLw) - fTravel * _fMaximum);
    _pLimit1->Place(0, nTop, nW1, nLh);
    _pLimit2->Place(nW - nW2, nTop, nW2, nLh);
}

void OZTapeDeck::OZTrackBarEx::OnSize(int32_t, int32_t)
{
    PlaceHandle();
    // The limits are fractions, so a new width changes the shutters' pixels but not the loop.
    PlaceLimitHandles();
}

void OZTapeDeck::OZTrackBarEx::_OnLimit1Drag(const OZSize& arg_rOffset, uint32_t arg_bStart)
{
    if (arg_bStart)
        _nDragStart1 = _pLimit1->GetBounds()->width;
    const int32_t nW = _rcBounds.width, nLw = _szLimits.width;
    // A bar no wider than its two shutters has no travel to turn into a limit.
    if (nW - 2 * nLw <= 0)
        return;
    // Counted from the width at the drag's start, since the offset is the whole way since the
    // press. With 220 and 10 as above, a start of 60 and an offset of 40 give 80, so limit 1
    // becomes 70 / 200 = 0.35.
    int32_t nWidth =
        static_cast<int32_t>(static_cast<float>(arg_rOffset.width) * _fDragFactor + static_cast<float>(_nDragStart1));
    nWidth = nWidth < nLw ? nLw : (nWidth > nW - nLw ? nW - nLw : nWidth);
    const float fWas = _fMinimum;
    SetLimit1(static_cast<float>(nWidth - nLw) / static_cast<float>(nW - 2 * nLw));
    // The deck saves its limits: a hand that moved one changed the project.
    if (_fMinimum != fWas)
        Actions::Touch();
}

void OZTapeDeck::OZTrackBarEx::_OnLimit2Drag(const OZSize& arg_rOffset, uint32_t arg_bStart)
{
    if (arg_bStart)
        _nDragStart2 = _pLimit2->GetBounds()->width;
    const int32_t nW = _rcBounds.width, nLw = _szLimits.width;
    if (nW - 2 * nLw <= 0)
        return;
    // The second shutter grows to the left, so the offset is subtracted: a start of 60 and an
    // offset of 40 give 40, and limit 2 becomes (210 - 40) / 200 = 0.85.
    int32_t nWidth =
        static_cast<int32_t>(static_cast<float>(_nDragStart2) - static_cast<float>(arg_rOffset.width) * _fDragFactor);
    nWidth = nWidth < nLw ? nLw : (nWidth > nW - nLw ? nW - nLw : nWidth);
    const float fWas = _fMaximum;
    SetLimit2(static_cast<float>((nW - nLw) - nWidth) / static_cast<float>(nW - 2 * nLw));
    if (_fMaximum != fWas)
        Actions::Touch();
}

void OZTapeDeck::OZTrackBarEx::ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext)
{
    OZTrackBar::ReadSkin(arg_rElement, arg_pContext);
    if (!arg_rElement.IsValid())
        return;
    OZXmlElement style;
    OZSkin::FindStyle(style, "track", arg_rElement.GetAttrStr("style"), arg_rElement);
    const char* const apszLooks[2][4] = {
        {"limitsbkgnddef1", "limitsbkgndovr1", "limitsbkgndpre1", "limitsbkgndfoc1"},
        {"limitsbkgnddef2", "limitsbkgndovr2", "limitsbkgndpre2", "limitsbkgndfoc2"},
    };
    OZHandle* const apHandles[2] = {_pLimit1, _pLimit2};
    for (uint32_t h = 0; h < 2; ++h)
    {
        // The column in the table is also the state number given to the handle, so the order of
        // the names matters.
        for (uint32_t s = 0; s < 4; ++s)
        {
            OZStrW asNames[6];
            OZSkin::ReadMaterial(arg_rElement, asNames, apszLooks[h][s], &style);
            for (uint32_t i = 0; i < 6; ++i)
                apHandles[h]->SetBackground(asNames[i], s, i);
            OZSkinColors colors;
            OZSkin::ReadColors(arg_rElement, colors, apszLooks[h][s], &style);
            apHandles[h]->SetColors(colors, s);
        }
    }
    _szLimits = arg_rElement.GetAttrSize("limitssize", &style, OZSize(0, 0));
    // Needs the size read just above; the shutters' widths and height depend on it.
    PlaceLimitHandles();
    const char* const apszEvents[2] = {"onLimit1", "onLimit2"};
    OZEventList* const apLists[2] = {&_evLimit1, &_evLimit2};
    for (uint32_t h = 0; h < 2; ++h)
    {
        const std::string sName = arg_rElement.GetAttrStr(apszEvents[h], &style);
        if (sName.empty())
            continue;
        // A name that finds no handler is passed over, and the bar works without it.
        if (OZAutoInterface<IEvent> piHandler = OZWinUIContext::LookupIn(sName, arg_pContext))
            apLists[h]->Add(piHandler, 0);
    }
}

void OZTapeDeck::OZTrackBarEx::SetHandleShadow(const OZStrW& arg_sPicture, int32_t arg_nAltitude, OZLamp* arg_pLamp)
{
    OZTrackBar::SetHandleShadow(arg_sPicture, arg_nAltitude, arg_pLamp);
    _pLimit1->SetShadow(arg_sPicture, arg_nAltitude, arg_pLamp);
    _pLimit2->SetShadow(arg_sPicture, arg_nAltitude, arg_pLamp);
}
