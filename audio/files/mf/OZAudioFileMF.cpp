#include "audio/files/mf/OZAudioFileMF.h"

#include "audio/files/OZAudioFileKind.h"
#include "audio/files/mf/OZMediaFoundation.h"
#include "core/files/OZFileSystem.h"

#include <mmreg.h>
#include <ks.h>
#include <ksmedia.h>

namespace WINAL {

OZAudioFileMF::OZAudioFileMF(const OZStrW& arg_sPath, IOnAudioProgress* arg_piListener)
    : OZAudioFileWAV(0, arg_sPath, arg_piListener), OZMFVideo(arg_sPath)
{
    // COM and Media Foundation are started and ended on this (the decoder) thread; the video
    // thread, when there is one, starts its own COM.
    const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // An embedded file's name resolves to its extracted copy here too. Media Foundation opens files
    // by their path: a held take's bytes are read from a copy of this reader's own, which goes once
    // read.
    const RESOLVED* pHeld = _HeldFor(arg_sPath);
    uint32_t bDeleteOnClose = 0;
    const OZStrW sSource = pHeld ? _HeldToTemp(*pHeld) : _ResolvePath(arg_sPath, bDeleteOnClose);
    // It also chooses its reader by the name's extension: a file named otherwise than its bytes say is
    // read under a second name that says it.
    const OZStrW sRead = pHeld ? sSource : _NamedAsItIs(sSource);
    _nProgressTotal = 0;
    _nProgressDone = 0;
    bool bDecoded = false;
    // A load the listener stops while it waits for its turn ends there.
    const bool bTurn = _bAvailable && !sSource.empty() && OZMediaFoundation::TurnTake([this] {
                           return _Progress(0, 0, IOnAudioProgress::kStateWorking) != 0;
                       });
    if (bTurn && _ReaderOpen(sRead) && _AudioStreamSelect() && _sFormat.nSampleRate != 0 && _sFormat.nChannels != 0 &&
        _sFormat.nBlockAlign != 0)
    {
        OZAudioBlocksResize(_vBlocks, _sFormat.nChannels, 0);
        PROPVARIANT sDuration;
        PropVariantInit(&sDuration);
        if (SUCCEEDED(_piReader->GetPresentationAttribute(static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE),
                                                          MF_PD_DURATION, &sDuration)) &&
            sDuration.vt == VT_UI8)
            _nProgressTotal = sDuration.uhVal.QuadPart;
        PropVariantClear(&sDuration);
        bDecoded = _Decode();
    }
    if (bDecoded)
        _WorkingComplete();
    if (_bLoaded)
        _VideoPrepare();
    if (!_pVideoThread)
    {
        _ReaderClose();
        if (_bStarted)
            OZMediaFoundation::Stop();
        _bStarted = 0;
    }
    if (bTurn)
        OZMediaFoundation::TurnGive();
    // A copy or name of this reader's own goes now, or, while the video thread reads on from it, when
    // the thread has ended.
    const bool bOwnName = pHeld || sRead != sSource;
    if (bOwnName && _pVideoThread)
        _sOwnName = sRead;
    else if (bOwnName)
        DeleteFileW(OZFileSystem::SystemPath(sRead).c_str());
    // Held open (after Media Foundation is done with the file) so that the original bytes can be
    // embedded into a project, and an extracted copy lives as long as this object.
    if (pHeld)
    {
        if (_bLoaded && !_SourceOpen(arg_sPath))
            _bLoaded = 0;
    }
    else if (_bLoaded && !sSource.empty())
    {
        _fileSource.Open(sSource, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, bDeleteOnClose);
        _fileSource.KeepOwnPosition();
    }
    else if (bDeleteOnClose)
        DeleteFileW(OZFileSystem::SystemPath(sSource).c_str());
    if (SUCCEEDED(hrCom))
        CoUninitialize();
    _ProgressFinal();
}

OZAudioFileMF::~OZAudioFileMF()
{
    if (_sOwnName.empty())
        return;
    _VideoEnd();
    DeleteFileW(OZFileSystem::SystemPath(_sOwnName).c_str());
}

OZStrW OZAudioFileMF::_NamedAsItIs(const OZStrW& arg_sPath)
{
    const OZStrW sExtension = AudioExtensionOfPath(arg_sPath);
    if (sExtension.empty() || OZFileSystem::GetExtension(arg_sPath, 1) == sExtension)
        return arg_sPath;
    // A second name of the same file (no copying), or a copy where the file lies on another drive.
    const OZStrW sNamed = _TempPathNew(sExtension, arg_sPath);
    if (!sNamed.empty() && (CreateHardLinkW(OZFileSystem::SystemPath(sNamed).c_str(),
                                            OZFileSystem::SystemPath(arg_sPath).c_str(), nullptr) ||
                            OZFileSystem::CopyFile(arg_sPath, sNamed, 0)))
        return sNamed;
    return arg_sPath;
}

uint32_t OZAudioFileMF::Read(OZAudioBlocks& arg_rvBlocks, uint32_t arg_nFrames)
{
    _VideoStart();
    return OZAudioFileWAV::Read(arg_rvBlocks, arg_nFrames);
}

bool OZAudioFileMF::_AudioStreamSelect()
{
    const OZMediaFoundation::FUNCTIONS* pMF = OZMediaFoundation::Get();
    if (!pMF || !_piReader)
        return false;
    const DWORD nAudio = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
    IMFMediaType* piWanted = nullptr;
    IMFMediaType* piType = nullptr;
    bool bSelected = false;
    if (SUCCEEDED(pMF->pfnCreateMediaType(&piWanted)))
    {
        piWanted->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        piWanted->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
        // Streams left selected but never read would pile their samples up in memory.
        _piReader->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS), FALSE);
        bSelected = SUCCEEDED(_piReader->SetCurrentMediaType(nAudio, nullptr, piWanted)) &&
                    SUCCEEDED(_piReader->GetCurrentMediaType(nAudio, &piType)) &&
                    SUCCEEDED(_piReader->SetStreamSelection(nAudio, TRUE));
        piWanted->Release();
    }
    if (!bSelected || !piType)
    {
        if (piType)
            piType->Release();
        return false;
    }
    WAVEFORMATEX* pFormat = nullptr;
    UINT32 nSize = 0;
    const bool bConverted =
        SUCCEEDED(pMF->pfnCreateWaveFormatExFromMFMediaType(piType, &pFormat, &nSize, 0)) && pFormat;
    piType->Release();
    if (!bConverted)
        return false;
    uint16_t nTag = pFormat->wFormatTag;
    if (nTag == WAVE_FORMAT_EXTENSIBLE && nSize >= sizeof(WAVEFORMATEXTENSIBLE))
    {
        // Many channels or bits come described as extensible: its sub-format names the samples.
        const WAVEFORMATEXTENSIBLE* pExtensible = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(pFormat);
        if (IsEqualGUID(pExtensible->SubFormat, KSDATAFORMAT_SUBTYPE_PCM))
            nTag = 1;
        else if (IsEqualGUID(pExtensible->SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT))
            nTag = 3;
    }
    _sFormat.nTag = nTag;
    _sFormat.nChannels = pFormat->nChannels;
    _sFormat.nSampleRate = pFormat->nSamplesPerSec;
    _sFormat.nByteRate = pFormat->nAvgBytesPerSec;
    _sFormat.nBlockAlign = pFormat->nBlockAlign;
    _sFormat.nBits = pFormat->wBitsPerSample;
    _sFmtHeader.nSize = 16;
    _nHeaderSize = kRecordHeaderBytes;
    CoTaskMemFree(pFormat);
    return true;
}

bool OZAudioFileMF::_Decode()
{
    const DWORD nAudio = static_cast<DWORD>(MF_SOURCE_READER_FIRST_AUDIO_STREAM);
    const uint32_t nBlockAlign = _sFormat.nBlockAlign;
    uint32_t nResult = 0;
    bool bData = false;
    for (;;)
    {
        DWORD nFlags = 0;
        LONGLONG nTime = 0;
        IMFSample* piSample = nullptr;
        const HRESULT hr = _piReader->ReadSample(nAudio, 0, nullptr, &nFlags, &nTime, &piSample);
        if (FAILED(hr) || (nFlags & (MF_SOURCE_READERF_ENDOFSTREAM | MF_SOURCE_READERF_CURRENTMEDIATYPECHANGED)))
        {
            if (piSample)
                piSample->Release();
            break;
        }
        if (!piSample)
            continue;   // a gap or a tick
        _nProgressDone = static_cast<uint64_t>(nTime);
        IMFMediaBuffer* piBuffer = nullptr;
        if (FAILED(piSample->ConvertToContiguousBuffer(&piBuffer)) || !piBuffer)
        {
            // Ends the decode there: like a decoder error in the middle of an MP3 stream, the audio
            // decoded so far makes the file.
            piSample->Release();
            break;
        }
        BYTE* pData = nullptr;
        DWORD nBytes = 0;
        if (SUCCEEDED(piBuffer->Lock(&pData, nullptr, &nBytes)))
        {
            if (nBytes > 0)
            {
                bData = true;
                _nLength += nBytes / nBlockAlign;
                nResult = _WorkingAppend(pData, nBytes)
                              ? _Progress(_nProgressDone, _nProgressTotal, IOnAudioProgress::kStateWorking)
                              : 0;
            }
            piBuffer->Unlock();
        }
        piBuffer->Release();
        piSample->Release();
        if (bData && nResult == 0)
            break;
    }
    return bData && nResult != 0;
}

}   // namespace WINAL
