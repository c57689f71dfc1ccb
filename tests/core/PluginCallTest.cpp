// The call marker's record of a call into a plug-in, as the crash path reads it back.
#include "core/log/OZPluginCall.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// The plug-in's name as the crash line gives it: its file's name, wherever the file lies (before the
// plug-in has told its own name, hosts name it by its path), never the head of a deep folder.
TEST(PluginCall, ThePluginIsNamedByItsFileAtAnyDepthAndByItsOwnNameWhole)
{
    const std::wstring sDeep =
        L"C:\\Program Files\\Common Files\\VST3\\Some Maker Of Plug-ins\\" + std::wstring(120, L'f') + L"\\";
    const struct
    {
        std::wstring sGiven;
        std::wstring sNoted;
    } asCases[] = {
        {L"Z:\\tmp\\short\\Echo.dll", L"Echo.dll"},
        {sDeep + L"Faulty Reverb.dll", L"Faulty Reverb.dll"},
        {sDeep + L"Wide.vst3\\Contents\\x86_64-win\\Wide.vst3", L"Wide.vst3"},
        {L"\\\\server\\share\\plug-ins\\" + std::wstring(80, L'd') + L"\\Net.dll", L"Net.dll"},
        {L"C:relative.dll", L"relative.dll"},
        {L"plug-ins/mixed\\Slash.dll", L"Slash.dll"},
        {L"Faulty Test Plug", L"Faulty Test Plug"},
        {L"Amp/Cab", L"Amp/Cab"},
        // A file name longer than the record keeps its end, marked as cut.
        {sDeep + std::wstring(70, L'n') + L"End.dll", L"..." + std::wstring(53, L'n') + L"End.dll"},
    };
    for (const auto& rsCase : asCases)
    {
        SCOPED_TRACE(testing::PrintToString(rsCase.sGiven));
        const OZPluginCall call(rsCase.sGiven, L"effOpen");
        OZPluginCall::CALL asCalls[OZPluginCall::kCalls];
        const uint32_t nCalls = OZPluginCall::Snapshot(asCalls, OZPluginCall::kCalls);
        ASSERT_EQ(nCalls, 1u);
        EXPECT_EQ(std::wstring(asCalls[0].szPlugin), rsCase.sNoted);
        EXPECT_EQ(asCalls[0].nThread, GetCurrentThreadId());
        EXPECT_TRUE(OZPluginCall::OnThisThread());
    }
    EXPECT_FALSE(OZPluginCall::OnThisThread());
}

}   // namespace
