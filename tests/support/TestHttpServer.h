#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the request, upload and crash-report tests: it records
// every request it receives and answers each as the test's handler says (status, body pieces sent
// with pauses, chunked transfer, a cut answer, or no answer at all until the server stops).
#include <winsock2.h>
#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TESTHTTPREQUEST
{
    std::string sMethod;
    std::string sPath;      // as sent, e.g. "/uploader.php?filename=x.html"
    std::string sHeaders;   // the header lines as sent
    std::string sBody;

    // The value of a header (name compared without case), empty when absent.
    std::string Header(const std::string& arg_sName) const;
};

struct TESTHTTPANSWER
{
    int nStatus = 200;
    std::vector<std::string> vsPieces;   // the body, sent piece by piece
    bool bChunked = false;               // pieces as chunks of a chunked transfer
    uint32_t nPauseMs = 0;               // between two pieces
    bool bCutShort = false;              // Content-Length claims one byte more than is sent
    bool bStall = false;                 // no answer until the server stops
};

class TestHttpServer
{
public:
    using HANDLER = std::function<TESTHTTPANSWER(const TESTHTTPREQUEST&)>;

    TestHttpServer();
    ~TestHttpServer();

    // Listens on a free port of 127.0.0.1; false when the socket cannot be made.
    bool Start();
    void Stop();
    uint16_t Port() const { return _nPort; }
    // "http://127.0.0.1:<port>"
    std::wstring Url() const;

    // Answers every request from now on (the default answers 200 with an empty body).
    void SetHandler(HANDLER arg_handler);
    std::vector<TESTHTTPREQUEST> Requests();
    // True once at least that many requests have been received completely.
    bool WaitForRequests(size_t arg_nCount, uint32_t arg_nMilliseconds);

private:
    void _Accept();
    void _Serve(SOCKET arg_socket);

    SOCKET _listen = INVALID_SOCKET;
    uint16_t _nPort = 0;
    std::thread _accepter;
    std::vector<std::thread> _vConnections;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<TESTHTTPREQUEST> _vRequests;
    HANDLER _handler;
    bool _bStopping = false;
};
