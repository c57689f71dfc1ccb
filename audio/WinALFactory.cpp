/*
 * Both functions walk one layer table: listing tags each device name with its row's type, and
 * creating uses that type to find the row whose creator opens the driver.
 */
#include "audio/WinALFactory.h"

#include "audio/OZWinAL.h"
#include "audio/OZWinALRegistry.h"
#include "core/log/OZLog.h"

namespace WINAL {

OZAutoInterface<IWinAL> CreateWinAL(const DRIVER& arg_rsDriver, uint32_t arg_nSampleRate, uint32_t arg_nBufferLength)
{
    OZAutoInterface<IWinAL> piWinAL;
    for (const LAYERTYPE& rsType : LayerTypesGet())
    {
        if (rsType.nType != arg_rsDriver.nType)
            continue;
        OZWinAL* pLayer = rsType.pfnCreate(arg_rsDriver, arg_nSampleRate, arg_nBufferLength);
        if (!pLayer)
            break;
        // Must come before the Release below, so that an open layer is still held once the
        // creator's reference goes.
        if (pLayer->IsOpen())
            piWinAL = OZAutoInterface<IWinAL>(pLayer);
        pLayer->Release();   // the creator's reference: a layer that did not open dies here
        break;
    }
    // An unknown type, a null from the creator and an unopened layer all arrive here with piWinAL
    // null.
    OZ_CHECK(piWinAL, L"Can't create IWinAL for \"" + arg_rsDriver.Name() + L"\"", L"WINAL::CreateWinAL");
    return piWinAL;
}

OZVector<DRIVER> DriversGet()
{
    OZVector<DRIVER> vDrivers;
    for (const LAYERTYPE& rsType : LayerTypesGet())
    {
        for (const OZStrW& rsName : rsType.pfnDevicesGet())
            vDrivers.emplace_back(rsName, rsType.nType);
    }
    return vDrivers;
}

}   // namespace WINAL
