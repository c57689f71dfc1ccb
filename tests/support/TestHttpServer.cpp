/*
 * Serves canned HTTP answers on the loopback address, so a test can act as the far end of a
 * client's requests. One thread accepts connections and gives each a thread of its own, which
 * reads a single request, asks the handler for the answer, records the request and sends the
 * answer in pieces. The handler, the recorded requests, the connection threads and the stopping
 * flag are shared under one mutex. A condition variable wakes tests waiting for requests and
 * connections held open until the stop.
 */
#include "support/TestHttpServer.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

// send may take only part of the data, so the rest is offered again until all is gone; false once
// the connection fails.
bool SendAll(SOCKET arg_socket, const std::string& arg_sData)
{
    size_t nSent = 0;
    while (nSent < arg_sData.size())
    {
        const int n = send(arg_socket, arg_sData.data() + nSent, static_cast<int>(arg_sData.size() - nSent), 0);
        if (n <= 0)
            return false;
        nSent += static_cast<size_t>(n);
    }
    return true;
}

std::string Lower(std::string arg_s)
{
    // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
    // which is undefined.
    std::transform(arg_s.begin(), arg_s.end(), arg_s.begin(), [](unsigned char c) { return std::tolower(c); });
    return arg_s;
}

const char* Reason(int arg_nStatus)
{
    switch (arg_nStatus)
    {
    case 200: return "OK";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}   // namespace

// The first line starting with the name and a colon wins, in any letter case; an absent header
// gives an empty string. For "Content-Length: 12" the prefix is 15 characters, the space is
// skipped and "12" is returned.
std::string TESTHTTPREQUEST::Header(const std::string& arg_sName) const
{
    const std::string sName = Lower(arg_sName) + ":";
    size_t nPos = 0;
    while (nPos < sHeaders.size())
    {
        size_t nEnd = sHeaders.find("\r\n", nPos);
        if (nEnd == std::string::npos)
            nEnd = sHeaders.size();
        const std::string sLine = sHeaders.substr(nPos, nEnd - nPos);
        if (Lower(sLine.substr(0, sName.size())) == sName)
        {
            size_t nValue = sName.size();
            while (nValue < sLine.size() && sLine[nValue] == ' ')
                ++nValue;
            return sLine.substr(nValue);
        }
        nPos = nEnd + 2;
    }
    return std::string();
}

TestHttpServer::TestHttpServer()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

TestHttpServer::~TestHttpServer()
{
    Stop();
    WSACleanup();
}

bool TestHttpServer::Start()
{
    _listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (_listen == INVALID_SOCKET)
        return false;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname reads back which, for Url.
    address.sin_port = 0;
    int nLength = sizeof(address);
    if (bind(_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(_listen, 16) != 0 ||
        getsockname(_listen, reinterpret_cast<sockaddr*>(&address), &nLength) != 0)
    {
        closesocket(_listen);
        _listen = INVALID_SOCKET;
        return false;
    }
    _nPort = ntohs(address.sin_port);
    _accepter = std::thread([this] { _Accept(); });
    return true;
}

void TestHttpServer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_bStopping)
            return;
        _bStopping = true;
    }
    // Releases the stalled answers, whose threads are joined below. The mutex is already free
    // here, since those threads need it to finish.
    _changed.notify_all();
    if (_listen != INVALID_SOCKET)
    {
        closesocket(_listen);
        _listen = INVALID_SOCKET;
    }
    if (_accepter.joinable())
        _accepter.join();
    // With the accepting thread joined, nothing adds to this list any more, so it is walked
    // without the lock.
    for (std::thread& connection : _vConnections)
        connection.join();
    _vConnections.clear();
}

std::wstring TestHttpServer::Url() const
{
    return L"http://127.0.0.1:" + std::to_wstring(_nPort);
}

void TestHttpServer::SetHandler(HANDLER arg_handler)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _handler = std::move(arg_handler);
}

std::vector<TESTHTTPREQUEST> TestHttpServer::Requests()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _vRequests;
}

// Counts all requests recorded so far, not just new ones; false when the time runs out first.
bool TestHttpServer::WaitForRequests(size_t arg_nCount, uint32_t arg_nMilliseconds)
{
    std::unique_lock<std::mutex> lock(_mutex);
    return _changed.wait_for(lock, std::chrono::milliseconds(arg_nMilliseconds),
                             [&] { return _vRequests.size() >= arg_nCount; });
}

void TestHttpServer::_Accept()
{
    for (;;)
    {
        const SOCKET connection = accept(_listen, nullptr, nullptr);
        if (connection == INVALID_SOCKET)
            return;   // the listening socket was closed
        std::lock_guard<std::mutex> lock(_mutex);
        // Checked under the lock that also covers adding the thread, so no connection thread
        // starts once stopping is set.
        if (_bStopping)
        {
            closesocket(connection);
            return;
        }
        _vConnections.emplace_back([this, connection] { _Serve(connection); });
    }
}

void TestHttpServer::_Serve(SOCKET arg_socket)
{
    // A client that stops sending must not keep the server (and the test) waiting.
    DWORD nTimeout = 20000;
    setsockopt(arg_socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&nTimeout), sizeof(nTimeout));

    std::string sData;
    char achBuffer[8192];
    size_t nHeaderEnd = std::string::npos;
    while ((nHeaderEnd = sData.find("\r\n\r\n")) == std::string::npos)
    {
        const int n = recv(arg_socket, achBuffer, sizeof(achBuffer), 0);
        if (n <= 0)
        {
            closesocket(arg_socket);
            return;
        }
        sData.append(achBuffer, static_cast<size_t>(n));
    }
    TESTHTTPREQUEST request;
    const size_t nLineEnd = sData.find("\r\n");
    const std::string sLine = sData.substr(0, nLineEnd);
    const size_t nSpace1 = sLine.find(' ');
    const size_t nSpace2 = sLine.find(' ', nSpace1 + 1);
    request.sMethod = sLine.substr(0, nSpace1);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4.
    request.sPath = sLine.substr(nSpace1 + 1, nSpace2 - nSpace1 - 1);
    request.sHeaders = sData.substr(nLineEnd + 2, nHeaderEnd - nLineEnd - 2) + "\r\n";
    // Without the header this is 0 and no further body is awaited.
    const size_t nBodyLength = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    request.sBody = sData.substr(nHeaderEnd + 4);
    while (request.sBody.size() < nBodyLength)
    {
        const int n = recv(arg_socket, achBuffer, sizeof(achBuffer), 0);
        if (n <= 0)
            break;
        request.sBody.append(achBuffer, static_cast<size_t>(n));
    }

    TESTHTTPANSWER answer;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // The handler runs with the mutex held: calls come one at a time, and it must not call
        // this server's locking methods, which would deadlock.
        if (_handler)
            answer = _handler(request);
        _vRequests.push_back(request);
        _changed.notify_all();
        if (answer.bStall)
        {
            _changed.wait(lock, [this] { return _bStopping; });
            closesocket(arg_socket);
            return;
        }
    }

    size_t nTotal = 0;
    for (const std::string& sPiece : answer.vsPieces)
        nTotal += sPiece.size();
    std::string sHead = "HTTP/1.1 " + std::to_string(answer.nStatus) + " " + Reason(answer.nStatus) +
                        "\r\nConnection: close\r\nContent-Type: application/octet-stream\r\n";
    if (answer.bChunked)
        sHead += "Transfer-Encoding: chunked\r\n";
    else
        sHead += "Content-Length: " + std::to_string(nTotal + (answer.bCutShort ? 1 : 0)) + "\r\n";
    sHead += "\r\n";
    bool bOk = SendAll(arg_socket, sHead);
    for (size_t i = 0; bOk && i < answer.vsPieces.size(); ++i)
    {
        if (i > 0 && answer.nPauseMs)
            Sleep(answer.nPauseMs);
        const std::string& sPiece = answer.vsPieces[i];
        if (answer.bChunked)
        {
            char szSize[32];
            // Chunk sizes are hexadecimal: 26 bytes go out as "1a". An empty piece would read as
            // the closing chunk.
            snprintf(szSize, sizeof(szSize), "%zx\r\n", sPiece.size());
            bOk = SendAll(arg_socket, szSize + sPiece + "\r\n");
        }
        else
        {
            bOk = SendAll(arg_socket, sPiece);
        }
    }
    if (bOk && answer.bChunked)
        SendAll(arg_socket, "0\r\n\r\n");
    // Ends the sending side only; closing with unread input could reset the connection and lose
    // the answer's tail.
    shutdown(arg_socket, SD_SEND);
    // Let the client read to the end before the socket goes.
    while (recv(arg_socket, achBuffer, sizeof(achBuffer), 0) > 0)
    {
    }
    closesocket(arg_socket);
}
