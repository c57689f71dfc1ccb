#pragma once
// What the audio-file tests share: the program's temp folder pointed at this test program's own
// folder, and a progress listener that records every report.
#include "audio/files/IAudioFile.h"
#include "audio/files/wav/OZAudioFileWAV.h"

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace AudioTest {

struct REPORT
{
    uint64_t nDone;
    uint64_t nTotal;
    uint32_t nState;
    bool bFile;
    uint32_t nThread;
};

class Listener : public WINAL::IOnAudioProgress
{
public:
    // Decides each answer (the report's index, the report); default: go on.
    std::function<uint32_t(size_t, const REPORT&)> fnAnswer;

    uint32_t OnProgress(uint64_t arg_nDone, uint64_t arg_nTotal, uint32_t arg_nState,
                        OZAutoInterface<WINAL::IAudioFile>& arg_rpiFile) override
    {
        std::lock_guard<std::mutex> lock(_mx);
        const REPORT r{arg_nDone, arg_nTotal, arg_nState, arg_rpiFile.IsValid(), GetCurrentThreadId()};
        vReports.push_back(r);
        if (arg_rpiFile.IsValid())
            piFile = arg_rpiFile;
        const uint32_t nAnswer = fnAnswer ? fnAnswer(vReports.size() - 1, r) : 1;
        if (arg_nState & 2)
            _cv.notify_all();
        return nAnswer;
    }

    // Waits (up to 60 s) for a report with the finished bit; false when none came.
    bool WaitFinal()
    {
        std::unique_lock<std::mutex> lock(_mx);
        return _cv.wait_for(lock, std::chrono::seconds(60), [this] {
            for (const REPORT& r : vReports)
                if (r.nState & 2)
                    return true;
            return false;
        });
    }

    std::vector<REPORT> Reports()
    {
        std::lock_guard<std::mutex> lock(_mx);
        return vReports;
    }

    std::vector<REPORT> vReports;
    OZAutoInterface<WINAL::IAudioFile> piFile;

private:
    std::mutex _mx;
    std::condition_variable _cv;
};

// Opens without a listener (waits for the decoder).
OZAutoInterface<WINAL::IAudioFile> Open(const std::wstring& arg_sPath);

// The WAV class every file object is (null for another class).
inline WINAL::OZAudioFileWAV* AsWav(const OZAutoInterface<WINAL::IAudioFile>& arg_pi)
{
    return dynamic_cast<WINAL::OZAudioFileWAV*>(arg_pi.PObject());
}

// Two blocks of the frame count, filled with a value.
WINAL::OZAudioBlocks Blocks(uint32_t arg_nFrames, float arg_fFill = 0.0f);

}   // namespace AudioTest
