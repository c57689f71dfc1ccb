/*
 * Serves skin documents from disk, or from a map keyed by path while a load is open.
 */
#include "gui/OZSkinFiles.h"

#include "core/system/OZSettingsStore.h"
#include "gui/OZLoadProgress.h"

std::unordered_map<OZStrW, OZXmlDocument, std::hash<std::wstring>> OZSkinFiles::_smKept;

OZXmlDocument OZSkinFiles::Read(uint32_t arg_nNumber)
{
    const OZStrW sPath = OZSettingsStore::GetFilePath(arg_nNumber);
    if (!OZLoadProgress::IsLoading())
        return OZXmlDocument::New(sPath);
    const auto it = _smKept.find(sPath);
    if (it != _smKept.end())
        return it->second;
    // A document that failed to load is kept too, so its file is not tried again.
    return _smKept.emplace(sPath, OZXmlDocument::New(sPath)).first->second;
}
