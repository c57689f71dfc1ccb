#pragma once
// What the rack's input and output modules share: balance, the frame count a buffer may touch, and
// the driver channel choice of their combo boxes.
#include "audio/OZAudioBlock.h"
#include "core/text/OZStrW.h"

#include <cstdint>

class OZComboBox;

namespace OZModules {

/** [audio thread] The frames of a buffer that every block given holds (null blocks are skipped). */
uint32_t Frames(uint32_t arg_nFrames, const WINAL::OZAudioBlock* arg_pA, const WINAL::OZAudioBlock* arg_pB = nullptr);

/** [audio thread] Balance at p (0 left, 0.5 centre, 1 right): below 0.5 the right side moves into
    the left by g = (0.5 - p) x 2 and keeps 1 - g; above, the mirror image; nothing at exactly 0.5. */
void Balance(WINAL::OZAudioBlock& arg_rLeft, WINAL::OZAudioBlock& arg_rRight, float arg_fPan, uint32_t arg_nFrames);

/** The choice of a driver channel pair: one entry per channel name (its index as id), a separator
    (id -2) when there was any, and the entry of the text key arg_pszNone (id -1). The entry of
    arg_nCurrent is chosen when the driver has that channel, else the none entry; choosing tells the
    combo box's listeners. */
void FillChoices(OZComboBox& arg_rCombo, const OZVector<OZStrW>& arg_rvsNames, const wchar_t* arg_pszNone,
                 uint32_t arg_nCurrent);

}   // namespace OZModules
