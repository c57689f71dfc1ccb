#pragma once
// The skin files the settings store names by number (device panels, the rack panel), read as
// documents. Outside a load every read goes to the file, so that a skin edited on disk shows in the
// next panel built. While a load is open (OZLoadProgress) each file is read once and its document
// handed out again until the outermost load ends: a load builds thousands of panels from a handful of
// files, and opening, reading and closing one costs a tenth of a millisecond and more under Wine.
// Whoever gets a document reads it and never changes it.
//
// Threads: UI thread only.
#include "core/text/OZStrW.h"
#include "core/xml/OZXmlDocument.h"

#include <cstdint>
#include <unordered_map>

class OZSkinFiles
{
public:
    // The document of the skin file registered under the number; one that is not loaded (IsLoaded
    // 0) when the number names no file or the file cannot be read.
    static OZXmlDocument Read(uint32_t arg_nNumber);
    // Drops the documents kept for the load that has ended.
    static void Forget() { _smKept.clear(); }

private:
    static std::unordered_map<OZStrW, OZXmlDocument, std::hash<std::wstring>> _smKept;
};
