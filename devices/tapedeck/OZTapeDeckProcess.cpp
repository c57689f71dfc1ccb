// The tape deck on the audio thread: auto-record, recording and overdubbing into the record ring,
// playback out of the play ring with its loop, balance, output routing and the meters. Nothing here
// touches the file, waits, allocates or takes a lock; "play" and the read-outs change through their
// atomic setters and their handlers run on the UI thread.
#include "devices/tapedeck/OZTapeDeck.h"
#include "devices/tapedeck/OZTapeDeckState.h"
#include "devices/tapedeck/OZTrackBarEx.h"
#include "gui/controls/OZPeakMeter.h"
#include "gui/controls/OZSSEG.h"

#include <algorithm>
#include <utility>

void OZTapeDeck::Process(WINAL::OZAudioBlocks& arg_rvBlocks, const OZAudioEngine::TIMEINFO& arg_rTime)
{
    if (IsPowerOn() && arg_rvBlocks.size() >= 2)
    {
        {
            // The disk reads ahead of the head while recording too: a take ended with "play" still
            // on plays straight on from the frames after it, which the take did not write. A
            // recording never runs on to the range start.
            _disk.SetWants(1, GetDeckState().switchRec.GetValue() > 0 ? 0 : 1);
        }
        float* pfLeft = arg_rvBlocks[0].Samples();
        float* pfRight = arg_rvBlocks[1].Samples();
        const uint32_t nFrames = std::min(OZDeviceFrame::Frames(arg_rTime, arg_rvBlocks[0]),
                                          OZDeviceFrame::Frames(arg_rTime, arg_rvBlocks[1]));
        OZDeviceFrame::ForEachPiece(nFrames, [&](uint32_t arg_nOffset, uint32_t arg_nCount) {
            _ProcessPiece(pfLeft + arg_nOffset, pfRight + arg_nOffset, arg_nCount);
        });
        // The meters show the rack's signal after the deck's mix.
        if (OZPeakMeter* pMeter = GetMeterL())
            pMeter->SetLevel(OZDeviceFrame::Peak(pfLeft, nFrames));
        if (OZPeakMeter* pMeter = GetMeterR())
            pMeter->SetLevel(OZDeviceFrame::Peak(pfRight, nFrames));
    }
    // The UI's seeks and limits of this block are taken over at its end, all at once: where the
    // head goes on is decided from the state they leave, and the disk has the next block's time to
    // read it.
    _ApplyHead();
    // What nothing will play any more leaves the ring, so the disk has room for what will.
    _disk.DropStale();
    _disk.Kick();
}

void OZTapeDeck::_ApplyHead()
{
    // Where the block left the head (the loop's first limit when it reached the end).
    const uint64_t nWas = _head.AudioPosition();
    const uint64_t nStartWas = _head.AudioStart();
    const uint64_t nEndWas = _head.AudioEnd();
    const uint32_t bWrapped = std::exchange(_bWrapped, 0);
    const uint32_t bApplied = _head.Apply();
    const OZState& rState = GetDeckState();
    // A take goes on into the next block while "play" and "rec" stay on.
    const bool bTake = _bRecording && rState.switchPlay.GetValue() > 0 && rState.switchRec.GetValue() > 0;
    // A take that ended outside the limits (a limit moved past it while it ran) leaves the head
    // there: it goes within them as any head does, though nothing was posted.
    if (!bApplied && (bTake || (nWas >= nStartWas && nWas <= nEndWas)))
        return;
    const bool bSeek = bApplied && _head.TookPosition();
    const uint64_t nStart = _head.AudioStart();
    const uint64_t nEnd = _head.AudioEnd();
    uint64_t nNow = _head.AudioPosition();
    if (bTake)
    {
        // A take never jumps but by a seek: a limit moved past it leaves it where it records, and
        // the range end follows what it wrote.
        if (!bSeek)
        {
            nNow = nWas;
            _head.AudioRecordTo(nWas);
        }
    }
    else
    {
        // A loop that came round goes on where the block ended when the end moved out past it, else
        // at the first limit as it stands now; a playing head stays within the limits.
        if (bWrapped && !bSeek)
            nNow = _nWrapFrom < nEnd ? _nWrapFrom : nStart;
        if (rState.switchPlay.GetValue() > 0 && rState.switchLoop.GetValue() > 0 && nNow >= nEnd && nStart < nEnd)
            nNow = nStart;
        nNow = std::clamp(nNow, nStart, nEnd);
        _head.AudioPositionSet(nNow);
    }
    // A block that came round to the first limit left the head there, but the stream runs on to
    // it only while the limits stand: an end moved out past where the disk read goes on past the
    // old end, so the head's next frame is looked up, even where the head stays.
    const bool bLimitsMoved = nStart != nStartWas || nEnd != nEndWas;
    if (nNow != nWas || (bWrapped && bLimitsMoved && !bTake))
    {
        // At the range end nothing is read before the head goes on at the range start.
        if (nNow < nEnd)
            _disk.JumpTo(nNow);
        else
            _disk.Resync(nNow);
    }
    // A take reads on straight, whatever the limits.
    if (bTake || !bLimitsMoved)
        return;
    // What the disk read for the clock past the nearer of the old and new range ends followed the
    // old range (on to its start, or on past the new end): the stream starts over there, or where
    // what the ring holds ends if that comes first, and what lies before still plays. A head past
    // the old end plays frames read straight on past it (an empty range's stream, or another's read
    // before): only those that follow straight on from the head, up to the new end, are its path.
    // Stopped, nothing is kept: it would hold the ring until play starts.
    const bool bPastOld = nEndWas < nNow;
    const uint64_t nEndNear = bPastOld ? nEnd : std::min(nEnd, nEndWas);
    if (!_disk.HasReadPast(nEndNear - nNow))
        return;
    uint64_t nKeep = 0;
    if (rState.switchPlay.GetValue() > 0)
        nKeep = bPastOld ? _disk.HeldStraight(nNow, nEndNear - nNow) : _disk.HeldAhead(nEndNear - nNow);
    _disk.Resync(nNow + nKeep, nKeep);
}

void OZTapeDeck::_ProcessPiece(float* arg_pfLeft, float* arg_pfRight, uint32_t arg_nFrames)
{
    OZState& rState = GetDeckState();
    _bWrapped = 0;
    uint32_t bPlay = rState.switchPlay.GetValue() > 0 ? 1 : 0;
    if (bPlay && _bOutOfReach.load(std::memory_order_relaxed))
    {
        // The engine's rate cannot play the file (however "play" came on).
        rState.switchPlay.SetValue(0);
        bPlay = 0;
    }
    const uint32_t bRec = rState.switchRec.GetValue() > 0 ? 1 : 0;
    const uint32_t bOverdub = rState.switchOverdub.GetValue() > 0 ? 1 : 0;
    const uint32_t bLoop = rState.switchLoop.GetValue() > 0 ? 1 : 0;

    // Armed with auto-record: the first block above the threshold starts the recording, and is
    // recorded itself.
    if (!bPlay && bRec && rState.switchAutoRec.GetValue() > 0)
    {
        const float fThreshold = rState.wheelRecThreshold.GetValue();
        if (OZDeviceFrame::Peak(arg_pfLeft, arg_nFrames) > fThreshold ||
            OZDeviceFrame::Peak(arg_pfRight, arg_nFrames) > fThreshold)
        {
            rState.switchPlay.SetValue(1);
            bPlay = 1;
        }
    }
    const uint32_t bRecording = bPlay && bRec;
    // Play pressed where an earlier playback ended (at the range end, as a project saved then reopens)
    // plays the range again rather than nothing.
    const uint32_t bStarted = bPlay && !_bPlayedLast ? 1 : 0;
    _bPlayedLast = bPlay;
    if (_bRecording && !bRecording)
    {
        // The take ended: what the disk read straight ahead of the head still plays where no record
        // of it (or of an earlier take) lies over it, whatever stretches the take recorded; the
        // ring's chunks are cut where one does. Playing on they follow without a gap.
        _bRecording = 0;
        _disk.TakeEnded();
        const uint64_t nHead = _head.AudioPosition();
        const uint64_t nEnd = _head.AudioEnd();
        const uint64_t nKeep = bPlay && nHead < nEnd ? _disk.HeldAhead(nEnd - nHead) : 0;
        _disk.Resync(nHead + nKeep, nKeep);
    }
    if (!bPlay)
        return;

    float* pfOwnLeft = _vOwnBlocks.size() > 0 ? _vOwnBlocks[0].Samples() : nullptr;
    float* pfOwnRight = _vOwnBlocks.size() > 1 ? _vOwnBlocks[1].Samples() : nullptr;
    if (!pfOwnLeft || !pfOwnRight)
        return;
    const uint64_t nPosition = _head.AudioPosition();
    const uint32_t nChannels = _nChannels.load(std::memory_order_relaxed);

    if (bRecording)
    {
        // The take starts once the deck has its streaming memory (the UI thread hands it in when
        // "rec" goes on): nothing is recorded that could not reach the disk.
        if (!_disk.HasMemory())
            return;
        if (!_bRecording)
        {
            // What the disk read ahead is the earlier take an overdub adds; what the take records
            // over is dropped when it ends.
            _bRecording = 1;
            ++_nTake;
            _nOldTakeEnd = _head.AudioLength();
            // A take goes on straight past the range end: what the disk read on from there to the
            // range start is not its path.
            const uint64_t nKeep = _disk.HeldStraight(nPosition);
            if (_disk.HasReadPast(nKeep))
                _disk.Resync(nPosition + nKeep, nKeep);
        }
        // The frames the block plays are read before its own record is handed in: the disk keeps
        // them as the file held them before this block, and a record handed in later cuts what the
        // ring holds under it.
        if (bOverdub && nPosition < _nOldTakeEnd)
        {
            // The earlier take joins the signal that passes on (the disk thread adds it to the
            // file itself, from what the file holds).
            const uint32_t nWanted = static_cast<uint32_t>(std::min<uint64_t>(arg_nFrames, _nOldTakeEnd - nPosition));
            uint32_t bResync = 0;
            const uint32_t nGot = _disk.ReadMain(nPosition, pfOwnLeft, pfOwnRight, nWanted, bResync);
            uint32_t bIgnored = 0;
            _disk.ReadMain(nPosition + nWanted, nullptr, nullptr, arg_nFrames - nWanted, bIgnored);
            _disk.nMissed.fetch_add(nWanted - nGot, std::memory_order_relaxed);
            _disk.PushRecord(nPosition, arg_pfLeft, arg_pfRight, arg_nFrames, 0, _nTake);
            if (nChannels >= 1)
                OZDeviceFrame::MixAdd(arg_pfLeft, pfOwnLeft, nWanted, 1.0f);
            if (nChannels >= 2)
                OZDeviceFrame::MixAdd(arg_pfRight, pfOwnRight, nWanted, 1.0f);
            if (bResync)
                _disk.Resync(nPosition + arg_nFrames);
        }
        else
        {
            // The clock runs on with the head, so the disk reads ahead of where the take goes on.
            uint32_t bResync = 0;
            _disk.ReadMain(nPosition, nullptr, nullptr, arg_nFrames, bResync);
            _disk.PushRecord(nPosition, arg_pfLeft, arg_pfRight, arg_nFrames, bOverdub ? 0 : 1, _nTake);
            if (bResync)
                _disk.Resync(nPosition + arg_nFrames);
        }
        _head.AudioRecordTo(nPosition + arg_nFrames);
        _ShowAudioTimes(nPosition + arg_nFrames, _head.AudioLength(), 1);
        return;
    }

    // Playback: the frames up to the range end come from the play ring, those after it (the block
    // that reaches the end plays them once, up to the file's end) from the tail; anything the disk
    // has not read yet, and anything after the file's end, is silence.
    const uint64_t nStart = _head.AudioStart();
    const uint64_t nEnd = _head.AudioEnd();
    const uint64_t nLength = _head.AudioLength();
    uint32_t bResync = 0;
    uint32_t bGoesOn = 0;
    uint64_t nFrom = nPosition;
    // A head before the first limit (a take ended there) or at or past the range end when play just
    // came on or loops plays from the range start.
    if (nFrom < nStart || ((bLoop || bStarted) && nFrom >= nEnd && nStart < nEnd))
    {
        nFrom = nStart;
        _disk.JumpTo(nFrom);
    }
    uint64_t nNext = nFrom;
    uint32_t nFilled = 0;
    if (nFrom < nEnd)
    {
        const uint32_t nMain = static_cast<uint32_t>(std::min<uint64_t>(arg_nFrames, nEnd - nFrom));
        const uint32_t nGot = _disk.ReadMain(nFrom, pfOwnLeft, pfOwnRight, nMain, bResync);
        uint64_t nMissed = nMain - nGot;
        nFilled = nMain;
        if (nMain < arg_nFrames && nLength > nEnd)
        {
            const uint32_t nTail = static_cast<uint32_t>(std::min<uint64_t>(arg_nFrames - nMain, nLength - nEnd));
            nMissed += nTail - _disk.ReadTail(nEnd, nEnd, pfOwnLeft + nMain, pfOwnRight + nMain, nTail);
            nFilled += nTail;
        }
        _disk.nMissed.fetch_add(nMissed, std::memory_order_relaxed);
        bGoesOn = nFrom + arg_nFrames < nEnd ? 1 : 0;
        nNext = std::min<uint64_t>(nFrom + arg_nFrames, nEnd);
    }
    std::fill(pfOwnLeft + nFilled, pfOwnLeft + arg_nFrames, 0.0f);
    std::fill(pfOwnRight + nFilled, pfOwnRight + arg_nFrames, 0.0f);
    if (!bGoesOn)
    {
        if (bLoop)
        {
            // The stream runs on at the range start.
            _bWrapped = 1;
            _nWrapFrom = nFrom + arg_nFrames;
            nNext = nStart;
        }
        else
        {
            // Stopped here: the next "play" starts anew.
            rState.switchPlay.SetValue(0);
            _bPlayedLast = 0;
        }
    }
    _head.AudioPositionSet(nNext);
    if (bResync)
        _disk.Resync(nNext);

    float* pfDeckLeft = nChannels >= 1 ? pfOwnLeft : nullptr;
    float* pfDeckRight = nChannels >= 2 ? pfOwnRight : nullptr;
    const float fPan = rState.wheelPan.GetValue();
    if (pfDeckLeft && pfDeckRight && fPan != 0.5f)
    {
        if (fPan < 0.5f)
        {
            const float fShare = (0.5f - fPan) * 2.0f;
            OZDeviceFrame::MixAdd(pfDeckLeft, pfDeckRight, arg_nFrames, fShare);
            OZDeviceFrame::Scale(pfDeckRight, arg_nFrames, 1.0f - fShare);
        }
        else
        {
            const float fShare = (fPan - 0.5f) * 2.0f;
            OZDeviceFrame::MixAdd(pfDeckRight, pfDeckLeft, arg_nFrames, fShare);
            OZDeviceFrame::Scale(pfDeckLeft, arg_nFrames, 1.0f - fShare);
        }
    }
    const float fVolume = rState.wheelVol.GetValue();
    const auto Source = [&](int32_t arg_nRouting) -> const float* {
        return arg_nRouting == 0 ? pfDeckLeft : (arg_nRouting == 1 ? pfDeckRight : nullptr);
    };
    if (const float* pfSource = Source(rState.nStereoOutL.load(std::memory_order_relaxed)))
        OZDeviceFrame::MixAdd(arg_pfLeft, pfSource, arg_nFrames, fVolume);
    if (const float* pfSource = Source(rState.nStereoOutR.load(std::memory_order_relaxed)))
        OZDeviceFrame::MixAdd(arg_pfRight, pfSource, arg_nFrames, fVolume);
    _ShowAudioTimes(nNext, nLength, 0);
}

void OZTapeDeck::_ShowAudioTimes(uint64_t arg_nPosition, uint64_t arg_nLength, uint32_t arg_bRecording)
{
    const uint32_t nRate = _SampleRate();
    const auto Show = [nRate](uint64_t arg_nFrames, OZSSEG* arg_pMin, OZSSEG* arg_pSec, OZSSEG* arg_pMsec) {
        const OZTimeReadout::DIGITS sDigits = OZTimeReadout::DigitsOf(arg_nFrames, nRate);
        if (arg_pMin)
            arg_pMin->SetNumber(static_cast<int32_t>(sDigits.nMinutes));
        if (arg_pSec)
            arg_pSec->SetNumber(static_cast<int32_t>(sDigits.nSeconds));
        if (arg_pMsec)
            arg_pMsec->SetNumber(static_cast<int32_t>(sDigits.nHundredths));
    };
    Show(arg_nPosition, _ssegMin.Cached(), _ssegSec.Cached(), _ssegMsec.Cached());
    if (_pBar)
        _pBar->SetValue(arg_nLength ? static_cast<float>(arg_nPosition) / static_cast<float>(arg_nLength) : 0.0f, 1);
    if (!arg_bRecording)
        return;
    Show(arg_nLength, _ssegEndMin.Cached(), _ssegEndSec.Cached(), _ssegEndMsec.Cached());
    // Off the UI thread this only marks the transport's total stale.
    if (_pEngine)
        _pEngine->Transport().Update();
}
