/*
 * Helpers for rack modules: a frame count that fits the blocks at hand, a stereo balance built on
 * it, and the filling of a channel list.
 */
#include "rack/modules/OZModuleSupport.h"

#include "core/localisation/OZLoc.h"
#include "gui/controls/OZComboBox.h"

#include <algorithm>

uint32_t OZModules::Frames(uint32_t arg_nFrames, const WINAL::OZAudioBlock* arg_pA, const WINAL::OZAudioBlock* arg_pB)
{
    uint32_t nFrames = arg_nFrames;
    for (const WINAL::OZAudioBlock* pBlock : {arg_pA, arg_pB})
    {
        // A null block sets no limit; one without samples brings the count to 0.
        if (pBlock)
            nFrames = std::min(nFrames, pBlock->Samples() ? pBlock->Frames() : 0u);
    }
    return nFrames;
}

void OZModules::Balance(WINAL::OZAudioBlock& arg_rLeft, WINAL::OZAudioBlock& arg_rRight, float arg_fPan,
                        uint32_t arg_nFrames)
{
    if (arg_fPan == 0.5f)
        return;
    const uint32_t nFrames = Frames(arg_nFrames, &arg_rLeft, &arg_rRight);
    if (arg_fPan < 0.5f)
    {
        // The right side must be added before it is scaled down. At pan 0.25 the gain is 0.5: left
        // becomes L + 0.5 R and right 0.5 R; at 0 the right falls silent.
        const float fGain = (0.5f - arg_fPan) * 2.0f;
        arg_rLeft.MixAdd(arg_rRight, nFrames, fGain);
        arg_rRight.Scale(1.0f - fGain, nFrames);
    }
    else
    {
        const float fGain = (arg_fPan - 0.5f) * 2.0f;
        arg_rRight.MixAdd(arg_rLeft, nFrames, fGain);
        arg_rLeft.Scale(1.0f - fGain, nFrames);
    }
}

void OZModules::FillChoices(OZComboBox& arg_rCombo, const OZVector<OZStrW>& arg_rvsNames, const wchar_t* arg_pszNone,
                            uint32_t arg_nCurrent)
{
    arg_rCombo.Clear();
    OZVector<OZComboBox::OZComboMenu::ITEM> vItems;
    for (size_t i = 0; i < arg_rvsNames.size(); ++i)
        vItems.push_back({arg_rvsNames[i], static_cast<uint64_t>(i)});
    if (!vItems.empty())
        vItems.push_back({L"-", static_cast<uint64_t>(-2)});
    vItems.push_back({OZLoc::Text(arg_pszNone), static_cast<uint64_t>(-1)});
    arg_rCombo.GetMenu().AddItems(vItems);
    // An entry's id is its index, so a channel the driver lacks, or 0xFFFFFFFF for none, falls to
    // the last entry.
    if (arg_nCurrent < arg_rvsNames.size())
        arg_rCombo.SelectById(arg_nCurrent);
    else
        arg_rCombo.SelectById(static_cast<uint64_t>(-1));
}
