#pragma once
// What the picture tests share: flat pictures and the description naming them in a private folder,
// a CPU back end that reads them, the renderer holder controls draw through, one frame to draw into,
// and the frame saved as a PNG beside the test program for people to look at.
#include "graphics/GraphicsTestSupport.h"
#include "gui/OZWinUI.h"

#include "core/objects/OZInterface.h"
#include "support/OZScreenshotCheck.h"
#include "support/OZTestFolder.h"
#include "support/OZTestUiRoot.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace GuiTest {

using ScreenshotCheck::NearArgb;

class SkinPictureScene
{
public:
    // A picture of one colour, named in the description with the given attributes ("margins=\"2 2\"").
    void AddFlat(const wchar_t* arg_pszName, uint32_t arg_nWidth, uint32_t arg_nHeight, uint32_t arg_nColor,
                 const char* arg_pszAttributes = "")
    {
        AddImage(arg_pszName,
                 GraphicsTest::MakePng(arg_nWidth, arg_nHeight, false, [=](uint32_t, uint32_t) { return arg_nColor; }),
                 arg_pszAttributes);
    }

    void AddImage(const wchar_t* arg_pszName, const std::string& arg_sPng, const char* arg_pszAttributes = "")
    {
        m_oFolder.Write(OZStrW(arg_pszName) + L".png", arg_sPng);
        const std::string sName(arg_pszName, arg_pszName + wcslen(arg_pszName));
        m_sImages +=
            "<" + sName + (*arg_pszAttributes ? " " : "") + arg_pszAttributes + ">" + sName + "</" + sName + ">";
    }

    // Writes the description and makes the back end and the renderer; false when the back end fails.
    bool Start()
    {
        const std::string sFolder(m_oFolder.Path().begin(), m_oFolder.Path().end());
        m_oFolder.Write(L"images.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<skin path=\"" + sFolder + "\">" +
                                           m_sImages + "</skin>");
        m_piRoot = UiTest::NewRoot();
        m_piGL = GraphicsTest::NewCpuBackEnd();
        if (!m_piGL)
            return false;
        m_piGL->GetSurfaceServer()->SetImageFiles(OZVector<OZStrW>{m_oFolder.File(L"images.xml")});
        m_piRoot->SetRenderer(m_piGL);
        m_piRenderer = UiTest::NewRenderer(m_piRoot);
        return true;
    }

    const OZAutoInterface<IRenderer>& Renderer() const { return m_piRenderer; }

    // Clears a frame of the given size and draws into it, as often as asked (a control's first
    // frame may only prepare its texts); false when the frame is not a CPU surface.
    bool Draw(uint32_t arg_nWidth, uint32_t arg_nHeight, const std::function<void(int)>& arg_fnPaint,
              int arg_nFrames = 1)
    {
        if (!m_piFrame)
            m_piFrame = m_piGL->CreateSurfaceSized(arg_nWidth, arg_nHeight);
        for (int nFrame = 0; nFrame < arg_nFrames; ++nFrame)
        {
            m_piFrame->BeginRender(WINGL::kAlphaTransparent, 1);
            m_piFrame->Clear();
            arg_fnPaint(nFrame);
            m_piFrame->EndRender();
        }
        m_pFrame = GraphicsTest::Cpu(m_piFrame);
        m_nWidth = arg_nWidth;
        m_nHeight = arg_nHeight;
        return m_pFrame != nullptr;
    }

    uint32_t Pixel(int32_t arg_nX, int32_t arg_nY) const { return GraphicsTest::At(m_pFrame, arg_nX, arg_nY); }

    // The last frame, saved as a PNG beside the test program.
    void Save(const wchar_t* arg_pszFile) const
    {
        GraphicsTest::SavePng(arg_pszFile, m_nWidth, m_nHeight, false, [&](uint32_t x, uint32_t y) {
            return Pixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
        });
    }

private:
    GraphicsTest::TempFolder m_oFolder;
    std::string m_sImages;
    OZAutoInterface<OZWinUI> m_piRoot;
    OZAutoInterface<WINGL::IWinGL> m_piGL;
    OZAutoInterface<IRenderer> m_piRenderer;
    OZAutoInterface<WINGL::ISurface> m_piFrame;
    WINGL::OZSurfaceCPU* m_pFrame = nullptr;
    uint32_t m_nWidth = 0;
    uint32_t m_nHeight = 0;
};

}   // namespace GuiTest
