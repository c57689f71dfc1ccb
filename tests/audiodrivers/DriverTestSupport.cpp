/*
 * Removes a test log's registry keys and implements the recording callback, which stores a block's
 * figures in atomics that the test's thread can read, then fills the outputs and counts the call.
 */
#include "DriverTestSupport.h"

#include "core/files/OZFile.h"
#include "core/files/OZFileSystem.h"
#include "core/log/OZLog.h"
#include "core/system/OZSettingsStore.h"

#include <windows.h>

#include <cmath>
#include <cstring>

TestLog::~TestLog()
{
    // The store's key; the maker's key goes too once nothing else of this program is left in it.
    RegDeleteTreeW(HKEY_CURRENT_USER,
                   (L"Software\\NorvaneTest-audiodrivers\\" + OZSettingsStore::GetProduct()).c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\NorvaneTest-audiodrivers");
}

void RecordingHook::OnProcess(const DATA& arg_rsData)
{
    nThreadId = GetCurrentThreadId();
    nFrames = arg_rsData.nFrames;
    fPosition = arg_rsData.fSamplePosition;
    fRate = arg_rsData.fSampleRate;
    nInputs = static_cast<uint32_t>(arg_rsData.pvInputs->size());
    nOutputs = static_cast<uint32_t>(arg_rsData.pvOutputs->size());
    for (size_t i = 0; i < arg_rsData.pvInputs->size() && i < 8; ++i)
    {
        const float* pfSamples = (*arg_rsData.pvInputs)[i].Samples();
        // -99 marks an input block without samples, so a test can tell it from silence.
        afFirstInput[i] = pfSamples ? pfSamples[0] : -99.0f;
    }
    const float fValue = fOutput.load();
    for (size_t i = 0; i < arg_rsData.pvOutputs->size(); ++i)
    {
        float* pfOut = (*arg_rsData.pvOutputs)[i].Samples();
        if (!pfOut)
            continue;
        // In copy mode an output past the last input has no source and gets silence: with 2
        // inputs, output 2 is zeroed.
        const float* pfIn = i < arg_rsData.pvInputs->size() ? (*arg_rsData.pvInputs)[i].Samples() : nullptr;
        for (uint32_t n = 0; n < arg_rsData.nFrames; ++n)
            pfOut[n] = std::isnan(fValue) ? (pfIn ? pfIn[n] : 0.0f) : fValue;
    }
    // Counted last, so a test that sees the new count also sees this block's figures.
    ++nCalls;
}
