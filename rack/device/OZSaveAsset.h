#pragma once
// The asset container that the save in progress writes. Saves of devices, racks, channels and the
// mixer write their elements straight into the document of the file being written; a state that
// embeds a file of its own (a recording) embeds it into this asset, so everything lands in the one
// outer container. Whoever makes the asset of a file (a device file, a rack file, a project) names
// it for the scope of the save:
//
//     OZApplication::ASSET asset = OZApplication::ASSET::New("rack", sPath);
//     OZSaveAsset scope(asset);
//     ... fill asset.Root() ...
//
// Scopes nest (the innermost counts). UI thread only.
#include "app/OZApplicationAsset.h"

class OZSaveAsset
{
public:
    explicit OZSaveAsset(OZApplication::ASSET& arg_rAsset);
    ~OZSaveAsset();
    OZSaveAsset(const OZSaveAsset&) = delete;
    OZSaveAsset& operator=(const OZSaveAsset&) = delete;

    /** The asset of the innermost save in progress; null outside every save (nothing can be
        embedded then). */
    static OZApplication::ASSET* Current() { return _spCurrent; }

private:
    OZApplication::ASSET* _pOuter;
    static OZApplication::ASSET* _spCurrent;
};
