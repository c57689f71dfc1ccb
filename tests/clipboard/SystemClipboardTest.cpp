// Values crossing the system clipboard between this process and a child process (under the display
// the test runner provides).
#include "support/OZTestChild.h"

#include "core/system/OZSystemClipboard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t RunChild(const std::wstring& arg_sArguments)
{
    return OZTestChild::Run(L"clipboard-child\\clipboard_child.exe", arg_sArguments);
}

uint32_t Bits(float arg_f)
{
    uint32_t n = 0;
    std::memcpy(&n, &arg_f, sizeof(n));
    return n;
}

// The child reads before it has set anything: the formats it registers are those of this process.
TEST(SystemClipboard, ValuesCrossProcesses)
{
    OZSystemClipboard clipboard;   // registers the formats

    OZSystemClipboard::SetLong(-123456);
    EXPECT_EQ(RunChild(L"get-long"), static_cast<uint32_t>(-123456));
    EXPECT_EQ(RunChild(L"get-float"), 0u);   // no float on the clipboard

    OZSystemClipboard::SetText(L"replaced by the float");
    ASSERT_EQ(RunChild(L"set-float 40490fdb"), 0u);
    EXPECT_EQ(Bits(OZSystemClipboard::GetFloat()), 0x40490FDBu);   // the same bits
    EXPECT_EQ(OZSystemClipboard::GetLong(), 0);                    // the integer format is absent
    EXPECT_EQ(OZSystemClipboard::GetText(), L"");                  // the float replaced the text

    OZSystemClipboard::SetBool(1);
    EXPECT_EQ(RunChild(L"get-bool"), 1u);

    OZSystemClipboard::SetText(L"Norvane \x00FC\x00E9\x20AC");
    EXPECT_EQ(RunChild(L"has-text Norvane\x00A0\x00FC\x00E9\x20AC"), 1u);
    EXPECT_EQ(RunChild(L"has-text \"Norvane \x00FC\x00E9\x20AC\""), 0u);
    ASSERT_EQ(RunChild(L"set-text child-text"), 0u);
    EXPECT_EQ(OZSystemClipboard::GetText(), L"child-text");
    EXPECT_EQ(OZSystemClipboard::GetBool(), 0u);
    EXPECT_EQ(OZSystemClipboard::GetTextA(), "");
}

}   // namespace
