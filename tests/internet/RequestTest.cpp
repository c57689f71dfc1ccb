#include "support/TestHttpServer.h"

#include "core/text/OZBuffer.h"
#include "core/files/OZFile.h"
#include "core/files/OZFileSystem.h"
#include "core/internet/OZRequest.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Internet::OZRequest;

// Records every listener call: the state and counts the request shows at that moment.
class Recorder : public OZRequest::IOnInternet, public virtual OZInterface
{
public:
    struct CALL
    {
        uint32_t nState;
        uint64_t nReceived;
        uint64_t nContentLength;
        std::wstring sTarget;
    };

    void OnInternet(OZRequest* arg_pRequest) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _vCalls.push_back({arg_pRequest->GetState(), arg_pRequest->GetReceived(), arg_pRequest->GetContentLength(),
                           arg_pRequest->GetTarget()});
        _changed.notify_all();
    }
    std::vector<CALL> Calls()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _vCalls;
    }
    // True once the request reported its end (a call with a state other than 2).
    bool WaitForEnd(uint32_t arg_nMilliseconds)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, std::chrono::milliseconds(arg_nMilliseconds), [this] {
            return !_vCalls.empty() && _vCalls.back().nState != OZRequest::kStateReceiving;
        });
    }
    bool WaitForCalls(size_t arg_nCount, uint32_t arg_nMilliseconds)
    {
        std::unique_lock<std::mutex> lock(_mutex);
        return _changed.wait_for(lock, std::chrono::milliseconds(arg_nMilliseconds),
                                 [&] { return _vCalls.size() >= arg_nCount; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<CALL> _vCalls;
};

// Runs a request and gives the creator's reference back at once, as the program's callers do.
void RunRequest(const std::wstring& arg_sUrl, uint32_t arg_bAsync, const std::wstring& arg_sTarget,
                OZRequest::IOnInternet* arg_pListener, const std::wstring& arg_sUpload = std::wstring())
{
    (new OZRequest(arg_sUrl, arg_bAsync, arg_sTarget, arg_pListener, 0, arg_sUpload))->Release();
}

class Request : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_server.Start());
        _sFolder = OZFileSystem::GetTempFolder() + L"NorvaneTest-internet-request\\";
        CreateDirectoryW(_sFolder.c_str(), nullptr);
    }
    void TearDown() override
    {
        _server.Stop();
        OZFileSystem::DeleteFolderContents(_sFolder);
        RemoveDirectoryW(_sFolder.c_str());
    }
    std::wstring WriteFile(const wchar_t* arg_pszName, const std::string& arg_sContent)
    {
        const std::wstring sPath = _sFolder + arg_pszName;
        OZFile file(sPath, GENERIC_WRITE, 0, CREATE_ALWAYS);
        file.Write(arg_sContent.data(), static_cast<uint32_t>(arg_sContent.size()));
        return sPath;
    }
    std::string ReadFile(const std::wstring& arg_sPath)
    {
        OZFile file(arg_sPath);
        std::string s(static_cast<size_t>(file.GetSize()), '\0');
        if (!s.empty())
            file.Read(&s[0], static_cast<uint32_t>(s.size()));
        return s;
    }

    TestHttpServer _server;
    std::wstring _sFolder;
};

TEST_F(Request, SynchronousGetIntoTextHasEndedWhenConstructed)
{
    _server.SetHandler([](const TESTHTTPREQUEST&) {
        TESTHTTPANSWER answer;
        answer.vsPieces = {"1.2.3.4"};
        return answer;
    });
    Recorder recorder;
    OZAutoInterface<OZRequest> piRequest(new OZRequest(_server.Url() + L"/vercheck.php", 0, L"", &recorder, 0));
    piRequest->Release();

    // Nothing to wait for: the exchange and every listener call happened inside the constructor.
    EXPECT_EQ(piRequest->GetState(), OZRequest::kStateDone);
    EXPECT_EQ(piRequest->GetTarget(), L"1.2.3.4");
    EXPECT_EQ(piRequest->GetReceived(), 7u);
    EXPECT_EQ(piRequest->GetContentLength(), 7u);
    const std::vector<Recorder::CALL> vCalls = recorder.Calls();
    ASSERT_EQ(vCalls.size(), 2u);
    EXPECT_EQ(vCalls[0].nState, OZRequest::kStateReceiving);
    EXPECT_EQ(vCalls[0].sTarget, L"1.2.3.4");
    EXPECT_EQ(vCalls[1].nState, OZRequest::kStateDone);

    const std::vector<TESTHTTPREQUEST> vRequests = _server.Requests();
    ASSERT_EQ(vRequests.size(), 1u);
    EXPECT_EQ(vRequests[0].sMethod, "GET");
    EXPECT_EQ(vRequests[0].sPath, "/vercheck.php");
}

// A chunked answer longer than one read: the listener sees state 2 after every chunk it is given and
// then the end once; the file gets the bytes unchanged (including bytes that are not text).
TEST_F(Request, ChunkedAnswerIntoFileAndText)
{
    std::string sBody;
    for (int i = 0; i < 15000; ++i)
        sBody += static_cast<char>((i * 7 + 3) % 256);
    sBody.replace(4095, 2, "\xC3\xA9");   // a UTF-8 character across the first read's end
    _server.SetHandler([&sBody](const TESTHTTPREQUEST& arg_rRequest) {
        TESTHTTPANSWER answer;
        answer.bChunked = true;
        answer.nPauseMs = 30;
        const std::string sContent = arg_rRequest.sPath == "/text" ? std::string(9000, 'x') : sBody;
        for (size_t nPos = 0; nPos < sContent.size(); nPos += 5000)
            answer.vsPieces.push_back(sContent.substr(nPos, 5000));
        return answer;
    });

    const std::wstring sTarget = _sFolder + L"answer.bin";
    Recorder recorder;
    RunRequest(_server.Url() + L"/file", 1, sTarget, &recorder);
    ASSERT_TRUE(recorder.WaitForEnd(30000));
    const std::vector<Recorder::CALL> vCalls = recorder.Calls();
    ASSERT_GE(vCalls.size(), 5u);   // at least ceil(15000 / 4096) chunks, then the end
    uint64_t nPrevious = 0;
    for (size_t i = 0; i + 1 < vCalls.size(); ++i)
    {
        EXPECT_EQ(vCalls[i].nState, OZRequest::kStateReceiving);
        EXPECT_GT(vCalls[i].nReceived, nPrevious);
        EXPECT_LE(vCalls[i].nReceived - nPrevious, 4096u);
        nPrevious = vCalls[i].nReceived;
    }
    EXPECT_EQ(vCalls.back().nState, OZRequest::kStateDone);
    EXPECT_EQ(vCalls.back().nReceived, sBody.size());
    EXPECT_EQ(vCalls.back().nContentLength, 0u);   // a chunked answer has no Content-Length
    EXPECT_EQ(ReadFile(sTarget), sBody);

    Recorder textRecorder;
    RunRequest(_server.Url() + L"/text", 1, L"", &textRecorder);
    ASSERT_TRUE(textRecorder.WaitForEnd(30000));
    EXPECT_EQ(textRecorder.Calls().back().nState, OZRequest::kStateDone);
    EXPECT_EQ(textRecorder.Calls().back().sTarget, std::wstring(9000, L'x'));
}

TEST_F(Request, StatusOtherThan200LeavesStateZeroAndReadsNothing)
{
    _server.SetHandler([](const TESTHTTPREQUEST&) {
        TESTHTTPANSWER answer;
        answer.nStatus = 404;
        answer.vsPieces = {"<html>not here</html>"};
        return answer;
    });
    const std::wstring sTarget = _sFolder + L"missing.bin";
    for (const std::wstring& sTargetOf : {std::wstring(), sTarget})
    {
        Recorder recorder;
        OZAutoInterface<OZRequest> piRequest(new OZRequest(_server.Url() + L"/missing", 0, sTargetOf, &recorder, 0));
        piRequest->Release();
        const std::vector<Recorder::CALL> vCalls = recorder.Calls();
        ASSERT_EQ(vCalls.size(), 1u);
        EXPECT_EQ(vCalls[0].nState, OZRequest::kStateIdle);
        EXPECT_EQ(vCalls[0].nReceived, 0u);
        EXPECT_EQ(vCalls[0].sTarget, sTargetOf);
    }
    EXPECT_EQ(ReadFile(sTarget), "");
}

// The upload body byte for byte: the 130-byte opening, the Base64 of the bytes, the 48-byte closing.
TEST_F(Request, MultipartUploadHasItsExactBytes)
{
    const std::string sOpening =
        "--___________________________7d82751e2bc0858\r\nContent-Disposition: form-data; name=\"uploadedfile\"; "
        "filename=\"dummyfileame.dat\"\r\n\r\n";
    const std::string sClosing = "\r\n--___________________________7d82751e2bc0858--";
    const std::string sContentType = "multipart/form-data; boundary=___________________________7d82751e2bc0858";
    ASSERT_EQ(sOpening.size(), 130u);
    ASSERT_EQ(sClosing.size(), 48u);

    std::string sHeader;
    std::string sBody;
    OZRequest::_BuildMultipart(reinterpret_cast<const uint8_t*>("abc"), 3, sHeader, sBody);
    EXPECT_EQ(sHeader, "Content-Type: " + sContentType);
    EXPECT_EQ(sHeader.size(), 86u);
    EXPECT_EQ(sBody, sOpening + "YWJj" + sClosing);
    EXPECT_EQ(sBody.size(), 182u);

    // The same bytes reach the server, from a file and from the caller's bytes.
    Recorder recorder;
    RunRequest(_server.Url() + L"/uploader.php?filename=id.html", 0, L"", &recorder, WriteFile(L"abc.txt", "abc"));
    OZBuffer buffer(2);
    buffer.Data()[0] = 0xFF;
    buffer.Data()[1] = 0x00;
    (new OZRequest(_server.Url() + L"/uploader.php?filename=id.dmp", 0, buffer, L"", nullptr, 0))->Release();

    const std::vector<TESTHTTPREQUEST> vRequests = _server.Requests();
    ASSERT_EQ(vRequests.size(), 2u);
    EXPECT_EQ(vRequests[0].sMethod, "POST");
    EXPECT_EQ(vRequests[0].sPath, "/uploader.php?filename=id.html");
    EXPECT_EQ(vRequests[0].Header("Content-Type"), sContentType);
    EXPECT_EQ(vRequests[0].sBody, sOpening + "YWJj" + sClosing);
    EXPECT_EQ(vRequests[1].sPath, "/uploader.php?filename=id.dmp");
    EXPECT_EQ(vRequests[1].sBody, sOpening + "/wA=" + sClosing);
    ASSERT_FALSE(recorder.Calls().empty());
    EXPECT_EQ(recorder.Calls().back().nState, OZRequest::kStateDone);
}

// Requests that cannot be made end before any network activity, without calling the listener.
TEST_F(Request, BadUrlOrUploadSendsNothing)
{
    const std::wstring sEmpty = WriteFile(L"empty.txt", "");
    const std::wstring sAbc = WriteFile(L"abc.txt", "abc");
    const std::wstring sPort = std::to_wstring(_server.Port());
    struct CASE
    {
        std::wstring sUrl;
        std::wstring sUpload;
    };
    const CASE aCases[] = {
        {_server.Url(), L""},                                 // no path
        {L"gopher://127.0.0.1:" + sPort + L"/x", L""},        // unknown scheme
        {L"127.0.0.1:" + sPort + L"/x", L""},                 // no "://"
        {_server.Url() + L"/up", sEmpty},                     // an empty upload file
        {_server.Url() + L"/up", _sFolder + L"absent.txt"},   // a missing upload file
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(testing::PrintToString(c.sUrl + L" " + c.sUpload));
        Recorder recorder;
        RunRequest(c.sUrl, 0, L"", &recorder, c.sUpload);
        EXPECT_TRUE(recorder.Calls().empty());
    }
    // The server is reachable: a good request afterwards is the first it sees.
    RunRequest(_server.Url() + L"/up", 0, L"", nullptr, sAbc);
    const std::vector<TESTHTTPREQUEST> vRequests = _server.Requests();
    ASSERT_EQ(vRequests.size(), 1u);
    EXPECT_EQ(vRequests[0].sPath, "/up");
}

// An owner that goes away detaches first: no listener call reaches it afterwards, while the request
// itself runs to its end and frees itself.
TEST_F(Request, DetachStopsListenerCalls)
{
    _server.SetHandler([](const TESTHTTPREQUEST&) {
        TESTHTTPANSWER answer;
        answer.nPauseMs = 300;
        answer.vsPieces = {std::string(100, 'a'), std::string(100, 'b'), std::string(100, 'c')};
        return answer;
    });
    Recorder recorder;
    OZAutoInterface<OZRequest> piRequest(new OZRequest(_server.Url() + L"/slow", 1, L"", &recorder, 0));
    piRequest->Release();
    ASSERT_TRUE(recorder.WaitForCalls(1, 30000));
    piRequest->Detach();
    const size_t nCalls = recorder.Calls().size();
    for (int i = 0; i < 300 && piRequest->GetState() == OZRequest::kStateReceiving; ++i)
        Sleep(20);
    EXPECT_EQ(piRequest->GetState(), OZRequest::kStateDone);
    EXPECT_EQ(piRequest->GetReceived(), 300u);
    Sleep(100);
    EXPECT_EQ(recorder.Calls().size(), nCalls);
}

// A server that never answers, or cuts its answer short, ends the request as failed in finite time.
TEST_F(Request, StalledOrCutAnswersFail)
{
    _server.SetHandler([](const TESTHTTPREQUEST& arg_rRequest) {
        TESTHTTPANSWER answer;
        answer.bStall = arg_rRequest.sPath == "/stall";
        answer.bCutShort = arg_rRequest.sPath == "/cut";
        answer.vsPieces = {"partial"};
        return answer;
    });
    const uint32_t nTimeout = OZRequest::GetTimeout();
    OZRequest::SetTimeout(1000);
    for (const wchar_t* pszPath : {L"/stall", L"/cut"})
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(pszPath)));
        Recorder recorder;
        OZAutoInterface<OZRequest> piRequest(new OZRequest(_server.Url() + pszPath, 1, L"", &recorder, 0));
        piRequest->Release();
        const bool bEnded = recorder.WaitForEnd(30000);
        piRequest->Detach();   // the recorder goes with this scope
        ASSERT_TRUE(bEnded);
        EXPECT_EQ(recorder.Calls().back().nState, OZRequest::kStateFailed);
    }
    OZRequest::SetTimeout(nTimeout);
}

}   // namespace
