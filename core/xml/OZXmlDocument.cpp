#include "core/xml/OZXmlDocument.h"

#include <windows.h>
#include <io.h>

#include <tinyxml.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// TinyXML parses, copies, prints and deletes elements recursively: a document nested thousands of
// levels deep (a damaged or hostile file) would overflow the stack. No document of the program comes
// near this depth; deeper ones are refused.
const size_t kMaxDepth = 256;

// A walk through the text by the rules of TinyXML's parser, without recursion: where each kind of
// markup ends (a processing instruction or unknown markup at its first '>', a declaration after its
// quoted values, comments, CDATA), the white space and multi-byte steps of the encoding the parser
// settles on, and where the parser gives up. It answers whether the elements nest deeper than
// kMaxDepth before the parser would stop, so that deep documents are refused before the parser
// (whose work grows with the square of the depth) sees them.
class OZNestingScan
{
public:
    explicit OZNestingScan(const char* arg_pszText) : _pszText(arg_pszText)
    {
        if (Byte(arg_pszText, 0) == 0xEF && Byte(arg_pszText, 1) == 0xBB && Byte(arg_pszText, 2) == 0xBF)
            _nEncoding = kUtf8;
    }

    bool IsBounded()
    {
        size_t nDepth = 0;
        const char* p = _SkipWhite(_pszText);
        while (p && *p)
        {
            if (*p != '<')
            {
                if (nDepth == 0)
                    break;   // text outside the root: the parser stops reading
                p = _Text(p);
            }
            else if (nDepth > 0 && p[1] == '/')
            {
                // An end tag: the name right after "</", white space, '>'.
                p = _Name(p + 2);
                p = p ? _SkipWhite(p) : nullptr;
                if (!p || *p != '>')
                    break;
                ++p;
                --nDepth;
            }
            else if (_StartsWith(p, "<?xml", true))
                p = _Declaration(p, nDepth == 0);
            else if (_StartsWith(p, "<!--", false))
                p = _Until(p + 4, "-->", true);
            else if (_StartsWith(p, "<![CDATA[", false))
            {
                p = _Until(p + 9, "]]>", false);
                p = p && *p ? p : nullptr;
            }
            else if (p[1] != '!' && (IsAlpha(Byte(p, 1)) || p[1] == '_'))
            {
                bool bOpen = false;
                p = _StartTag(p, &bOpen);
                if (bOpen && ++nDepth > kMaxDepth)
                    return false;
            }
            else
            {
                // Unknown markup: up to its first '>'.
                for (++p; *p && *p != '>'; ++p)
                {
                }
                if (*p)
                    ++p;
            }
            p = p ? _SkipWhite(p) : nullptr;
        }
        return true;
    }

private:
    enum
    {
        kUnknown,
        kUtf8,
        kLegacy
    };

    static unsigned Byte(const char* arg_p, size_t arg_n) { return static_cast<unsigned char>(arg_p[arg_n]); }
    static bool IsWhite(char arg_c)
    {
        return arg_c == ' ' || arg_c == '\t' || arg_c == '\n' || arg_c == '\v' || arg_c == '\f' || arg_c == '\r';
    }
    // Bytes from 127 up count as letters, as the parser takes them.
    static bool IsAlpha(unsigned arg_n) { return arg_n >= 127 || std::isalpha(static_cast<int>(arg_n)); }
    static bool IsAlphaNum(unsigned arg_n) { return arg_n >= 127 || std::isalnum(static_cast<int>(arg_n)); }
    static bool IsHex(char arg_c) { return std::isxdigit(static_cast<unsigned char>(arg_c)) != 0; }

    static bool _StartsWith(const char* arg_p, const char* arg_pszWhat, bool arg_bAnyCase)
    {
        for (; *arg_pszWhat; ++arg_p, ++arg_pszWhat)
        {
            const char c = arg_bAnyCase ? static_cast<char>(std::tolower(static_cast<unsigned char>(*arg_p))) : *arg_p;
            if (!*arg_p || c != *arg_pszWhat)
                return false;
        }
        return true;
    }

    const char* _SkipWhite(const char* arg_p) const
    {
        for (;;)
        {
            // In UTF-8 the parser also passes over byte-order marks and the two non-characters.
            if (_nEncoding == kUtf8 && Byte(arg_p, 0) == 0xEF &&
                ((Byte(arg_p, 1) == 0xBB && Byte(arg_p, 2) == 0xBF) ||
                 (Byte(arg_p, 1) == 0xBF && (Byte(arg_p, 2) == 0xBE || Byte(arg_p, 2) == 0xBF))))
                arg_p += 3;
            else if (IsWhite(*arg_p))
                ++arg_p;
            else
                return arg_p;
        }
    }

    // A name: a letter or '_', then letters, digits, '_', '-', '.', ':'. Null when none starts here.
    static const char* _Name(const char* arg_p)
    {
        if (!IsAlpha(Byte(arg_p, 0)) && *arg_p != '_')
            return nullptr;
        while (*arg_p &&
               (IsAlphaNum(Byte(arg_p, 0)) || *arg_p == '_' || *arg_p == '-' || *arg_p == '.' || *arg_p == ':'))
            ++arg_p;
        return arg_p;
    }

    // One character of text or of a quoted value: an entity reference, a whole UTF-8 sequence (its
    // lead byte decides the length, whatever follows), or one byte. Null where the parser fails.
    const char* _Step(const char* arg_p) const
    {
        const unsigned nLead = Byte(arg_p, 0);
        size_t nLength = 1;
        if (_nEncoding == kUtf8)
            nLength = nLead >= 0xF0 ? (nLead <= 0xF4 ? 4 : 1) : nLead >= 0xE0 ? 3 : nLead >= 0xC2 ? 2 : 1;
        if (nLength > 1)
        {
            for (size_t i = 1; i < nLength; ++i)
            {
                if (!arg_p[i])
                    return nullptr;   // the parser would step past the end of the text
            }
            return arg_p + nLength;
        }
        if (*arg_p != '&' || arg_p[1] != '#' || !arg_p[2])
            return arg_p + 1;   // named references have no '<' to hide
        // A numeric reference runs to the next ';' and must hold only digits of its base.
        const bool bHex = arg_p[2] == 'x';
        if (bHex && !arg_p[3])
            return nullptr;
        const char* pEnd = std::strchr(arg_p + (bHex ? 3 : 2), ';');
        if (!pEnd)
            return nullptr;
        for (const char* q = pEnd - 1; *q != (bHex ? 'x' : '#'); --q)
        {
            if (bHex ? !IsHex(*q) : !(*q >= '0' && *q <= '9'))
                return nullptr;
        }
        return pEnd + 1;
    }

    // Up to the end text (kept or passed over); null when it is missing and the parser fails there.
    static const char* _Until(const char* arg_p, const char* arg_pszEnd, bool arg_bEndMayMiss)
    {
        const char* pFound = std::strstr(arg_p, arg_pszEnd);
        if (!pFound)
            return arg_bEndMayMiss ? arg_p + std::strlen(arg_p) : nullptr;
        return pFound + std::strlen(arg_pszEnd);
    }

    // Text in an element: up to the next '<' that no multi-byte character swallows.
    const char* _Text(const char* arg_p) const
    {
        while (arg_p && *arg_p && *arg_p != '<')
            arg_p = IsWhite(*arg_p) ? arg_p + 1 : _Step(arg_p);
        return arg_p && *arg_p ? arg_p : nullptr;
    }

    // name = value, the value quoted or bare; *arg_psValue receives a quoted value's text.
    const char* _Attribute(const char* arg_p, std::string* arg_psValue) const
    {
        arg_p = _Name(_SkipWhite(arg_p));
        if (!arg_p || !*arg_p)
            return nullptr;
        arg_p = _SkipWhite(arg_p);
        if (*arg_p != '=')
            return nullptr;
        arg_p = _SkipWhite(arg_p + 1);
        if (!*arg_p)
            return nullptr;
        if (*arg_p == '"' || *arg_p == '\'')
        {
            const char cQuote = *arg_p++;
            const char* pStart = arg_p;
            while (arg_p && *arg_p && *arg_p != cQuote)
                arg_p = _Step(arg_p);
            if (!arg_p || !*arg_p || !arg_p[1])
                return nullptr;
            if (arg_psValue)
                arg_psValue->assign(pStart, arg_p);
            return arg_p + 1;
        }
        for (; *arg_p && !IsWhite(*arg_p) && *arg_p != '/' && *arg_p != '>'; ++arg_p)
        {
            if (*arg_p == '"' || *arg_p == '\'')
                return nullptr;
        }
        return arg_p;
    }

    // "<?xml" and its version, encoding and standalone values up to '>'; anything else in it is
    // passed over a word at a time. A declaration at the top settles the encoding, as in the parser.
    const char* _Declaration(const char* arg_p, bool arg_bTop)
    {
        arg_p += 5;
        while (*arg_p)
        {
            if (*arg_p == '>')
                return arg_p + 1;
            arg_p = _SkipWhite(arg_p);
            if (!*arg_p)
                break;
            if (_StartsWith(arg_p, "version", true) || _StartsWith(arg_p, "standalone", true))
                arg_p = _Attribute(arg_p, nullptr);
            else if (_StartsWith(arg_p, "encoding", true))
            {
                std::string sEncoding;
                arg_p = _Attribute(arg_p, &sEncoding);
                if (arg_p && arg_bTop && _nEncoding == kUnknown)
                {
                    for (char& c : sEncoding)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    _nEncoding = sEncoding.empty() || sEncoding == "UTF-8" || sEncoding == "UTF8" ? kUtf8 : kLegacy;
                }
            }
            else
            {
                while (*arg_p && *arg_p != '>' && !IsWhite(*arg_p))
                    ++arg_p;
            }
            if (!arg_p)
                return nullptr;
        }
        return nullptr;
    }

    // A start tag: its name and attributes, then "/>" (an empty element) or '>' (*arg_pbOpen set).
    const char* _StartTag(const char* arg_p, bool* arg_pbOpen) const
    {
        arg_p = _Name(_SkipWhite(arg_p + 1));
        while (arg_p && *arg_p)
        {
            arg_p = _SkipWhite(arg_p);
            if (*arg_p == '/')
                return arg_p[1] == '>' ? arg_p + 2 : nullptr;
            if (*arg_p == '>')
            {
                *arg_pbOpen = true;
                return arg_p + 1;
            }
            if (*arg_p)
                arg_p = _Attribute(arg_p, nullptr);
        }
        return nullptr;
    }

    const char* _pszText;
    int _nEncoding = kUnknown;
};

// Should the walk above and the parser ever differ, the parser still cannot overflow the stack: it
// runs where the stack holds the deepest nesting the text could hold (every level starts at a '<'),
// on the calling thread when its stack has that room left, else on a thread of its own whose stack
// is reserved for it (not committed: the memory is only taken as deep as the parser goes). The tree
// it built is then measured, and one deeper than kMaxDepth is deleted there too.
const size_t kStackPerLevel = 1024;
const size_t kStackBase = 256 << 10;

// The stack left below the caller's frame on this thread.
size_t StackLeft()
{
    MEMORY_BASIC_INFORMATION info = {};
    const char* pHere = reinterpret_cast<const char*>(&info);
    if (!VirtualQuery(pHere, &info, sizeof(info)))
        return 0;
    return static_cast<size_t>(pHere - static_cast<const char*>(info.AllocationBase));
}

// The element nesting of a tree (its deepest element's level), counted without recursion.
size_t DepthOf(const TiXmlNode* arg_pRoot)
{
    size_t nDeepest = 0;
    size_t nDepth = 1;   // the level of pNode
    const TiXmlNode* pNode = arg_pRoot->FirstChild();
    while (pNode)
    {
        if (pNode->ToElement() && nDepth > nDeepest)
            nDeepest = nDepth;
        if (pNode->FirstChild())
        {
            pNode = pNode->FirstChild();
            ++nDepth;
            continue;
        }
        while (pNode != arg_pRoot && !pNode->NextSibling())
        {
            pNode = pNode->Parent();
            --nDepth;
        }
        pNode = pNode == arg_pRoot ? nullptr : pNode->NextSibling();
    }
    return nDeepest;
}

struct OZParseJob
{
    TiXmlDocument* pDocument;
    FILE* pFile;           // read with the document's own file reader when set
    const char* pszText;   // else parsed from this text
    bool bLoaded;
};

DWORD WINAPI ParseOnDeepStack(void* arg_pJob)
{
    OZParseJob& rJob = *static_cast<OZParseJob*>(arg_pJob);
    TiXmlDocument& rDocument = *rJob.pDocument;
    if (rJob.pFile)
        rJob.bLoaded = rDocument.LoadFile(rJob.pFile);
    else
    {
        rDocument.Parse(rJob.pszText, nullptr, TIXML_DEFAULT_ENCODING);
        rJob.bLoaded = !rDocument.Error();
    }
    // A failed parse may have left a part of the tree: nothing of it stays.
    if (!rJob.bLoaded || DepthOf(&rDocument) > kMaxDepth)
    {
        rDocument.Clear();
        rJob.bLoaded = false;
    }
    return 0;
}

// Parses on a thread whose stack holds one level for every '<' of the text. False when the parse
// failed, the tree is too deep or the thread could not be made; the document is then empty.
bool ParseBounded(OZParseJob& arg_rJob, const char* arg_pText, size_t arg_nLength)
{
    size_t nOpenings = 0;
    for (const char* p = arg_pText; (p = static_cast<const char*>(std::memchr(p, '<', arg_pText + arg_nLength - p)));
         ++p)
        ++nOpenings;
    const size_t nStack = kStackBase + nOpenings * kStackPerLevel;
    arg_rJob.bLoaded = false;
    if (!OZNestingScan(arg_pText).IsBounded())
    {
        arg_rJob.pDocument->Clear();
        return false;
    }
    // The stack's last pages are its guard: keep clear of them as well.
    if (nStack + kStackBase <= StackLeft())
    {
        ParseOnDeepStack(&arg_rJob);
        return arg_rJob.bLoaded;
    }
    HANDLE hThread =
        CreateThread(nullptr, nStack, &ParseOnDeepStack, &arg_rJob, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!hThread)
    {
        arg_rJob.pDocument->Clear();
        return false;
    }
    WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    return arg_rJob.bLoaded;
}

}   // namespace

OZXmlDocument::OZXmlDocument(const OZXmlDocument& arg_rOther) noexcept
    : _pnShares(arg_rOther._pnShares), _pDocument(arg_rOther._pDocument), _bLoaded(arg_rOther._bLoaded)
{
    if (_pnShares)
        ++*_pnShares;
}

OZXmlDocument::OZXmlDocument(OZXmlDocument&& arg_rOther) noexcept
    : _pnShares(arg_rOther._pnShares), _pDocument(arg_rOther._pDocument), _bLoaded(arg_rOther._bLoaded)
{
    arg_rOther._pnShares = nullptr;
    arg_rOther._pDocument = nullptr;
    arg_rOther._bLoaded = 0;
}

OZXmlDocument& OZXmlDocument::operator=(const OZXmlDocument& arg_rOther) noexcept
{
    if (this == &arg_rOther)
        return *this;
    if (arg_rOther._pnShares)
        ++*arg_rOther._pnShares;
    _Release();
    _pnShares = arg_rOther._pnShares;
    _pDocument = arg_rOther._pDocument;
    _bLoaded = arg_rOther._bLoaded;
    return *this;
}

OZXmlDocument& OZXmlDocument::operator=(OZXmlDocument&& arg_rOther) noexcept
{
    if (this == &arg_rOther)
        return *this;
    _Release();
    _pnShares = arg_rOther._pnShares;
    _pDocument = arg_rOther._pDocument;
    _bLoaded = arg_rOther._bLoaded;
    arg_rOther._pnShares = nullptr;
    arg_rOther._pDocument = nullptr;
    arg_rOther._bLoaded = 0;
    return *this;
}

void OZXmlDocument::_Release() noexcept
{
    if (_pnShares && --*_pnShares == 0)
    {
        delete _pDocument;
        delete _pnShares;
    }
    _pnShares = nullptr;
    _pDocument = nullptr;
    _bLoaded = 0;
}

OZXmlDocument OZXmlDocument::New(const OZStrW& arg_sPath)
{
    OZXmlDocument doc;
    doc._pnShares = new uint32_t(1);
    doc._pDocument = new TiXmlDocument();
    doc._pDocument->LinkEndChild(new TiXmlDeclaration("1.0", "utf-8", ""));
    if (!arg_sPath.empty())
        doc.Load(arg_sPath);
    return doc;
}

bool OZXmlDocument::Load(const OZStrW& arg_sPath)
{
    if (!_pDocument)
        return false;
    // Whatever happens below, the document holds only what this load read.
    _pDocument->Clear();
    _bLoaded = 0;
    if (arg_sPath.empty())
        return false;
    FILE* pFile = _wfopen(arg_sPath.c_str(), L"rb");
    if (!pFile)
        return false;
    // Read once to size the parser's stack; TinyXML reads the file again from its beginning.
    std::vector<char> vText;
    char acChunk[65536];
    for (size_t nRead; (nRead = std::fread(acChunk, 1, sizeof(acChunk), pFile)) > 0;)
        vText.insert(vText.end(), acChunk, acChunk + nRead);
    const size_t nLength = vText.size();
    vText.push_back(0);   // the parser, too, reads up to the first zero byte
    OZParseJob job = {_pDocument, pFile, nullptr, false};
    _bLoaded = ParseBounded(job, vText.data(), nLength) ? 1 : 0;
    std::fclose(pFile);
    return _bLoaded != 0;
}

bool OZXmlDocument::Save(const OZStrW& arg_sPath) const
{
    if (!_pDocument || arg_sPath.empty())
        return false;
    const OZStrW sTemp = arg_sPath + L".tmp";
    FILE* pFile = _wfopen(sTemp.c_str(), L"w");
    if (!pFile)
        return false;
    bool bWritten = _pDocument->SaveFile(pFile);
    // On the disk before the rename: a power failure after the replace must not leave an empty file.
    bWritten = bWritten && std::fflush(pFile) == 0 && _commit(_fileno(pFile)) == 0;
    bWritten = (std::fclose(pFile) == 0) && bWritten;
    if (bWritten)
        bWritten =
            MoveFileExW(sTemp.c_str(), arg_sPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!bWritten)
        DeleteFileW(sTemp.c_str());
    return bWritten;
}

bool OZXmlDocument::Parse(const std::string& arg_sText)
{
    if (!_pDocument)
        return false;
    _pDocument->Clear();
    _bLoaded = 0;
    OZParseJob job = {_pDocument, nullptr, arg_sText.c_str(), false};
    _bLoaded = ParseBounded(job, arg_sText.c_str(), std::strlen(arg_sText.c_str())) ? 1 : 0;
    return _bLoaded != 0;
}

std::string OZXmlDocument::ToString() const
{
    if (!_pDocument)
        return std::string();
    TiXmlPrinter printer;
    _pDocument->Accept(&printer);
    return printer.Str();
}

void OZXmlDocument::AppendRoot(const OZXmlElement& arg_rElement)
{
    if (_pDocument && arg_rElement.IsValid())
        _pDocument->InsertEndChild(*arg_rElement.PElement());
}

OZXmlElement OZXmlDocument::GetRoot() const
{
    if (!_pDocument || !_bLoaded)
        return OZXmlElement();
    return OZXmlElement(_pDocument->RootElement());
}
