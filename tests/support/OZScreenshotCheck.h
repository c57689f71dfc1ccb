#pragma once
// Checks that let a picture test fail: the picture is not blank, the window it names is in it (its
// title bar or a known control's pixels at their place), and a few pixels of the thing under test have
// the colour expected. Pixels are 0xAARRGGBB words, row after row from the top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <unordered_map>
#include <vector>

struct OZScreenshot
{
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    std::vector<uint32_t> vPixels;

    bool Contains(int32_t arg_x, int32_t arg_y) const
    {
        return arg_x >= 0 && arg_y >= 0 && arg_x < nWidth && arg_y < nHeight &&
               vPixels.size() == static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight);
    }
    uint32_t At(int32_t arg_x, int32_t arg_y) const
    {
        return Contains(arg_x, arg_y) ? vPixels[static_cast<size_t>(arg_y) * static_cast<size_t>(nWidth) + arg_x] : 0;
    }
};

namespace ScreenshotCheck {

// The lowest channels of the two (blue, green, red, then alpha) each within the tolerance.
inline bool NearChannels(uint32_t arg_nA, uint32_t arg_nB, int arg_nTolerance, int arg_nChannels)
{
    for (int nShift = 0; nShift < 8 * arg_nChannels; nShift += 8)
    {
        const int nDiff = static_cast<int>((arg_nA >> nShift) & 0xFF) - static_cast<int>((arg_nB >> nShift) & 0xFF);
        if (std::abs(nDiff) > arg_nTolerance)
            return false;
    }
    return true;
}

// Red, green and blue each within the tolerance; alpha counts only when one of the two is see-through.
inline bool Near(uint32_t arg_nA, uint32_t arg_nB, int arg_nTolerance = 3)
{
    return NearChannels(arg_nA, arg_nB, arg_nTolerance, ((arg_nA >> 24) != 0xFF || (arg_nB >> 24) != 0xFF) ? 4 : 3);
}

// Red, green and blue each within the tolerance, alpha not looked at: a copy of the screen.
inline bool NearRgb(uint32_t arg_nA, uint32_t arg_nB, int arg_nTolerance = 3)
{
    return NearChannels(arg_nA, arg_nB, arg_nTolerance, 3);
}

// All four channels within the tolerance: pixels a back end drew, where blending rounds by a step.
inline bool NearArgb(uint32_t arg_nA, uint32_t arg_nB, int arg_nTolerance = 1)
{
    return NearChannels(arg_nA, arg_nB, arg_nTolerance, 4);
}

inline std::string Hex(uint32_t arg_nColour)
{
    std::ostringstream os;
    os << "0x" << std::hex << std::uppercase << arg_nColour;
    return os.str();
}

// Something is drawn: the picture has pixels, not all of them see-through, of a few colours, and no
// single colour fills nearly all of it.
inline ::testing::AssertionResult NotBlank(const OZScreenshot& arg_rShot)
{
    if (arg_rShot.vPixels.empty() ||
        arg_rShot.vPixels.size() != static_cast<size_t>(arg_rShot.nWidth) * static_cast<size_t>(arg_rShot.nHeight))
        return ::testing::AssertionFailure() << "no picture";
    std::unordered_map<uint32_t, size_t> mCounts;
    size_t nOpaque = 0;
    for (uint32_t nPixel : arg_rShot.vPixels)
    {
        ++mCounts[nPixel];
        nOpaque += (nPixel >> 24) != 0;
    }
    if (nOpaque == 0)
        return ::testing::AssertionFailure() << "every pixel is see-through";
    size_t nMost = 0;
    uint32_t nMostColour = 0;
    for (const auto& rEntry : mCounts)
        if (rEntry.second > nMost)
        {
            nMost = rEntry.second;
            nMostColour = rEntry.first;
        }
    if (mCounts.size() < 4 || nMost * 100 > arg_rShot.vPixels.size() * 97)
        return ::testing::AssertionFailure() << mCounts.size() << " colours; " << Hex(nMostColour) << " covers "
                                             << nMost * 100 / arg_rShot.vPixels.size() << " %";
    return ::testing::AssertionSuccess();
}

// The pixel at (x, y) has the colour.
inline ::testing::AssertionResult ColourAt(const OZScreenshot& arg_rShot, int32_t arg_x, int32_t arg_y,
                                           uint32_t arg_nColour, int arg_nTolerance = 3)
{
    if (!arg_rShot.Contains(arg_x, arg_y))
        return ::testing::AssertionFailure() << "(" << arg_x << ", " << arg_y << ") is outside the " << arg_rShot.nWidth
                                             << " x " << arg_rShot.nHeight << " picture";
    const uint32_t nFound = arg_rShot.At(arg_x, arg_y);
    if (!Near(nFound, arg_nColour, arg_nTolerance))
        return ::testing::AssertionFailure()
               << "(" << arg_x << ", " << arg_y << ") is " << Hex(nFound) << ", not " << Hex(arg_nColour);
    return ::testing::AssertionSuccess();
}

// How many pixels of the rectangle (clipped to the picture) have the colour.
inline size_t CountIn(const OZScreenshot& arg_rShot, int32_t arg_nLeft, int32_t arg_nTop, int32_t arg_nWidth,
                      int32_t arg_nHeight, uint32_t arg_nColour, int arg_nTolerance = 3)
{
    size_t nCount = 0;
    for (int32_t y = std::max(arg_nTop, 0); y < std::min(arg_nTop + arg_nHeight, arg_rShot.nHeight); ++y)
        for (int32_t x = std::max(arg_nLeft, 0); x < std::min(arg_nLeft + arg_nWidth, arg_rShot.nWidth); ++x)
            nCount += Near(arg_rShot.At(x, y), arg_nColour, arg_nTolerance);
    return nCount;
}

// At least so many pixels of the rectangle have the colour.
inline ::testing::AssertionResult ColourIn(const OZScreenshot& arg_rShot, int32_t arg_nLeft, int32_t arg_nTop,
                                           int32_t arg_nWidth, int32_t arg_nHeight, uint32_t arg_nColour,
                                           size_t arg_nAtLeast = 1, int arg_nTolerance = 3)
{
    const size_t nCount = CountIn(arg_rShot, arg_nLeft, arg_nTop, arg_nWidth, arg_nHeight, arg_nColour, arg_nTolerance);
    if (nCount < arg_nAtLeast)
        return ::testing::AssertionFailure()
               << nCount << " pixels of " << Hex(arg_nColour) << " in (" << arg_nLeft << ", " << arg_nTop << ", "
               << arg_nWidth << " x " << arg_nHeight << "), fewer than " << arg_nAtLeast;
    return ::testing::AssertionSuccess();
}

// Colours of the default skin's pictures (skins/generate_default_skin.py).
const uint32_t kCaptionInactive = 0xFF323840u;
const uint32_t kCaptionActive = 0xFF2C4A6Eu;
const uint32_t kModulePanel = 0xFF30353Cu;
const uint32_t kRackSelected = 0xFF2A7FD4u;   // the selected rack's frame
const uint32_t kHintBackground = 0xFFF4EEC4u;
const uint32_t kRackPanel = 0xFF1C2025u;   // a rack's panel, round its devices

// The program's main window in the default skin is in the picture: its caption across the top (in
// either look) and the transport bar's panel below it, left of the tempo read-out.
inline ::testing::AssertionResult MainWindowShown(const OZScreenshot& arg_rShot)
{
    const size_t nCaption = CountIn(arg_rShot, 0, 0, arg_rShot.nWidth, 26, kCaptionInactive) +
                            CountIn(arg_rShot, 0, 0, arg_rShot.nWidth, 26, kCaptionActive);
    if (nCaption < static_cast<size_t>(arg_rShot.nWidth) * 10)
        return ::testing::AssertionFailure() << "no caption across the top: " << nCaption << " caption pixels";
    return ColourIn(arg_rShot, 0, 40, 220, 80, kModulePanel, 400);
}

}   // namespace ScreenshotCheck
