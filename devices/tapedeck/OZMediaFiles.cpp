/*
 * Builds the extension lists and the open dialog's filter string, asking on each call whether
 * Media Foundation is available.
 */
#include "devices/tapedeck/OZMediaFiles.h"

#include "audio/files/IAudioFile.h"

OZStrW GetAudioFileExts()
{
    OZStrW sExts = L".wav.mp3.ogg.flac";
    if (WINAL::IsMediaFoundationAvailable())
        sExts += L".wma.aac.adts.m4a";
    return sExts;
}

OZStrW GetVideoFileExts()
{
    return WINAL::IsMediaFoundationAvailable() ? OZStrW(L".avi.mpg.mov.mp4.asf.mkv.mpeg.wmv.m4v.3gp") : OZStrW();
}

OZStrW GetMediaFileExts()
{
    return GetAudioFileExts() + GetVideoFileExts();
}

OZStrW OZMediaFiles::OpenFilter(const OZStrW& arg_sAudio, const OZStrW& arg_sVideo)
{
    // A "?" parts label from pattern and "@" parts entries: ".wav" with no video ends in "@Media
    // Files?.wav".
    OZStrW sFilter = L"Audio Files?" + arg_sAudio + L"@FLAC?.flac@MP3 Audio?.mp3@Ogg/Vorbis?.ogg@WAV Files?.wav";
    if (!arg_sVideo.empty())
        sFilter += L"@Video Files?" + arg_sVideo;
    sFilter += L"@Media Files?" + arg_sAudio + arg_sVideo;
    return sFilter;
}
