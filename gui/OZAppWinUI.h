#pragma once
// The program's main window: the application core joined with the OS window. It knows where the
// skin files lie, chooses and starts the graphics back end, loads the styles, the main form and the
// hint style from the skin, keeps the window's placement in the settings and offers the named
// handler "app_exit". The product derives from it and fills the hooks.
//
// Start order: placement (which makes the window), graphics (which need the window), skin.
#include "app/OZApplication.h"
#include "WinGL/WinGLTypes.h"
#include "gui/OZFormOS.h"

#include <cstdint>

class OZAppWinUI : public OZApplication, public OZFormOS
{
public:
    // The main window's placement as the settings keep it ("appMainForm", 56 bytes).
#pragma pack(push, 1)
    struct PLACEMENT
    {
        int32_t anNormal[6];   // left, top, right, bottom, width, height
        int32_t anMaximized[6];
        uint32_t nState;   // 0 normal, 2 maximised
        int32_t nBorder;
    };
#pragma pack(pop)

    // Sets the three skin paths below the base folder, registers "app_exit" and, unless told to
    // leave it for later (_ChooseGraphics), makes sure "appGL" holds a choice (the first of Direct3D
    // 11 at levels 11.0, 10.1 and 10.0, Direct3D 10, OpenGL and Direct3D 9 available on a hardware
    // device; the CPU back end where none is).
    OZAppWinUI(const OZAutoInterface<IRenderer>& arg_piRenderer, const OZStrW& arg_sAppId, bool arg_bChooseNow = true);
    ~OZAppWinUI() override;

    // ---- the application's face ----
    void SetTitle(const OZStrW& arg_sText) override
    {
        SetCaption(arg_sText);
    }
    HWND GetWindow() override
    {
        return GetHwnd();
    }
    // Called when the skin has been loaded: the product installs its hint laws and forms.
    virtual void _OnAppDesign()
    {
    }
    // Called when the graphics back end has been started.
    virtual void _OnAppGraphics()
    {
    }

    // ---- start-up ----
    static int32_t GetAppGL();
    static void SetAppGL(int32_t arg_nApi);
    // Makes sure "appGL" holds a choice, probing the back ends when it holds none. The probe can take
    // seconds (a first device under Wine): a start that can be given up (an OZGiveUp on this thread)
    // leaves it to end by itself as soon as it is, and nothing is stored then. False when given up.
    static bool _ChooseGraphics();
    // Starts the back end of that API on the window; 0 when it cannot be made, or when the start was
    // given up while its device was being made (OZGiveUp).
    uint32_t _InitGraphics(int32_t arg_nApi);
    void _LoadSkin();
    // The window without the standard frame at its stored placement (or the default rectangle,
    // which is then stored); every later move and resize is stored.
    void _RestorePlacement(uint32_t arg_nUnused, const OZRect& arg_rDefault);
    // Stores the placement unless the window is minimised.
    void _SavePlacement();

    // The handler "app_exit": closes the window, asking CanClose first.
    void _OnAppExit()
    {
        Close();
    }

    PLACEMENT GetPlacement() const;

private:
    void _OnMoved(const OZPoint&)
    {
        _SavePlacement();
    }
    void _OnSized(const OZSize&)
    {
        _SavePlacement();
    }

    OZAutoInterface<IEvent> _piExit;
};
static_assert(sizeof(OZAppWinUI::PLACEMENT) == 56, "the stored placement is 56 bytes");
