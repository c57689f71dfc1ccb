#pragma once
// A named light source. Shadow-casting controls find their lamp by name and cast their shadow away
// from it; the lamp also gives a control's perspective shadow quad. Owners place it by writing x, y
// (in the coordinates the shadows are drawn in) and its height above the panel.
#include "core/objects/OZGeometry.h"
#include "core/objects/OZInterface.h"
#include "gui/OZQuad.h"

#include <cstdint>
#include <string>

class OZLamp : public OZInterface
{
public:
    // A named lamp enters the registry, replacing an earlier lamp of the same name there.
    explicit OZLamp(const std::string& arg_sName);
    // The registry forgets the name, whichever lamp it names.
    ~OZLamp() override;
    OZLamp(const OZLamp&) = delete;
    OZLamp& operator=(const OZLamp&) = delete;

    // The lamp registered under the name (no reference added), or null. UI thread only.
    static OZLamp* _Find(const std::string& arg_sName);

    // The shadow of a rectangle raised by the altitude: its near edge is a segment through the
    // rectangle's centre across the direction to the lamp, its far edge that segment pushed away from
    // the lamp by altitude / (height - altitude). A lamp at the centre counts as straight above it; at
    // an altitude of the lamp's height or more the far edge stays on the near edge.
    OZQuad ShadowQuad(const OZRect& arg_rRect, int32_t arg_nAltitude) const;
    // Whether an object at that altitude casts a shadow from this lamp at all.
    bool IsBelow(int32_t arg_nAltitude) const { return arg_nAltitude < _nHeight; }

    const std::string& GetName() const { return _sName; }

    int32_t _nX = 0;
    int32_t _nY = 0;
    int32_t _nHeight = 100;

private:
    std::string _sName;
};
