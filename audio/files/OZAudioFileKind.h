#pragma once
// What an audio file's bytes are, told from their first bytes: the decoder picks its reader by it, so
// a file whose name says another format (a take's copy read under its disk file's name, an entry a
// container names, a file named by hand) is read as what it holds.
#include "core/files/OZFile.h"
#include "core/text/OZStrW.h"

#include <cstdint>

namespace WINAL {

enum class eAudioKind : uint32_t
{
    kUnknown,           // the bytes tell nothing
    kWav,               // "RIFF" ... "WAVE"
    kFlac,              // "fLaC", also after an ID3v2 tag
    kOggVorbis,         // "OggS"
    kMp3,               // an MPEG audio frame header, also after an ID3v2 tag
    kMediaFoundation,   // a container only Media Foundation reads: RIFF of another form (AVI), ISO media
                        // ("ftyp"), ASF, AIFF ("FORM"), Core Audio ("caff")
};

/** The kind the file's first bytes show; the file's position is put back. */
eAudioKind AudioKindOf(OZFile& arg_rFile);
/** The same for the file at the path (opened to read beside any other reader), kUnknown when it
    cannot be opened. */
eAudioKind AudioKindOfPath(const OZStrW& arg_sPath);
/** The extension, with its dot, that a file of such bytes is named with (Media Foundation picks its
    reader by the name); empty when the bytes tell nothing of it. */
OZStrW AudioExtensionOf(OZFile& arg_rFile);
OZStrW AudioExtensionOfPath(const OZStrW& arg_sPath);

}   // namespace WINAL
