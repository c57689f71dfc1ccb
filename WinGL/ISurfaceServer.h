#pragma once
// The cache that turns a skin image name into a loaded surface: each name is loaded once (through
// the image description file) and the same surface is handed to everyone who asks for it.
#include "WinGL/ISurface.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <cstdint>

namespace WINGL {

class IWinGL;

class ISurfaceServer : public virtual IInterface
{
public:
    // The loading step that Query uses; the server itself is the default loader.
    class IOnLoad
    {
    public:
        // Empty when the image cannot be loaded. Width and height -1 ask for the image's own size.
        virtual OZAutoInterface<ISurface> OnLoad(IWinGL* arg_piOwner, const OZVector<OZStrW>* arg_pvsImageFiles,
                                                 const OZStrW& arg_sName, int32_t arg_nWidth, int32_t arg_nHeight) = 0;

    protected:
        ~IOnLoad() = default;
    };

    // The cached surface of the name (width and height are used only by the first load); empty
    // for an empty or unloadable name.
    virtual OZAutoInterface<ISurface> Query(const OZStrW& arg_sName, int32_t arg_nWidth, int32_t arg_nHeight) = 0;
    // The image description files; only the first is read.
    virtual OZVector<OZStrW>* GetImageFiles() = 0;
    virtual void SetImageFiles(const OZVector<OZStrW>& arg_rvsFiles) = 0;
    // Null restores the built-in loader.
    virtual void SetOnLoad(IOnLoad* arg_pLoader) = 0;

protected:
    ~ISurfaceServer() = default;
};

}   // namespace WINGL
