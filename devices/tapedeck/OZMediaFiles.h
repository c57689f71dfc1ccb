#pragma once
// The media files the program opens as tape-deck material: the extension lists (each a string of
// dotted extensions, ".wav.mp3", the form the file-dialog filter builder expands) that the deck's
// open dialog, the racks' drops, the device factory and the file browser use, and the deck's open
// dialog filter.
#include "core/text/OZStrW.h"

/** ".wav.mp3.ogg.flac", then ".wma.aac.adts.m4a" when Media Foundation is available. */
OZStrW GetAudioFileExts();
/** The video extensions Media Foundation opens; empty without it. */
OZStrW GetVideoFileExts();
/** The audio list followed by the video list. */
OZStrW GetMediaFileExts();

namespace OZMediaFiles {

/** The filter of the deck's open dialog over the lists given: all audio files, each format of its
    own, the video files (no such entry for an empty video list: its empty pattern would end the
    list early) and all media files. */
OZStrW OpenFilter(const OZStrW& arg_sAudio, const OZStrW& arg_sVideo);

}   // namespace OZMediaFiles
