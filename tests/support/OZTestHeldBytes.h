#pragma once
// The bytes a save embeds for an audio file object: its source's, or its working copy's once audio
// was written into it (what OZAudioFile::ResolvedCopyOf holds for a reader of a held take). Empty
// when they cannot be held.
#include "audio/files/OZAudioFile.h"

#include <string>

inline std::string OZTestHeldBytes(WINAL::IAudioFile& arg_rFile)
{
    WINAL::OZAudioFile::RESOLVED sHeld = WINAL::OZAudioFile::ResolvedCopyOf(arg_rFile, L"held.wav");
    std::string sBytes;
    if (sHeld.IsHeld())
    {
        OZFile file = sHeld.fileHeld;
        file.Seek(0, 0);
        sBytes.resize(static_cast<size_t>(sHeld.nHeldBytes));
        if (!sBytes.empty() && file.Read(&sBytes[0], static_cast<uint32_t>(sBytes.size())) != sBytes.size())
            sBytes.clear();
    }
    WINAL::OZAudioFile::ResolvedGiveBack(sHeld);
    return sBytes;
}
