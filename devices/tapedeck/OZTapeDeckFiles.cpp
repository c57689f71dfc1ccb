// The tape deck's files: a new recording, loading in the background with its progress and stop
// handshake, the file information on the panel, the video picture and the "embed" switch.
#include "app/OZApplication.h"
#include "app/OZApplicationAsset.h"
#include "audio/files/OZAudioFileDecoder.h"
#include "core/files/OZFileSystem.h"
#include "core/localisation/OZLoc.h"
#include "core/log/OZLoadReport.h"
#include "core/log/OZLog.h"
#include "core/objects/OZWinUIContext.h"
#include "core/text/OZString.h"
#include "core/undo/OZActions.h"
#include "devices/tapedeck/OZMediaFiles.h"
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "devices/tapedeck/OZTrackBarEx.h"
#include "gui/controls/OZButtonSwitch.h"
#include "gui/controls/OZContainer.h"
#include "gui/controls/OZGroup.h"
#include "gui/controls/OZImage.h"
#include "gui/controls/OZLabel.h"
#include "gui/controls/OZMessageBox.h"
#include "gui/controls/OZProgressBar.h"

#include <algorithm>
#include <cwctype>
#include <utility>

// ------------------------------------------------------------------ names

OZStrW OZTapeDeck::_NewRecordingName(const SYSTEMTIME& arg_rsTime)
{
    wchar_t szDate[64] = {};
    wchar_t szTime[64] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, 0, &arg_rsTime, L"dd-MM-yy", szDate, 64);
    // The 24-hour clock: takes 12 hours apart must not share a name.
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &arg_rsTime, L" HH-mm-ss", szTime, 64);
    return OZStrW(L"TapeDeck ") + szDate + szTime;
}

OZStrW OZTapeDeck::_TitleFromPath(const OZStrW& arg_sPath)
{
    const OZStrW sName = OZFileSystem::GetFileName(arg_sPath, 1);
    const size_t nDot = sName.rfind(L'.');
    if (nDot == OZStrW::npos)
        return sName;
    // The last "}." whose "}" stands before the last "." (its "." may be that one).
    const size_t nPrefix = nDot == 0 ? OZStrW::npos : sName.rfind(L"}.", nDot - 1);
    return nPrefix == OZStrW::npos ? sName : OZStrW(sName.substr(nPrefix + 2));
}

// ------------------------------------------------------------------ the file

bool OZTapeDeck::_SwapFile(const OZAutoInterface<WINAL::IAudioFile>& arg_piFile)
{
    OZAutoInterface<WINAL::IAudioFile> piOld = _piAudioFile;
    if (!_Restart(&arg_piFile))
        return false;
    if (piOld.IsValid() && piOld.PObject() != arg_piFile.PObject())
        piOld->VideoTargetSet(nullptr);
    _ShowRecordable();
    // The old file is released here, on the UI thread, when the last reference goes.
    return true;
}

bool OZTapeDeck::_Restart(const OZAutoInterface<WINAL::IAudioFile>* arg_ppiFile)
{
    OZState& rState = GetDeckState();
    // What was recorded reaches the file before the disk thread leaves it. A disk that stopped
    // writing keeps everything as it is: nothing it has not written is cleared.
    if (!_disk.Drain(kDrainStallMs))
    {
        _Unwritten();
        return false;
    }
    _disk.Stop();
    const uint32_t nRate = _SampleRate();
    // The head in the file's frames, read with the rates it counted in so far.
    const OZPlayHead::HEAD sWas = _head.Get();
    const uint64_t anFile[3] = {_disk.FileFrameOf(sWas.nPosition), _disk.FileFrameOf(sWas.nStart),
                                _disk.FileFrameOf(sWas.nEnd)};
    OZAutoInterface<WINAL::IAudioFile> piOldState = rState.piFile;
    const OZAutoInterface<WINAL::IAudioFile> piFile = arg_ppiFile ? *arg_ppiFile : _piAudioFile;
    if (arg_ppiFile)
        rState.piFile = piFile;
    WINAL::IAudioFile* pFile = &rState.File();
    _disk.Prepare(piFile.IsValid() ? pFile : nullptr, nRate);
    const uint64_t nLength = _disk.DeckFramesOf(pFile->TimeGet(3).nSamples);
    OZPlayHead::HEAD sHead;
    sHead.nLength = nLength;
    sHead.nEnd = nLength;
    if (!arg_ppiFile)
    {
        // The same file: the head stays where it was in the file's time.
        sHead = sWas;
        if (_nHeadRate != nRate)
        {
            sHead.nPosition = _disk.DeckFramesOf(anFile[0]);
            sHead.nStart = _disk.DeckFramesOf(anFile[1]);
            sHead.nEnd = _disk.DeckFramesOf(anFile[2]);
            sHead.nLength = nLength;
        }
    }
    // The streaming memory is made here, before the audio side is locked out, and what comes back
    // is freed after it is let in again.
    const bool bNeed = nLength != 0 || rState.switchRec.GetValue() > 0;
    std::unique_ptr<OZDeckDisk::OZMemory> pMemory;
    if (bNeed && !_disk.MemoryFits(nRate))
    {
        // A load's thread made it: page by page a few MiB take the window tens of milliseconds
        // per deck while other decks load.
        if (_pLoadMemory && _pLoadMemory->Fits(nRate))
            pMemory = std::move(_pLoadMemory);
        else
            pMemory = OZDeckDisk::MakeMemory(nRate);
    }
    _pLoadMemory.reset();
    const bool bSwapMemory = pMemory || (!bNeed && _disk.HasMemory());
    // The audio side changes file, play head, memory and rings between two blocks.
    WINAL::IWinAL* piLayer = _pEngine ? &_pEngine->AL() : nullptr;
    if (piLayer)
        piLayer->Lock();
    _pAudioFile = pFile;
    _piAudioFile = piFile;
    _nChannels.store(std::min<uint32_t>(pFile->ChannelsGet(), 2), std::memory_order_relaxed);
    _head.Reset(sHead);
    // A take belongs to the file it records into: on a new file the next recording block starts a
    // take of its own, whatever block came last on the old one.
    if (arg_ppiFile)
        _bRecording = 0;
    if (bSwapMemory && !_disk.HasUnwritten())
        _disk.SwapMemory(pMemory);
    _disk.Reset();
    if (piLayer)
        piLayer->Unlock();
    _nHeadRate = nRate;
    pMemory.reset();
    _disk.Start(piFile.IsValid() ? pFile : nullptr);
    const uint32_t nFileRate = piFile.IsValid() ? pFile->SampleRateGet() : 0;
    _bOutOfReach.store(nFileRate != 0 && !OZDeckConverter::Reaches(nFileRate, nRate) ? 1 : 0);
    return true;
}

void OZTapeDeck::_UpdateMemory()
{
    const bool bNeed = _head.Get().nLength != 0 || GetDeckState().switchRec.GetValue() > 0;
    if (bNeed != _disk.HasMemory())
        _Restart(nullptr);
}

void OZTapeDeck::_ShowRecordable()
{
    OZState& rState = GetDeckState();
    // A file at another rate than the engine's plays converted; a take at the engine's rate would
    // not fit in it.
    const uint32_t bRecordable = rState.File().StatusGet() != 0 && !_disk.Converts() ? 1 : 0;
    if (!bRecordable && rState.switchRec.GetValue() > 0)
    {
        _OnPlay(0);
        _OnRecord(0);
    }
    if (OZButtonSwitch* pRec = rState.switchRec.GetControl())
        pRec->SetEnabled(bRecordable);
}

OZStrW OZTapeDeck::_Unwritten()
{
    const OZStrW sPath = GetDeckState().File().PathGet();
    OZLog::Write(0, L"The disk stopped writing the recording \"" + sPath + L"\": its end is not in the file yet",
                 L"OZTapeDeck::_Unwritten", __LINE__, OZLog::kError);
    return L"the end of the recording \"" + sPath + L"\" is not written yet";
}

void OZTapeDeck::_StopDecode()
{
    uint32_t nRunning = kDecodeRunning;
    bool bGivenUp = false;
    if (_nHandshake.compare_exchange_strong(nRunning, kDecodeStop, std::memory_order_acq_rel))
    {
        // A decoder answers at its next report. One that does not (a library that never returns)
        // must not hold a close, a load or the exit.
        const ULONGLONG nSince = GetTickCount64();
        while (_nHandshake.load(std::memory_order_acquire) != kDecodeIdle && !bGivenUp)
        {
            bGivenUp = GetTickCount64() - nSince >= kDecodeStopMs;
            if (!bGivenUp)
                Sleep(10);
        }
    }
    if (_piDecode.IsValid())
        _piDecode->Detach();
    _piDecode = nullptr;
    OZStrW sGivenUp;
    if (bGivenUp)
    {
        _nHandshake.store(kDecodeIdle, std::memory_order_release);
        OZLog::Write(0, L"The decoder of \"" + _sLoading + L"\" did not stop: it is left to end by itself",
                     L"OZTapeDeck::_StopDecode", __LINE__, OZLog::kError);
        sGivenUp = OZLoc::Text(L"error_cantloadfile", _sLoading) + L" (the decoder does not answer)";
    }
    // A finished load whose post has not run yet is stale from now on.
    _nLoadSerial.fetch_add(1, std::memory_order_acq_rel);
    if (WINAL::IAudioFile* piLeft = _piLoaded->piFile.exchange(nullptr))
        piLeft->Release();
    _piLoaded->TakeMemory();
    // The load that started it waits for this decode no more.
    const uint32_t nTicket = std::exchange(_nReportTicket, 0);
    OZLoadReport::Release(nTicket, sGivenUp);
}

uint32_t OZTapeDeck::OZDecodeRelay::OnProgress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState,
                                               OZAutoInterface<WINAL::IAudioFile>& arg_rpiFile)
{
    uint32_t nAttached = kAttached;
    if (!_nState.compare_exchange_strong(nAttached, kInside, std::memory_order_acq_rel))
        return 0;
    const uint32_t nAnswer = _pDeck->OnProgress(arg_nDone, arg_nTotal, arg_nState, arg_rpiFile);
    _nState.store(kAttached, std::memory_order_release);
    return nAnswer;
}

void OZTapeDeck::OZDecodeRelay::Detach()
{
    for (uint32_t nAttached = kAttached;
         !_nState.compare_exchange_weak(nAttached, kDetached, std::memory_order_acq_rel); nAttached = kAttached)
    {
        if (nAttached == kDetached)
            return;
        Sleep(0);
    }
}

void OZTapeDeck::_NewRecordingName()
{
    _StopDecode();
    SYSTEMTIME sNow;
    GetLocalTime(&sNow);
    OZAutoInterface<WINAL::IAudioFile> piFile = WINAL::AudioFileCreate(_NewRecordingName(sNow), _SampleRate());
    OZState& rState = GetDeckState();
    if (!_SwapFile(piFile))
    {
        // The recording so far stays the deck's: its end is still on its way to the disk.
        OZMessageBox(4, OZLoc::Text(L"error_cantsavefile", rState.File().PathGet()), OZApplication::_sProductName, 4);
        return;
    }
    rState.sPath.clear();
    if (_groupDecode.Cached() || _groupNormal.Cached())
    {
        if (OZGroup* pNormal = _groupNormal.Cached())
            pNormal->SetVisible(1);
        if (OZGroup* pDecode = _groupDecode.Cached())
            pDecode->SetVisible(0);
    }
    rState.switchEmbed.SetValue(1);
    _ShowFileInfo();
}

void OZTapeDeck::_OpenDialog(const OZStrW& arg_sPath)
{
    OZStrW sPath = arg_sPath;
    if (sPath.empty())
    {
        sPath = OZFileSystem::OpenFileDialog(_OwnerWindow(), OZStrW(),
                                             OZMediaFiles::OpenFilter(GetAudioFileExts(), GetVideoFileExts()));
        if (sPath.empty())
            return;
    }
    // A missing file (a moved audio folder) is known at once: inside a project load it joins the
    // load's one list instead of a box per deck. The deck keeps what it had, and its path.
    if (!OZApplication::ASSET::FindFile(sPath) &&
        GetFileAttributesW(OZFileSystem::SystemPath(sPath).c_str()) == INVALID_FILE_ATTRIBUTES)
    {
        _bApplySaved = 0;
        OZLog::Write(0, L"Can't load " + OZStrW(L"\"") + sPath + L"\": the file is missing", L"OZTapeDeck::_OpenDialog",
                     __LINE__, OZLog::kError);
        const OZStrW sText = OZLoc::Text(L"error_cantloadfile", sPath) + L" (the file is missing)";
        if (!OZLoadReport::Add(sText))
            OZMessageBox(4, sText, OZApplication::_sProductName, 4);
        return;
    }
    _StartLoad(sPath, nullptr);
}

void OZTapeDeck::_OpenHeld(WINAL::IAudioFile& arg_rFile, const OZStrW& arg_sName)
{
    WINAL::OZAudioFile::RESOLVED sCopy = WINAL::OZAudioFile::ResolvedCopyOf(arg_rFile, arg_sName);
    // A recording without a name that could not be held (logged) leaves nothing to ask for.
    if (!sCopy.IsHeld() && arg_sName.empty())
        _NewRecordingName();
    else if (!sCopy.IsHeld())
        _OpenDialog(arg_sName);
    else
        _StartLoad(sCopy.sName, &sCopy);
}

void OZTapeDeck::_StartLoad(const OZStrW& arg_sPath, WINAL::OZAudioFile::RESOLVED* arg_psCopy)
{
    const OZStrW sPath = arg_sPath;
    _StopDecode();
    _sLoading = sPath;
    // Decodes a project load starts end after it: their failures join its one message.
    _nReportTicket = OZLoadReport::Hold();
    // The decoder makes the streaming memory the file will need, unless the deck has it already.
    const uint32_t nRate = _SampleRate();
    _piLoaded->nMemoryRate.store(_disk.MemoryFits(nRate) ? 0 : nRate, std::memory_order_relaxed);
    _nHandshake.store(kDecodeRunning, std::memory_order_release);
    OZDeviceFrame::ShowBar(_barProgress.Cached(), 0.0f);
    if (OZLabel* pLabel = _lblDecode.Cached())
    {
        OZStrW sExtension = OZFileSystem::GetExtension(sPath, 0);
        for (wchar_t& rc : sExtension)
            rc = static_cast<wchar_t>(std::towlower(rc));
        pLabel->SetText(OZLoc::Text(L"tapedeck_decode", sExtension));
    }
    if (OZGroup* pNormal = _groupNormal.Cached())
        pNormal->SetVisible(0);
    if (OZGroup* pDecode = _groupDecode.Cached())
        pDecode->SetVisible(1);
    // The decoder reports through the relay on its own thread; the deck keeps no reference to it.
    OZDecodeRelay* pRelay = new OZDecodeRelay(this);
    _piDecode = OZAutoInterface<OZDecodeRelay>(pRelay);
    pRelay->Release();
    if (arg_psCopy)
        WINAL::AudioFileOpenResolved(*arg_psCopy, pRelay, pRelay);
    else
        WINAL::AudioFileOpen(sPath, pRelay, pRelay);
}

uint32_t OZTapeDeck::OnProgress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState,
                                OZAutoInterface<WINAL::IAudioFile>& arg_rpiFile)
{
    // The UI asked this decode to stop (or none runs): it ends at this report, touching nothing.
    if (_nHandshake.load(std::memory_order_acquire) != kDecodeRunning)
    {
        _nHandshake.store(kDecodeIdle, std::memory_order_release);
        return 0;
    }
    const bool bLast = (arg_nState & 2) != 0;
    // A total of 0 tells nothing about the share: none yet, or all of it at the end.
    const double fShare =
        arg_nTotal ? static_cast<double>(arg_nDone) / static_cast<double>(arg_nTotal) : (bLast ? 1.0 : 0.0);
    OZDeviceFrame::ShowBar(_barProgress.Cached(), OZDeviceFrame::Clamp01(static_cast<float>(fShare)));
    if (OZProgressBar* pBar = _barProgress.Cached())
        pBar->SetText(OZString::IntToStr(static_cast<int32_t>(fShare < 2.0e7 ? fShare * 100.0 : 2.0e9)) + L" %");
    if (!bLast)
        return 1;
    // The file goes to the UI thread, which swaps it in; the serial tells it which load this was.
    // Everything here happens before the word says the decode is over: until then a deck that dies
    // waits in its destructor.
    OZLoadEnd& rEnd = *_piLoaded.PObject();
    WINAL::IAudioFile* piFile = arg_nState == kStateDone ? arg_rpiFile.PObject() : nullptr;
    if (piFile)
        piFile->AddRef();
    const uint32_t nMemoryRate = rEnd.nMemoryRate.load(std::memory_order_relaxed);
    if (piFile && nMemoryRate)
        delete rEnd.pMemory.exchange(OZDeckDisk::MakeMemory(nMemoryRate).release(), std::memory_order_acq_rel);
    rEnd.nSerial.store(_nLoadSerial.load(std::memory_order_acquire), std::memory_order_release);
    if (WINAL::IAudioFile* piLeft = rEnd.piFile.exchange(piFile))
        piLeft->Release();   // never reached: the UI drains the slot before every new load
    rEnd.bDone.store(1, std::memory_order_release);
    rEnd.post.Request(&rEnd);
    _nHandshake.store(kDecodeIdle, std::memory_order_release);
    return 0;
}

OZTapeDeck::OZLoadEnd::~OZLoadEnd()
{
    if (WINAL::IAudioFile* piLeft = piFile.exchange(nullptr))
        piLeft->Release();
    TakeMemory();
}

void OZTapeDeck::OZLoadEnd::_OnPosted(IInterface* arg_piSelf)
{
    auto* pEnd = dynamic_cast<OZLoadEnd*>(arg_piSelf);
    if (!pEnd)
        return;
    if (pEnd->pDeck)
        pEnd->pDeck->_OnLoadDone();
    else if (WINAL::IAudioFile* piLeft = pEnd->piFile.exchange(nullptr))
        piLeft->Release();
}

void OZTapeDeck::_OnLoadDone()
{
    OZLoadEnd& rEnd = *_piLoaded.PObject();
    if (!rEnd.bDone.exchange(0, std::memory_order_acq_rel))
        return;
    // The load the deck was built with brings what its state says; any other is a new file for it.
    const bool bChange = !_bApplySaved;
    OZAutoInterface<WINAL::IAudioFile> piFile(rEnd.piFile.exchange(nullptr));
    if (piFile.IsValid())
        piFile->Release();   // the slot's reference; the smart pointer keeps its own
    std::unique_ptr<OZDeckDisk::OZMemory> pMemory = rEnd.TakeMemory();
    if (rEnd.nSerial.load(std::memory_order_acquire) != _nLoadSerial.load(std::memory_order_acquire))
        return;   // a load that was stopped or replaced meanwhile
    const uint32_t nTicket = std::exchange(_nReportTicket, 0);
    if (OZGroup* pNormal = _groupNormal.Cached())
        pNormal->SetVisible(1);
    if (OZGroup* pDecode = _groupDecode.Cached())
        pDecode->SetVisible(0);
    // A file whose rate the conversion cannot reach would play at the wrong speed and length: it
    // cannot be played, as a file that does not decode.
    OZStrW sRefused;
    if (!piFile.IsValid())
        sRefused = L"the file does not decode";
    else if (!OZDeckConverter::Reaches(piFile->SampleRateGet(), _SampleRate()))
        sRefused = L"it is at " + std::to_wstring(piFile->SampleRateGet()) + L" Hz, which does not play at " +
                   std::to_wstring(_SampleRate()) + L" Hz";
    if (!sRefused.empty())
    {
        // The deck keeps the file it had (an unsaved recording is not lost) and its panel.
        _bApplySaved = 0;
        OZLog::Write(0, L"Can't load \"" + _sLoading + L"\": " + sRefused, L"OZTapeDeck::_OnLoadDone", __LINE__,
                     OZLog::kError);
        const OZStrW sText = OZLoc::Text(L"error_cantloadfile", _sLoading);
        if (!OZLoadReport::Release(nTicket, sText))
            OZMessageBox(4, sText, OZApplication::_sProductName, 4);
        return;
    }
    _pLoadMemory = std::move(pMemory);
    if (!_SwapFile(piFile))
    {
        // The deck keeps its recording, whose end the disk has not written yet.
        _bApplySaved = 0;
        const OZStrW sText = OZLoc::Text(L"error_cantloadfile", _sLoading);
        if (!OZLoadReport::Release(nTicket, sText))
            OZMessageBox(4, sText, OZApplication::_sProductName, 4);
        return;
    }
    OZLoadReport::Release(nTicket, OZStrW());
    GetDeckState().sPath = _sLoading;
    _ShowFileInfo();
    if (piFile->HasVideo())
        _AttachVideo();
    if (_bApplySaved)
    {
        // A deck built from a file keeps the limits and position it was saved with. Putting them
        // back is no edit: the bar's value that the limits push along goes unannounced (the
        // position is set right after), so the project is not marked modified by its own load.
        _bApplySaved = 0;
        if (_pBar)
        {
            _pBar->SetLimit1(_fSavedBegin, 1);
            _pBar->SetLimit2(_fSavedEnd, 1);
        }
        _OnLimit1(_fSavedBegin);
        _OnLimit2(_fSavedEnd);
        _OnPosition(_fSavedPos);
    }
    // The path, the limits and the position a save writes are the new file's now.
    if (bChange)
        Actions::Touch();
}

void OZTapeDeck::_ShowFileInfo()
{
    OZState& rState = GetDeckState();
    WINAL::IAudioFile& rFile = rState.File();
    _OnLimit1(0.0f);
    _OnLimit2(1.0f);
    _OnStop();
    _ShowRecordable();
    const OZStrW sTitle = _TitleFromPath(rFile.PathGet());
    if (OZLabel* pTitle = _lblTitle.Cached())
        pTitle->SetText(sTitle);
    if (_pPanel)
    {
        // The null file has no name and no format to tell: the panel then has no hint.
        OZStrW sHint;
        if (rFile.StatusGet() != 0)
        {
            sHint = sTitle + L"\n[" + OZString::UIntToStr(rFile.BitsGet()) + L"-" + OZLoc::Text(L"units_bits");
            if (rFile.IsFloat())
                sHint += L" IEEE Float";
            sHint += L", " + OZString::UIntToStr(rFile.SampleRateGet()) + L" " + OZLoc::Text(L"units_hz") + L", " +
                     OZLoc::Text(rFile.ChannelsGet() == 1 ? L"channels_mono" : L"channels_stereo") + L"]";
        }
        _pPanel->SetHint(sHint, 0);
    }
    _ShowTime(0);
    _ShowTime(3);
}

void OZTapeDeck::_AttachVideo()
{
    GetDeckState().File().VideoTargetSet(OZWinUIContext::_sDefault.GetControl<OZImage>("battery_background"));
}

void OZTapeDeck::_OnEmbed(int arg_nValue)
{
    OZState& rState = GetDeckState();
    rState.switchEmbed.SetValue(arg_nValue);
    if (arg_nValue > 0)
        return;
    // Off, the audio must go to a file of its own: asked for, exported, and loaded from there. Until
    // an export has finished with success the audio stays embedded, so a recording that exists only
    // as a working copy is never left behind.
    uint32_t bExported = 0;
    OZStrW sPath;
    if (rState.HasFile())
    {
        sPath = OZFileSystem::SaveFileDialog(_OwnerWindow(),
                                             OZFileSystem::GetFileName(_TitleFromPath(rState.File().PathGet()), 0),
                                             L"WAV Files?.wav@Ogg/Vorbis?.ogg@FLAC?.flac");
        if (!sPath.empty())
            bExported = _ExportTo(sPath);
    }
    if (bExported)
        _OpenDialog(sPath);
    else
        _OnEmbed(1);
}
