/*
 * Asks OZFileSystem::HasExtension about the paths in list order and stops at the first yes, so
 * earlier paths win.
 */
#include "rack/FindMatchingExtension.h"

#include "core/files/OZFileSystem.h"

OZStrW FindMatchingExtension(const FS::FILES& arg_rvsPaths, const OZStrW& arg_sExtensions)
{
    if (arg_sExtensions.empty())
        return OZStrW();
    for (const OZStrW& rsPath : arg_rvsPaths)
    {
        if (OZFileSystem::HasExtension(rsPath, arg_sExtensions))
            return rsPath;
    }
    return OZStrW();
}
