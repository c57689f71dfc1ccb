// The main window's status line.
#include "WinGL/IWinGL.h"
#include "app/product/OZProduct.h"
#include "core/localisation/OZLoc.h"
#include "gui/IRenderer.h"
#include "gui/controls/OZLabel.h"

void OZProduct::_UpdateStatus()
{
    WINAL::IWinAL& riLayer = _engine.AL();
    const WINAL::DRIVER& rsDriver = riLayer.DriverGet();
    OZStrW sText;
    if (!_engine.IsHosted() && !WINAL::DriverIsSet(rsDriver))
    {
        // A rate and a buffer length would be no driver's: the line says what the settings page says.
        sText = OZLoc::Text(L"settings_audio_stopped") + L" | ";
    }
    else
    {
        if (rsDriver.nType == WINAL::kDriverDirectSound)
            sText = L"DirectSound | ";
        else if (rsDriver.nType == WINAL::kDriverASIO)
            sText = L"ASIO | ";
        // A stored device that is gone: the line names the one that plays, and the one not found.
        const OZStrW sPlaying = riLayer.DevicePlayingGet();
        sText +=
            sPlaying == rsDriver.sName ? sPlaying : OZLoc::Text(L"settings_audio_notfound", sPlaying, rsDriver.sName);
        sText += L" | " + std::to_wstring(riLayer.SampleRate()) + L" " + OZLoc::Text(L"units_hz");
        // The host hands over blocks of its own length, which the layer does not know: no length
        // is better than a false one.
        if (const uint32_t nLength = riLayer.BufferSizesGet().nLength)
            sText += L" | " + std::to_wstring(nLength) + L" " + OZLoc::Text(L"units_samples");
        sText += L" | ";
    }
    if (const OZAutoInterface<IRenderer>& piRenderer = GetRendererHolder())
    {
        if (WINGL::IWinGL* piGL = piRenderer->GetWinGL())
            sText += piGL->GetDescription();
    }
    OZLabel* pLabel = _lblStatus.Get();
    if (pLabel && pLabel->GetText() != sText)
        pLabel->SetText(sText);
}
