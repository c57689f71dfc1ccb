#pragma once
// The undoable selection of a mixer channel: undo makes the previous channel active again, redo the
// new one (a null channel changes nothing). The channels live as long as their mixer.
#include "core/text/OZStrW.h"
#include "core/undo/OZActions.h"

#include <cstdint>

class OZChannel;
class OZMixer;

class OZActSelectChannel : public Actions::IAction
{
public:
    /** Records the action and performs it. */
    OZActSelectChannel(OZMixer* arg_pMixer, OZChannel* arg_pPrevious, OZChannel* arg_pChannel, uint32_t arg_bAnimate);

    void Undo() override;
    void Redo() override;
    const OZStrW& GetName() override { return _sName; }

    OZChannel* GetPrevious() const { return _pPrevious; }
    OZChannel* GetChannel() const { return _pChannel; }

private:
    OZMixer* _pMixer;
    OZChannel* _pPrevious;
    OZChannel* _pChannel;
    uint32_t _bAnimate;
    OZStrW _sName;
};
