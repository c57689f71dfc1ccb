// The export dialog from the default skin in a real window, drawn by the CPU back end: its options
// view and its progress view are saved as export-options.png and export-progress.png beside the test
// program for people to look at; the checks ask that every text the form names exists and that the
// dialog stands centred over the window with its picture.
#include "ExportTestSupport.h"
#include "window/WindowTestSupport.h"

#include "WinGL/IWinGL.h"
#include "core/localisation/OZLoc.h"
#include "devices/tapedeck/OZAudioEncode.h"
#include "gui/OZFormGL.h"
#include "gui/OZFormOS.h"
#include "gui/controls/OZModalPhase.h"
#include "gui/controls/OZWheel.h"
#include "support/OZSkinWindow.h"
#include "support/OZTestLog.h"
#include "support/OZTestModal.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

using namespace TapeDeckTest;

namespace {

void CollectTexts(const TiXmlElement* arg_pElement, std::vector<std::string>& arg_rvsKeys)
{
    if (const char* pszValue = arg_pElement->Attribute("text"))
        arg_rvsKeys.push_back(pszValue);
    for (const TiXmlElement* pChild = arg_pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
        CollectTexts(pChild, arg_rvsKeys);
}

struct ExportWindow : public OZFixture
{
};

}   // namespace

TEST_F(ExportWindow, BothViewsFromTheDefaultSkin)
{
    OZTestLog log{L"NorvaneTest-tapedeck", L"export"};
    const OZStrW sForm = SkinPath(L"forms\\audioencode.xml");
    OZSettingsStore::SetFilePath(OZAudioEncode::kSkinId, sForm);
    OZXmlDocument skin = OZXmlDocument::New();
    ASSERT_TRUE(skin.Load(sForm));
    std::vector<std::string> vsKeys;
    CollectTexts(skin.GetRoot().PElement(), vsKeys);
    EXPECT_GE(vsKeys.size(), 6u);
    for (const std::string& rsKey : vsKeys)
        EXPECT_NE(OZLoc::Text(OZStrW(rsKey.begin(), rsKey.end())).rfind(L"NL->", 0), 0u) << rsKey;

    DeviceTest::OZSkinWindow window(harness, 30, 30, 400, 300);
    ASSERT_TRUE(window.IsReady());
    OZFormOS* const pWindow = window.Form();
    pWindow->OnActivate();
    ModalTest::OZTestPhase phase;
    phase.pWindow = pWindow;
    OZModalPhase::SetHost(&phase);

    auto* pFile = new OZScriptedFile();
    OZAutoInterface<WINAL::IAudioFile> piFile(pFile);
    pFile->Release();
    pFile->nRate = 44100;
    pFile->vReports = {{4200, 10000, 0}};
    pFile->bForever = true;

    int32_t nWidth = 0, nHeight = 0;
    std::vector<uint32_t> vOptions, vProgress;
    OZRect rcDialog;
    const auto Shot = [&](std::vector<uint32_t>& arg_rvPixels, const wchar_t* arg_pszName) {
        WindowTest::PumpFor(400, WindowTest::kRunLoop);   // the form's show style and the first frame
        arg_rvPixels = WindowTest::Capture(pWindow->GetHwnd(), nWidth, nHeight);
        WindowTest::SavePixels(arg_pszName, nWidth, nHeight, arg_rvPixels);
        return true;
    };
    {
        OZScript script({[&] {
                             OZAudioEncode& rDialog = *OZAudioEncode::Running();
                             rcDialog = *rDialog.Form()->GetBounds();
                             rDialog.GetControl<OZWheel>("wheel_quality")->SetValue(0.8f, 0);
                             return Shot(vOptions, L"export-options.png");
                         },
                         [&] {
                             // The export stands at 42 % while the picture is taken.
                             OZAudioEncode::Running()->_OnEncode();
                             return Shot(vProgress, L"export-progress.png");
                         },
                         [&] {
                             OZAudioEncode::Running()->_OnAbort();
                             OZAudioEncode::Running()->Form()->Close();
                             return true;
                         }});
        auto* pDialog = new OZAudioEncode(piFile, L"C:\\Music\\Take One.ogg");
        EXPECT_TRUE(script.Done());
        pDialog->Release();
    }
    OZModalPhase::SetHost(nullptr);
    ASSERT_EQ(nWidth, 400);
    ASSERT_EQ(nHeight, 300);
    // Centred on the layer.
    EXPECT_EQ(rcDialog.left, (400 - rcDialog.width) / 2);
    EXPECT_EQ(rcDialog.top, (300 - rcDialog.height) / 2);
    // The two views differ where the options and the summary stand.
    ASSERT_EQ(vOptions.size(), vProgress.size());
    size_t nDiffer = 0;
    for (size_t i = 0; i < vOptions.size(); ++i)
        nDiffer += vOptions[i] != vProgress[i] ? 1 : 0;
    EXPECT_GT(nDiffer, 1000u);
    EXPECT_EQ(log.CountText(L"Can't load Surface"), 0u);
    window.DropWindow();
    WindowTest::PumpFor(0, WindowTest::kRunLoop);
    WindowTest::TakeQuit();
}
