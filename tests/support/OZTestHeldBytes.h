#pragma once
// The bytes a save embeds for an audio file object: its source's, or its working copy's once audio
// was written into it (OZAudioFile::ResolvedCopyOf makes the copy a held take is read from). Empty
// when no copy could be made.
#include "audio/files/OZAudioFile.h"

#include "support/OZTestFolder.h"

#include <string>

inline std::string OZTestHeldBytes(WINAL::IAudioFile& arg_rFile)
{
    WINAL::OZAudioFile::RESOLVED sCopy = WINAL::OZAudioFile::ResolvedCopyOf(arg_rFile, L"held.wav");
    const std::string sBytes = sCopy.sPath.empty() ? std::string() : OZTestFolder::ReadBytes(sCopy.sPath);
    WINAL::OZAudioFile::ResolvedGiveBack(sCopy);
    return sBytes;
}
