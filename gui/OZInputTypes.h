#pragma once
// The records that keyboard and mouse input carries through the control tree: a key, the state of
// the buttons and modifier keys, and a key shortcut.
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"

#include <cstdint>

class OZKey
{
public:
    OZKey() = default;
    OZKey(uint32_t arg_nCode, wchar_t arg_cChar) : nCode(arg_nCode), cChar(arg_cChar) {}
    bool operator==(const OZKey& arg_r) const { return nCode == arg_r.nCode && cChar == arg_r.cChar; }

    uint32_t nCode = 0;   // virtual-key code
    wchar_t cChar = 0;    // the character it types, 0 for none
};

class OZModifiers
{
public:
    OZModifiers() = default;
    OZModifiers(uint32_t arg_nButtons, uint32_t arg_bCtrl, uint32_t arg_bShift, uint32_t arg_bAlt)
        : nButtons(arg_nButtons), bCtrl(arg_bCtrl), bShift(arg_bShift), bAlt(arg_bAlt)
    {
    }
    bool operator==(const OZModifiers& arg_r) const
    {
        return nButtons == arg_r.nButtons && bCtrl == arg_r.bCtrl && bShift == arg_r.bShift && bAlt == arg_r.bAlt;
    }

    uint32_t nButtons = 0;   // pressed buttons: 1 the left one, 4 the right one
    uint32_t bCtrl = 0;
    uint32_t bShift = 0;
    uint32_t bAlt = 0;
};

// A key with its modifiers and the handler it fires.
class OZShortcut
{
public:
    OZKey oKey;
    OZModifiers oModifiers;
    OZAutoInterface<IEvent> piHandler;
};
