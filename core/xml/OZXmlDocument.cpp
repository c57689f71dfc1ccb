#include "core/xml/OZXmlDocument.h"

#include <windows.h>
#include <io.h>

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// TinyXML parses, copies, prints and deletes elements recursively: a document nested thousands of
// levels deep (a damaged or hostile file) would overflow the stack. No document of the program comes
// near this depth; deeper ones are refused before TinyXML sees them.
const size_t kMaxDepth = 256;

const char* FindText(const char* arg_p, const char* arg_pEnd, const char* arg_pszWhat)
{
    const size_t nLength = std::strlen(arg_pszWhat);
    for (; arg_p + nLength <= arg_pEnd; ++arg_p)
    {
        if (std::memcmp(arg_p, arg_pszWhat, nLength) == 0)
            return arg_p + nLength;
    }
    return arg_pEnd;
}

bool StartsWith(const char* arg_p, const char* arg_pEnd, const char* arg_pszWhat)
{
    const size_t nLength = std::strlen(arg_pszWhat);
    return static_cast<size_t>(arg_pEnd - arg_p) >= nLength && std::memcmp(arg_p, arg_pszWhat, nLength) == 0;
}

// The deepest element nesting of the text is at most kMaxDepth. Comments, CDATA sections, processing
// instructions and declarations are skipped, quoted attribute values may hold '>' and '/'.
bool IsNestingBounded(const char* arg_pText, size_t arg_nLength)
{
    const char* p = arg_pText;
    const char* const pEnd = arg_pText + arg_nLength;
    size_t nDepth = 0;
    while (p < pEnd)
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        if (StartsWith(p, pEnd, "<!--"))
            p = FindText(p + 4, pEnd, "-->");
        else if (StartsWith(p, pEnd, "<![CDATA["))
            p = FindText(p + 9, pEnd, "]]>");
        else if (StartsWith(p, pEnd, "<?"))
            p = FindText(p + 2, pEnd, "?>");
        else if (StartsWith(p, pEnd, "<!"))
            p = FindText(p + 2, pEnd, ">");
        else if (StartsWith(p, pEnd, "</"))
        {
            if (nDepth)
                --nDepth;
            p = FindText(p + 2, pEnd, ">");
        }
        else
        {
            // A start tag: up to its '>' outside quotes; "/>" closes it at once.
            char cQuote = 0;
            char cLast = 0;
            for (++p; p < pEnd; ++p)
            {
                if (cQuote)
                {
                    if (*p == cQuote)
                        cQuote = 0;
                }
                else if (*p == '"' || *p == '\'')
                    cQuote = *p;
                else if (*p == '>')
                    break;
                cLast = *p;
            }
            if (p < pEnd)
                ++p;
            if (cLast != '/' && ++nDepth > kMaxDepth)
                return false;
        }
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
    doc.Load(arg_sPath);
    return doc;
}

bool OZXmlDocument::Load(const OZStrW& arg_sPath)
{
    if (!_pDocument || arg_sPath.empty())
        return false;
    FILE* pFile = _wfopen(arg_sPath.c_str(), L"rb");
    if (!pFile)
        return false;
    // Read once for the nesting check; TinyXML reads the file again from its beginning.
    std::vector<char> vText;
    char acChunk[65536];
    for (size_t nRead; (nRead = std::fread(acChunk, 1, sizeof(acChunk), pFile)) > 0;)
        vText.insert(vText.end(), acChunk, acChunk + nRead);
    if (IsNestingBounded(vText.data(), vText.size()))
        _bLoaded = _pDocument->LoadFile(pFile) ? 1 : 0;
    else
    {
        _pDocument->Clear();
        _bLoaded = 0;
    }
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
    if (!IsNestingBounded(arg_sText.c_str(), std::strlen(arg_sText.c_str())))
        return false;
    _pDocument->Parse(arg_sText.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    _bLoaded = _pDocument->Error() ? 0 : 1;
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
