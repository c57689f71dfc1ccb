#pragma once
// One exchange with a web server through WinINet: a GET whose answer goes into a text or a file, or
// a POST that uploads one file (or a caller's bytes) as a multipart form with Base64 content. A
// request runs at once on the caller's thread or on a thread of its own, and reports each received
// chunk and its end to an optional listener.
//
// Lifetime: the request holds a reference for its work and drops it when the work ends, so the
// creator may release its own reference at once. An owner that listens keeps its reference and
// calls Detach before it dies: after Detach returns the listener is never called again. The thread
// of an asynchronous request keeps the module holding this code loaded until it ends.
// Every network step has a finite time-out (SetTimeout), so no request, and no crash report, waits
// forever for a stalled server.
#include "core/text/OZBuffer.h"
#include "core/objects/OZInterface.h"
#include "core/internet/OZInternet.h"
#include "core/text/OZStrW.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

class OZFile;

namespace Internet {

class OZRequest : public virtual OZInterface
{
public:
    enum : uint32_t
    {
        kStateIdle = 0,   // not (yet) answered with status 200
        kStateFailed = 1,
        kStateReceiving = 2,
        kStateDone = 3,
    };

    class IOnInternet : public virtual IInterface
    {
    public:
        // Called on the request's thread: with state 2 after each chunk, then once with the final
        // state (3 done, 1 failed, 0 refused by the server). Read the request's target text, byte
        // counts and state here. Must not wait for a thread that may be calling Detach.
        virtual void OnInternet(OZRequest* arg_pRequest) = 0;
    };

    // A GET into arg_sTarget (a file path; empty: the answer's text is collected), or, with an upload
    // file path, a POST of that file. With arg_bAsync 0 the exchange has ended, and the listener has
    // been called, when the constructor returns. arg_bCache 0 keeps the answer out of the cache.
    OZRequest(const OZStrW& arg_sUrl, uint32_t arg_bAsync, const OZStrW& arg_sTarget, IOnInternet* arg_pListener,
              uint32_t arg_bCache, const OZStrW& arg_sUploadPath = OZStrW());
    // A POST of the caller's bytes, which the request reads while it runs and never frees: the caller
    // keeps them valid until the request has ended.
    OZRequest(const OZStrW& arg_sUrl, uint32_t arg_bAsync, const OZBuffer& arg_rUpload, const OZStrW& arg_sTarget,
              IOnInternet* arg_pListener, uint32_t arg_bCache);
    ~OZRequest() override;

    OZRequest(const OZRequest&) = delete;
    OZRequest& operator=(const OZRequest&) = delete;

    // The listener is never called after this returns (a call under way is waited for, unless it is
    // the caller's own call on the request's thread).
    void Detach();

    uint32_t GetState() const { return _nState.load(std::memory_order_acquire); }
    uint64_t GetReceived() const { return _nReceived.load(std::memory_order_acquire); }
    // The server's Content-Length, 0 when it sent none.
    uint64_t GetContentLength() const { return _nContentLength.load(std::memory_order_acquire); }
    // The answer's text (or the target file's path). Read it in the listener or once the state is 3.
    const OZStrW& GetTarget() const { return _sTarget; }
    const OZStrW& GetUrl() const { return _sUrl; }
    uint32_t GetScheme() const { return _nScheme; }
    const OZStrW& GetHost() const { return _sHost; }
    const OZStrW& GetPath() const { return _sPath; }

    // The time-out of every connect, send and receive step of requests started afterwards.
    static void SetTimeout(uint32_t arg_nMilliseconds);
    static uint32_t GetTimeout();

    // The multipart upload of arg_nSize bytes: the extra request header (no line end) and the body.
    static void _BuildMultipart(const uint8_t* arg_pData, uint64_t arg_nSize, std::string& arg_rsHeader,
                                std::string& arg_rsBody);

private:
    void _Start(uint32_t arg_bAsync);
    static DWORD WINAPI _ThreadProc(void* arg_pRequest);
    void _Run();
    bool _PrepareFiles();
    void _Send();
    void _OnData(const char* arg_pChunk, uint32_t arg_nLength);
    void _Notify();

    uint32_t _nScheme = kSchemeUnknown;
    OZStrW _sUrl;
    OZStrW _sHost;
    OZStrW _sPath;
    uint32_t _bCache = 0;
    // The bytes to upload: the caller's, or _bufUploadFile's once the upload file is read.
    const uint8_t* _pUpload = nullptr;
    uint64_t _nUploadSize = 0;
    OZBuffer _bufUploadFile;
    IOnInternet* _pListener = nullptr;
    CRITICAL_SECTION _csListener;
    std::atomic<uint64_t> _nReceived{0};
    std::atomic<uint64_t> _nContentLength{0};
    OZStrW _sUploadPath;
    OZStrW _sTarget;
    std::atomic<uint32_t> _nState{kStateIdle};
    OZFile* _pOutFile = nullptr;
    HANDLE _hThread = nullptr;
    // The module whose code the worker runs, referenced by the worker until it exits.
    HMODULE _hModule = nullptr;

    static std::atomic<uint32_t> _snTimeout;
};

}   // namespace Internet
