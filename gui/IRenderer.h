#pragma once
// The renderer holder that every UI object shares: a counted reference to the UI root, through
// which controls reach the graphics device (root, GetRenderer, device).
#include "WinGL/ISurface.h"
#include "WinGL/ISurfaceServer.h"
#include "gui/IWinUI.h"

#include <cstdint>

class IRenderer : public virtual OZInterface
{
public:
    explicit IRenderer(const OZAutoInterface<IWinUI>& arg_piWinUI) : _piWinUI(arg_piWinUI) {}
    ~IRenderer() override = default;
    IRenderer(const IRenderer&) = delete;
    IRenderer& operator=(const IRenderer&) = delete;

    // A new empty surface of that size from the device; the out pointer stays empty when there is
    // no device or it makes none.
    void CreateSurface(OZAutoInterface<WINGL::ISurface>& arg_rpiOut, uint32_t arg_nWidth, uint32_t arg_nHeight);

    // The device, or null (no reference added).
    WINGL::IWinGL* GetWinGL() const;
    // The device's surface server, or null.
    WINGL::ISurfaceServer* GetSurfaceServer() const;
    const OZAutoInterface<IWinUI>& GetWinUI() const { return _piWinUI; }

private:
    OZAutoInterface<IWinUI> _piWinUI;
};
