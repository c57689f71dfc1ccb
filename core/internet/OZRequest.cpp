/*
 * Runs one WinINet exchange, started by the constructor. _Start splits the URL, takes a reference
 * for the work and calls _Run, either directly or through _ThreadProc on a new thread. _Run
 * prepares the upload bytes and the answer file, then _Send opens the handles, sends the request
 * and passes each chunk to _OnData before _Notify tells the listener. The counters and the state
 * are atomics that other threads can poll, while _csListener guards the listener pointer. The
 * collected text has no lock, so other threads must not read it while chunks arrive.
 */
#include "core/internet/OZRequest.h"

#include "core/text/OZBase64.h"
#include "core/files/OZFile.h"
#include "core/text/OZString.h"
#include "core/threads/OZThreadExit.h"

#include <wininet.h>

#include <cwctype>

namespace Internet {

namespace {

// Must not occur inside the uploaded content, or the server would end the part early. The Base64
// encoding in _BuildMultipart ensures this as long as its alphabet has no underscore.
const char kBoundary[] = "___________________________7d82751e2bc0858";
const uint32_t kChunkSize = 4096;

// Closes a WinINet handle when it goes out of scope.
class OZInternetHandle
{
public:
    explicit OZInternetHandle(HINTERNET arg_hHandle) : _hHandle(arg_hHandle) {}
    ~OZInternetHandle()
    {
        if (_hHandle)
            InternetCloseHandle(_hHandle);
    }
    OZInternetHandle(const OZInternetHandle&) = delete;
    OZInternetHandle& operator=(const OZInternetHandle&) = delete;
    HINTERNET Get() const { return _hHandle; }

private:
    HINTERNET _hHandle;
};

void SetTimeouts(HINTERNET arg_hHandle, DWORD arg_nMilliseconds)
{
    static const DWORD s_anOptions[] = {
        INTERNET_OPTION_CONNECT_TIMEOUT,   INTERNET_OPTION_SEND_TIMEOUT,         INTERNET_OPTION_RECEIVE_TIMEOUT,
        INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT,
    };
    for (DWORD nOption : s_anOptions)
        InternetSetOptionW(arg_hHandle, nOption, &arg_nMilliseconds, sizeof(arg_nMilliseconds));
}

// The host name and the port of a URL's host part. An explicit ":port" is honoured (a local test
// site has one); otherwise the scheme's port applies.
void SplitHostPort(const OZStrW& arg_sHost, INTERNET_PORT arg_nDefaultPort, OZStrW& arg_rsName,
                   INTERNET_PORT& arg_rnPort)
{
    arg_rsName = arg_sHost;
    arg_rnPort = arg_nDefaultPort;
    // The last colon counts only if no ']' follows it, so the IPv6 host "[::1]" has no port while
    // "[::1]:8080" splits into "[::1]" and 8080. Text after the colon that is not a number from 1
    // to 65535 leaves the whole host as the name, with the default port.
    const size_t nColon = arg_sHost.rfind(L':');
    if (nColon == OZStrW::npos || nColon + 1 >= arg_sHost.size() || arg_sHost.find(L']', nColon) != OZStrW::npos)
        return;
    uint32_t nPort = 0;
    for (size_t i = nColon + 1; i < arg_sHost.size(); ++i)
    {
        if (!iswdigit(arg_sHost[i]))
            return;
        nPort = nPort * 10 + (arg_sHost[i] - L'0');
        // Checked after every digit, so the value never exceeds 655359 and cannot overflow however
        // long the text is.
        if (nPort > 65535)
            return;
    }
    if (nPort == 0)
        return;
    arg_rsName = arg_sHost.substr(0, nColon);
    arg_rnPort = static_cast<INTERNET_PORT>(nPort);
}

}   // namespace

std::atomic<uint32_t> OZRequest::_snTimeout{15000};

void OZRequest::SetTimeout(uint32_t arg_nMilliseconds)
{
    // Zero is stored as 1. Relaxed order is enough because the number stands alone and publishes
    // no other data.
    _snTimeout.store(arg_nMilliseconds ? arg_nMilliseconds : 1, std::memory_order_relaxed);
}

uint32_t OZRequest::GetTimeout()
{
    return _snTimeout.load(std::memory_order_relaxed);
}

OZRequest::OZRequest(const OZStrW& arg_sUrl, uint32_t arg_bAsync, const OZStrW& arg_sTarget, IOnInternet* arg_pListener,
                     uint32_t arg_bCache, const OZStrW& arg_sUploadPath)
    : _sUrl(arg_sUrl),
      _bCache(arg_bCache),
      _pListener(arg_pListener),
      _sUploadPath(arg_sUploadPath),
      _sTarget(arg_sTarget)
{
    _Start(arg_bAsync);
}

OZRequest::OZRequest(const OZStrW& arg_sUrl, uint32_t arg_bAsync, const OZBuffer& arg_rUpload,
                     const OZStrW& arg_sTarget, IOnInternet* arg_pListener, uint32_t arg_bCache)
    : _sUrl(arg_sUrl),
      _bCache(arg_bCache),
      _pUpload(arg_rUpload.Data()),
      _nUploadSize(arg_rUpload.Size()),
      _pListener(arg_pListener),
      _sTarget(arg_sTarget)
{
    _Start(arg_bAsync);
}

void OZRequest::_Start(uint32_t arg_bAsync)
{
    // The lock and the URL parts must be ready before the work starts: _Notify enters the lock,
    // and the worker reads the parts without one.
    InitializeCriticalSection(&_csListener);
    _nScheme = Internet::GetScheme(_sUrl);
    _sHost = Internet::GetHost(_sUrl);
    _sPath = Internet::GetPath(_sUrl);
    // The work's own reference: the creator may let its reference go while the work runs.
    AddRef();
    if (!arg_bAsync)
    {
        _Run();
        return;
    }
    // The thread runs this module's code until its request ends, which may be after the module's
    // user let it go (a host unloads the plug-in while the start-up upload still waits for the
    // site): the thread holds a reference on the module and drops it as it exits.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&OZRequest::_ThreadProc),
                            &_hModule))
        _hModule = nullptr;
    // _hModule is set before this call because the new thread reads it as its first step.
    _hThread = CreateThread(nullptr, 0, &OZRequest::_ThreadProc, this, 0, nullptr);
    if (!_hThread)
    {
        if (_hModule)
            FreeLibrary(_hModule);
        // No thread will run, so the module reference and the work's reference are both given back
        // here instead of by the worker.
        _nState.store(kStateFailed, std::memory_order_release);
        Release();
    }
}

OZRequest::~OZRequest()
{
    // Closing the handle does not stop the thread. This destructor may even run on that thread,
    // when the Release in _Run drops the last reference.
    if (_hThread)
        CloseHandle(_hThread);
    delete _pOutFile;
    DeleteCriticalSection(&_csListener);
}

void OZRequest::Detach()
{
    EnterCriticalSection(&_csListener);
    _pListener = nullptr;
    LeaveCriticalSection(&_csListener);
}

DWORD WINAPI OZRequest::_ThreadProc(void* arg_pRequest)
{
    OZRequest* pRequest = static_cast<OZRequest*>(arg_pRequest);
    HMODULE hModule = pRequest->_hModule;   // read first: _Run may destroy the request
    pRequest->_Run();
    // A plain FreeLibrary here could unload the code this function still has to return through, so
    // dropping the module and ending the thread are one call.
    OZThreadExit::LetModuleGoAndEnd(hModule);
    return 0;
}

void OZRequest::_Run()
{
    // _PrepareFiles comes last in the condition, so an unusable URL neither reads the upload file
    // nor creates or empties the answer file.
    if (_nScheme != kSchemeUnknown && !_sHost.empty() && !_sPath.empty() && _PrepareFiles())
        _Send();
    Release();   // may destroy the request
}

bool OZRequest::_PrepareFiles()
{
    if (!_sUploadPath.empty())
    {
        // Others may read the file or move it aside (the next log rotation) meanwhile; not write it.
        OZFile file;
        if (!file.Open(_sUploadPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING))
            return false;
        const uint64_t nSize = file.GetSize();
        // The size is passed to Read as 32 bits; a larger file would be cut by the cast. An empty
        // file has nothing to post.
        if (nSize == 0 || nSize > 0xFFFFFFFFull)
            return false;
        _bufUploadFile.Init(nSize);
        if (file.Read(_bufUploadFile.Data(), static_cast<uint32_t>(nSize)) != nSize)
            return false;
        _pUpload = _bufUploadFile.Data();
        _nUploadSize = nSize;
    }
    if (!_sTarget.empty())
    {
        // An answer file that cannot be made still lets the request run; its chunks are dropped.
        _pOutFile = new OZFile();
        _pOutFile->Open(_sTarget, GENERIC_WRITE, 0, CREATE_ALWAYS);
    }
    return true;
}

void OZRequest::_BuildMultipart(const uint8_t* arg_pData, uint64_t arg_nSize, std::string& arg_rsHeader,
                                std::string& arg_rsBody)
{
    arg_rsHeader = std::string("Content-Type: multipart/form-data; boundary=") + kBoundary;
    // Each delimiter line is "--" plus the boundary, and the closing one has a further "--" at its
    // end. The blank line after the part's header separates it from the content.
    arg_rsBody = std::string("--") + kBoundary +
                 "\r\nContent-Disposition: form-data; name=\"uploadedfile\"; filename=\"dummyfileame.dat\"\r\n\r\n";
    arg_rsBody += OZBase64::Encode(arg_pData, arg_nSize);
    arg_rsBody += std::string("\r\n--") + kBoundary + "--";
}

void OZRequest::_Send()
{
    DWORD nService = INTERNET_SERVICE_HTTP;
    INTERNET_PORT nPort = INTERNET_DEFAULT_HTTP_PORT;
    DWORD nFlags = _bCache ? 0 : INTERNET_FLAG_NO_CACHE_WRITE;
    if (_nScheme == kSchemeFtp)
    {
        nService = INTERNET_SERVICE_FTP;
        nPort = INTERNET_DEFAULT_FTP_PORT;
    }
    else if (_nScheme == kSchemeHttps)
    {
        nPort = INTERNET_DEFAULT_HTTPS_PORT;
        nFlags |= INTERNET_FLAG_SECURE;
    }
    OZStrW sHostName;
    // The default port is passed by value, so nPort can serve as both input and output.
    SplitHostPort(_sHost, nPort, sHostName, nPort);
    const DWORD nTimeout = GetTimeout();
    // A caller's buffer with no bytes makes this a GET.
    const bool bUpload = _pUpload && _nUploadSize;

    {
        // This block ends before the final _Notify, so the handles are closed, request first and
        // session last, by the time the listener hears the result. Each open is tried only if the
        // one before succeeded, so testing hRequest covers all three.
        OZInternetHandle hInternet(InternetOpenW(L"", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
        if (hInternet.Get())
            SetTimeouts(hInternet.Get(), nTimeout);
        OZInternetHandle hConnect(hInternet.Get() ? InternetConnectW(hInternet.Get(), sHostName.c_str(), nPort, nullptr,
                                                                     nullptr, nService, 0, 0)
                                                  : nullptr);
        OZInternetHandle hRequest(hConnect.Get()
                                      ? HttpOpenRequestW(hConnect.Get(), bUpload ? L"POST" : L"GET", _sPath.c_str(),
                                                         nullptr, nullptr, nullptr, nFlags, 0)
                                      : nullptr);
        if (!hRequest.Get())
        {
            _nState.store(kStateFailed, std::memory_order_release);
        }
        else
        {
            SetTimeouts(hRequest.Get(), nTimeout);
            BOOL bSent = FALSE;
            if (bUpload)
            {
                std::string sHeader;
                std::string sBody;
                _BuildMultipart(_pUpload, _nUploadSize, sHeader, sBody);
                // Base64 turns 3 bytes into 4 characters, so a file that passed the size check in
                // _PrepareFiles can still be too large here: 3,300,000,000 bytes become
                // 4,400,000,000 characters, above the 32-bit limit. Then nothing is sent and the
                // state becomes failed.
                if (sBody.size() <= 0xFFFFFFFFull)
                    bSent = HttpSendRequestA(hRequest.Get(), sHeader.c_str(), static_cast<DWORD>(sHeader.size()),
                                             &sBody[0], static_cast<DWORD>(sBody.size()));
            }
            else
            {
                bSent = HttpSendRequestA(hRequest.Get(), nullptr, 0, nullptr, 0);
            }
            if (!bSent)
            {
                _nState.store(kStateFailed, std::memory_order_release);
            }
            else
            {
                DWORD nStatus = 0;
                DWORD nSize = sizeof(nStatus);
                // With any other status the state stays kStateIdle and the body is not read, so an
                // error page never ends up in the target.
                if (HttpQueryInfoW(hRequest.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &nStatus, &nSize,
                                   nullptr) &&
                    nStatus == 200)
                {
                    DWORD nLength = 0;
                    // The query writes the returned length into nSize, so it is set again before
                    // each use.
                    nSize = sizeof(nLength);
                    if (HttpQueryInfoW(hRequest.Get(), HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &nLength,
                                       &nSize, nullptr))
                        _nContentLength.store(nLength, std::memory_order_release);
                    _nState.store(kStateReceiving, std::memory_order_release);
                    char achChunk[kChunkSize];
                    bool bBroken = false;
                    for (;;)
                    {
                        DWORD nRead = 0;
                        if (!InternetReadFile(hRequest.Get(), achChunk, kChunkSize, &nRead))
                        {
                            bBroken = true;
                            break;
                        }
                        if (nRead == 0)
                            break;
                        // Counted and stored before _Notify, so the listener sees totals and text
                        // that include this chunk.
                        _nReceived.fetch_add(nRead, std::memory_order_acq_rel);
                        _OnData(achChunk, nRead);
                        _Notify();
                    }
                    // A broken or cut answer is a failure, not a finished one: listeners would
                    // otherwise take a partial file or text for the whole.
                    const uint64_t nExpected = GetContentLength();
                    // With a length of 10000 and a connection that ends after two chunks of 4096,
                    // 8192 differs from 10000 and the request fails. Without a length, only a read
                    // error reveals a broken answer.
                    if (bBroken || (nExpected && GetReceived() != nExpected))
                        _nState.store(kStateFailed, std::memory_order_release);
                    else
                        _nState.store(kStateDone, std::memory_order_release);
                }
            }
        }
    }
    // The file was opened without sharing, so it must be closed before the last notification for
    // the listener to be able to open it.
    if (_pOutFile)
        _pOutFile->Close();
    _Notify();
}

void OZRequest::_OnData(const char* arg_pChunk, uint32_t arg_nLength)
{
    // The file object exists only if a target path was given, so answer text is never appended to
    // a path: _sTarget either stays the path or grows from empty.
    if (_pOutFile)
        _pOutFile->Write(arg_pChunk, arg_nLength);
    else
        _sTarget += OZString::MultiByteToWide(std::string(arg_pChunk, arg_nLength), OZString::kEncodingUtf8);
}

void OZRequest::_Notify()
{
    // The lock is held during the callback, which is what makes Detach on another thread wait for
    // it. A critical section can be entered again by its owner, so a listener may call Detach from
    // inside OnInternet.
    EnterCriticalSection(&_csListener);
    if (_pListener)
        _pListener->OnInternet(this);
    LeaveCriticalSection(&_csListener);
}

}   // namespace Internet
