#pragma once
// The tape deck's position bar: a horizontal track bar whose value is the play position (0..1 of the
// length) and whose minimum and maximum are the two loop limits, each shown as a shutter handle that
// covers the track outside the loop (the first from the left edge to limit 1, the second from limit
// 2 to the right edge). Dragging a shutter's inner edge (at half the mouse's speed) moves its limit;
// the value always stays between the limits, and "onLimit1"/"onLimit2" fire when a limit changes.
//
// Skin keys besides the track bar's (on the element, else on its "track" style): limitsbkgnddef1,
// limitsbkgndovr1, limitsbkgndpre1, limitsbkgndfoc1 and the same with 2 (material and colours of
// each shutter's four states), limitssize "lw lh" (lw is also a shutter's smallest width), and
// onLimit1/onLimit2 (names of registered handlers).
//
// UI thread.
#include "devices/tapedeck/OZTapeDeck.h"
#include "gui/controls/OZTrackBar.h"

#include <cstdint>

class OZTapeDeck::OZTrackBarEx : public OZTrackBar
{
public:
    explicit OZTrackBarEx(OZControl* arg_pParent);
    ~OZTrackBarEx() override;

    /** Limit 1 within [0, limit 2]; when it changed: shutters placed, the value kept within the
        limits (its listeners hear a move unless arg_bSilent), then "onLimit1" fires. */
    void SetLimit1(float arg_fValue, uint32_t arg_bSilent = 0);
    /** Limit 2 within [limit 1, 1]; as SetLimit1, with "onLimit2". */
    void SetLimit2(float arg_fValue, uint32_t arg_bSilent = 0);
    /** Limit 2 within [limit 1, 1] as a recording moves it: shutters placed, the value kept within
        the limits silently, no event (the play range has moved already). */
    void ShowLimit2(float arg_fValue);
    void AddLimit1Listener(const OZAutoInterface<IEvent>& arg_piListener) { _evLimit1.Add(arg_piListener, 0); }
    void AddLimit2Listener(const OZAutoInterface<IEvent>& arg_piListener) { _evLimit2.Add(arg_piListener, 0); }
    /** Shutter 1 from the left edge to lw + (W - 2 lw) x limit 1, shutter 2 from lw + (W - 2 lw) x
        limit 2 to the right edge; both lh high, centred. */
    void PlaceLimitHandles();

    // ---- the track bar ----
    void OnSize(int32_t arg_nWidth, int32_t arg_nHeight) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;
    void SetHandleShadow(const OZStrW& arg_sPicture, int32_t arg_nAltitude, OZLamp* arg_pLamp) override;

    /** 1 while a limit move keeps the value within the limits: what the listeners hear then is no
        seek. */
    uint32_t IsKeepingValue() const { return _bKeepingValue; }
    float GetLimit1() const { return _fMinimum; }
    float GetLimit2() const { return _fMaximum; }
    OZHandle* GetLimitHandle1() const { return _pLimit1; }
    OZHandle* GetLimitHandle2() const { return _pLimit2; }
    const OZSize& GetLimitsSize() const { return _szLimits; }

    OZEventList _evLimit1;
    OZEventList _evLimit2;

    // The shutters' drags (offset since the press; arg_bStart on the drag's first move).
    void _OnLimit1Drag(const OZSize& arg_rOffset, uint32_t arg_bStart);
    void _OnLimit2Drag(const OZSize& arg_rOffset, uint32_t arg_bStart);

private:
    /** The value kept within the limits after one moved. */
    void _KeepValue(uint32_t arg_bSilent);

    OZSize _szLimits;
    uint32_t _bKeepingValue = 0;
    OZHandle* _pLimit1;   // children: the child list holds them
    OZHandle* _pLimit2;
    float _fDragFactor = 0.5f;
    int32_t _nDragStart1 = 0;   // the shutter's width when its drag started
    int32_t _nDragStart2 = 0;
};
