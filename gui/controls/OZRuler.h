#pragma once
// A scale of evenly spaced ticks with a label at each tick, horizontal or vertical, rendered into a
// texture of its own. Labels come from a law that the owning device supplies, else they are evenly
// spaced integers from the minimum to the maximum. UI thread only.
#include "gui/OZAnimStyle.h"
#include "gui/OZControl.h"
#include "gui/OZParaStyle.h"

#include <cstdint>

class OZRuler : public OZControl
{
public:
    // Label texts for positions from 0 (first tick) to 1 (last tick).
    class ILaw
    {
    public:
        virtual OZStrW ToText(float arg_fPosition) = 0;

    protected:
        ~ILaw() = default;
    };

    // Sides that get ticks.
    enum : uint32_t
    {
        kLeading = 1,    // left of a vertical ruler, top of a horizontal one
        kTrailing = 2,   // right, bottom
    };

    // Made disabled: it takes no input.
    explicit OZRuler(OZControl* arg_pParent = nullptr);

    // Not owned: the owner outlives the ruler with it, or sets null first. The next render uses it.
    void SetLaw(ILaw* arg_piLaw);

    void Validate() override;
    void Paint(uint32_t arg_nTime) override;
    void ReadSkin(const OZXmlElement& arg_rElement, OZWinUIContext* arg_pContext) override;

    uint32_t IsHorizontal() const { return _bHorizontal; }
    uint32_t GetSides() const { return _nSides; }
    uint32_t GetInterval() const { return _nInterval; }
    float GetTickLength() const { return _fTickLength; }
    OZAnimStyle& GetLook() { return _look; }

private:
    // Ticks and labels into the target surface.
    void _RenderTicks(WINGL::ISurface* arg_piTarget);

    uint32_t _bHorizontal = 0;
    OZAnimStyle _look{1.0f};
    OZParaStyle _label;
    float _fTickLength = 1.0f;
    uint32_t _nInterval = 15;
    int32_t _nMin = 0;
    int32_t _nMax = 1;
    int32_t _nBegin = 0;
    int32_t _nEnd = 0;
    ILaw* _piLaw = nullptr;
    uint32_t _nSides = kLeading | kTrailing;
};
