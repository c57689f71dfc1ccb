#include "core/xml/OZXmlDocument.h"

#include "core/files/OZFileSystem.h"

#include <windows.h>
#include <io.h>

#include <tinyxml.h>
#ifndef TIXML_MAX_ELEMENT_DEPTH
#error "TinyXML was built without the project's patch: run scripts/setup"
#endif

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// TinyXML parses, copies, prints and deletes elements recursively, and its parse slows down with the
// square of the depth: its parser, as the project builds it (scripts/patches/tinyxml.patch), refuses
// elements nested deeper than this, so every tree it builds is shallow enough for any thread's stack.
// No document of the program comes near this depth.
const size_t kMaxDepth = TIXML_MAX_ELEMENT_DEPTH;

// A walk through the text by the rules of TinyXML's parser, without recursion: where each kind of
// markup ends (a processing instruction or unknown markup at its first '>', a declaration after its
// quoted values, comments, CDATA), the white space and multi-byte steps of the encoding the parser
// settles on, and where the parser gives up. It answers whether the elements nest deeper than
// kMaxDepth before the parser would stop: a deep document is then refused before any of it is
// parsed. Only a first refusal: the parser's own limit is what holds, so the walk must never refuse
// a text the parser reads as shallow.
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
    // *arg_psValue, when given, receives the character as the parser stores it before it has settled
    // on an encoding (one byte per reference; the only case whose value the scan needs).
    const char* _Step(const char* arg_p, std::string* arg_psValue = nullptr) const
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
                    return nullptr;   // the parser refuses a sequence that the end of the text cuts
            }
            if (arg_psValue)
                arg_psValue->append(arg_p, nLength);
            return arg_p + nLength;
        }
        if (*arg_p != '&')
        {
            if (arg_psValue)
                *arg_psValue += *arg_p;
            return arg_p + 1;
        }
        if (arg_p[1] != '#' || !arg_p[2])
        {
            // The five named references; any other '&' is dropped from the value.
            static const char* const s_apszNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
            static const char s_acNamed[] = "&<>\"'";
            for (size_t i = 0; i < 5; ++i)
            {
                const size_t nNamed = std::strlen(s_apszNamed[i]);
                if (std::strncmp(arg_p, s_apszNamed[i], nNamed) == 0)
                {
                    if (arg_psValue)
                        *arg_psValue += s_acNamed[i];
                    return arg_p + nNamed;
                }
            }
            return arg_p + 1;
        }
        // A numeric reference runs to the next ';' and holds only digits of its base back to the
        // nearest 'x' or '#' before that ';' (the parser reads it from its end).
        const bool bHex = arg_p[2] == 'x';
        if (bHex && !arg_p[3])
            return nullptr;
        const char* pEnd = std::strchr(arg_p + (bHex ? 3 : 2), ';');
        if (!pEnd)
            return nullptr;
        uint32_t nValue = 0;
        uint32_t nUnit = 1;
        for (const char* q = pEnd - 1; *q != (bHex ? 'x' : '#'); --q)
        {
            if (bHex ? !IsHex(*q) : !(*q >= '0' && *q <= '9'))
                return nullptr;
            const uint32_t nDigit = *q <= '9' ? *q - '0' : (*q | 0x20) - 'a' + 10;
            nValue += nUnit * nDigit;
            nUnit *= bHex ? 16 : 10;
        }
        if (arg_psValue)
            *arg_psValue += static_cast<char>(nValue);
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

    // name = value, the value quoted or bare; *arg_psValue receives the value as _Step stores it.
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
            while (arg_p && *arg_p && *arg_p != cQuote)
                arg_p = _Step(arg_p, arg_psValue);
            if (!arg_p || !*arg_p || !arg_p[1])
                return nullptr;
            return arg_p + 1;
        }
        for (; *arg_p && !IsWhite(*arg_p) && *arg_p != '/' && *arg_p != '>'; ++arg_p)
        {
            if (*arg_p == '"' || *arg_p == '\'')
                return nullptr;
            if (arg_psValue)
                *arg_psValue += *arg_p;   // a bare value is taken as it stands
        }
        return arg_p;
    }

    // "<?xml" and its version, encoding and standalone values up to '>'; anything else in it is
    // passed over a word at a time. The first declaration at the top settles the encoding as the
    // parser does, once it is complete: by its last encoding value (up to a zero character), UTF-8
    // when there is none, it is empty or it starts with "UTF-8" or "UTF8" in any case, else a
    // single-byte encoding.
    const char* _Declaration(const char* arg_p, bool arg_bTop)
    {
        const bool bSettles = arg_bTop && _nEncoding == kUnknown;
        std::string sEncoding;
        arg_p += 5;
        while (*arg_p)
        {
            if (*arg_p == '>')
            {
                if (bSettles)
                {
                    sEncoding.resize(std::strlen(sEncoding.c_str()));
                    _nEncoding = sEncoding.empty() || _StartsWith(sEncoding.c_str(), "utf-8", true) ||
                                         _StartsWith(sEncoding.c_str(), "utf8", true)
                                     ? kUtf8
                                     : kLegacy;
                }
                return arg_p + 1;
            }
            arg_p = _SkipWhite(arg_p);
            if (!*arg_p)
                break;
            if (_StartsWith(arg_p, "version", true) || _StartsWith(arg_p, "standalone", true))
                arg_p = _Attribute(arg_p, nullptr);
            else if (_StartsWith(arg_p, "encoding", true))
            {
                sEncoding.clear();
                arg_p = _Attribute(arg_p, bSettles ? &sEncoding : nullptr);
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

// TinyXML's file reader turns CR LF and a lone CR into LF before it parses: a file's text is made
// the same here, so that the scan and the parser read the same bytes.
void NormaliseLineBreaks(std::vector<char>& arg_rvText)
{
    size_t nTo = 0;
    for (size_t nFrom = 0; nFrom < arg_rvText.size(); ++nFrom)
    {
        if (arg_rvText[nFrom] == '\r')
        {
            arg_rvText[nTo++] = '\n';
            if (nFrom + 1 < arg_rvText.size() && arg_rvText[nFrom + 1] == '\n')
                ++nFrom;
        }
        else
            arg_rvText[nTo++] = arg_rvText[nFrom];
    }
    arg_rvText.resize(nTo);
}

// Parses the text (up to its first zero byte) into the emptied document. False when the scan refuses
// it, the parser fails (a refused depth included) or no root element was read (a document type with
// an internal subset ends the parse before the root); nothing of such a text stays in the document.
bool ParseChecked(TiXmlDocument& arg_rDocument, const char* arg_pszText)
{
    arg_rDocument.Clear();
    if (!OZNestingScan(arg_pszText).IsBounded())
        return false;
    arg_rDocument.Parse(arg_pszText, nullptr, TIXML_DEFAULT_ENCODING);
    if (arg_rDocument.Error() || !arg_rDocument.RootElement())
    {
        arg_rDocument.Clear();
        return false;
    }
    return true;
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
    FILE* pFile = _wfopen(OZFileSystem::SystemPath(arg_sPath).c_str(), L"rb");
    if (!pFile)
        return false;
    std::vector<char> vText;
    char acChunk[65536];
    for (size_t nRead; (nRead = std::fread(acChunk, 1, sizeof(acChunk), pFile)) > 0;)
        vText.insert(vText.end(), acChunk, acChunk + nRead);
    const bool bRead = !std::ferror(pFile);
    std::fclose(pFile);
    if (!bRead)
        return false;
    NormaliseLineBreaks(vText);
    vText.push_back(0);   // the parser reads up to the first zero byte
    _bLoaded = ParseChecked(*_pDocument, vText.data()) ? 1 : 0;
    return _bLoaded != 0;
}

bool OZXmlDocument::Save(const OZStrW& arg_sPath) const
{
    if (!_pDocument || arg_sPath.empty())
        return false;
    const OZStrW sTemp = OZFileSystem::SiblingTempPath(arg_sPath);
    FILE* pFile = _wfopen(OZFileSystem::SystemPath(sTemp).c_str(), L"w");
    if (!pFile)
        return false;
    bool bWritten = _pDocument->SaveFile(pFile);
    // On the disk before the rename: a power failure after the replace must not leave an empty file.
    bWritten = bWritten && std::fflush(pFile) == 0 && _commit(_fileno(pFile)) == 0;
    bWritten = (std::fclose(pFile) == 0) && bWritten;
    if (bWritten)
        bWritten = MoveFileExW(OZFileSystem::SystemPath(sTemp).c_str(), OZFileSystem::SystemPath(arg_sPath).c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!bWritten)
        DeleteFileW(OZFileSystem::SystemPath(sTemp).c_str());
    return bWritten;
}

bool OZXmlDocument::Parse(const std::string& arg_sText)
{
    if (!_pDocument)
        return false;
    _bLoaded = ParseChecked(*_pDocument, arg_sText.c_str()) ? 1 : 0;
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
