/*
 * Wraps a TinyXML tree in a counted handle: copies name the same tree, and the last handle to let
 * go deletes it. The count is a plain integer, so handles to one tree must not be copied or
 * dropped on several threads at once. The loaded flag belongs to each handle: a Load or Parse
 * through one changes the tree for all its copies but the flag only in itself.
 */
#include "core/OZXmlDocument.h"

#include <windows.h>

#include <tinyxml.h>

#include <cstdio>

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
    // When both handles already name one tree with 2 shares, the count goes 2, 3, 2 and nothing is
    // deleted.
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
    // The share moves over without touching the count, so the source must forget it or it would be
    // given back twice.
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
    // The result is ignored on purpose of use: when the path cannot be opened, the new document
    // keeps just its declaration and is ready for AppendRoot.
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
    // Reached only once the file is open; the early returns above leave both the tree and the flag
    // as they were.
    _bLoaded = _pDocument->LoadFile(pFile) ? 1 : 0;
    std::fclose(pFile);
    return _bLoaded != 0;
}

bool OZXmlDocument::Save(const OZStrW& arg_sPath) const
{
    if (!_pDocument || arg_sPath.empty())
        return false;
    // Written beside the target and then moved over it, so a failed write leaves the previous file
    // whole. The same folder keeps the move a rename within one volume.
    const OZStrW sTemp = arg_sPath + L".tmp";
    FILE* pFile = _wfopen(sTemp.c_str(), L"w");
    if (!pFile)
        return false;
    bool bWritten = _pDocument->SaveFile(pFile);
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // in the expression so that the file is closed even after a failed SaveFile.
    bWritten = (std::fclose(pFile) == 0) && bWritten;
    if (bWritten)
        bWritten = MoveFileExW(sTemp.c_str(), arg_sPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!bWritten)
        DeleteFileW(sTemp.c_str());
    return bWritten;
}

bool OZXmlDocument::Parse(const std::string& arg_sText)
{
    if (!_pDocument)
        return false;
    // Parse adds to the nodes already there, so the old ones go first; they are lost even when the
    // new text turns out to be malformed.
    _pDocument->Clear();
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
    // InsertEndChild stores a copy: the caller's element stays its own, and later changes to it do
    // not reach the document.
    if (_pDocument && arg_rElement.IsValid())
        _pDocument->InsertEndChild(*arg_rElement.PElement());
}

OZXmlElement OZXmlDocument::GetRoot() const
{
    if (!_pDocument || !_bLoaded)
        return OZXmlElement();
    return OZXmlElement(_pDocument->RootElement());
}
