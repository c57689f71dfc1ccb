// The surface server's built-in loader and the readers of the image description file.
#include "WinGL/IWinGL.h"
#include "WinGL/OZSurfaceServer.h"
#include "core/files/OZFileSystem.h"
#include "core/text/OZString.h"
#include "core/xml/OZXmlDocument.h"
#include "core/xml/OZXmlElement.h"

#include <windows.h>

#include <tinyxml.h>

namespace WINGL {

namespace {

// Each single space ends a piece; the text after the last space is the last piece.
OZVector<std::string> SplitAtSpaces(const std::string& arg_sText)
{
    // Starting with one empty piece keeps back() valid and the result non-empty: "" gives one
    // empty piece, and "4  7" with two spaces gives "4", "" and "7".
    OZVector<std::string> vPieces(1);
    for (char c : arg_sText)
    {
        if (c == ' ')
            vPieces.emplace_back();
        else
            vPieces.back() += c;
    }
    return vPieces;
}

// The attribute's raw bytes, or null when the element or the attribute is missing.
const char* AttrText(const OZXmlElement& arg_rElement, const char* arg_pszName)
{
    // The bytes stay in the TinyXML element, so the pointer must not be used after the document is
    // gone.
    return arg_rElement.IsValid() ? arg_rElement.PElement()->Attribute(arg_pszName) : nullptr;
}

// The folder part of a path, up to and including its last separator (empty without one).
OZStrW FolderOf(const OZStrW& arg_sPath)
{
    const size_t nSlash = arg_sPath.find_last_of(L"\\/");
    // The separator is kept, so a file name can be appended directly: "img\a.xml" gives "img\".
    return nSlash == OZStrW::npos ? OZStrW() : OZStrW(arg_sPath.substr(0, nSlash + 1));
}

// The first directory entry matching the pattern; false when there is none.
bool FindFirst(const OZStrW& arg_sPattern, WIN32_FIND_DATAW& arg_rData)
{
    // With several matches, such as one name with two extensions, the file system's listing order
    // decides which one is taken.
    HANDLE hFind = FindFirstFileW(OZFileSystem::SystemPath(arg_sPattern).c_str(), &arg_rData);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    // One entry is enough; its data is already in arg_rData, so the search handle can be closed
    // here.
    FindClose(hFind);
    return true;
}

}   // namespace

OZStrW OZSurfaceServer::_ReadPath(const OZXmlElement& arg_rElement, const char* arg_pszName, const OZStrW& arg_sDefault)
{
    const char* pszText = AttrText(arg_rElement, arg_pszName);
    // The default stands in only for a missing attribute; one that is present but empty still
    // replaces it.
    return pszText ? OZString::MultiByteToWide(pszText, OZString::kEncodingAnsi) : arg_sDefault;
}

void OZSurfaceServer::_ReadPair(const OZXmlElement& arg_rElement, const char* arg_pszName, int32_t* arg_pnFirst,
                                int32_t* arg_pnSecond)
{
    *arg_pnFirst = 0;
    *arg_pnSecond = 0;
    const char* pszText = AttrText(arg_rElement, arg_pszName);
    if (!pszText)
        return;
    const OZVector<std::string> vPieces = SplitAtSpaces(pszText);
    // Each piece before the last overwrites the first value, so the last two pieces count: "4 7"
    // gives 4 and 7, "1 2 3" gives 2 and 3, and a lone "5" gives 0 and 5.
    for (size_t i = 0; i + 1 < vPieces.size(); ++i)
        *arg_pnFirst = _ParseInt(vPieces[i]);
    *arg_pnSecond = _ParseInt(vPieces.back());
}

void OZSurfaceServer::_ReadFrames(const OZXmlElement& arg_rElement, const char* arg_pszName, int32_t* arg_pnWidth,
                                  int32_t* arg_pnHeight, int32_t* arg_pnCount)
{
    *arg_pnWidth = 0;
    *arg_pnHeight = 0;
    *arg_pnCount = 1;
    const char* pszText = AttrText(arg_rElement, arg_pszName);
    if (!pszText)
        return;
    // The last piece is the count, whatever stands before it: "64 32 8" gives width 64, height 32
    // and count 8, "64 8" leaves the height 0, and "8" sets the count alone.
    const OZVector<std::string> vPieces = SplitAtSpaces(pszText);
    if (vPieces.size() >= 2)
        *arg_pnWidth = _ParseInt(vPieces[0]);
    if (vPieces.size() >= 3)
        *arg_pnHeight = _ParseInt(vPieces[1]);
    *arg_pnCount = _ParseInt(vPieces.back());
}

uint32_t OZSurfaceServer::_ReadBool(const OZXmlElement& arg_rElement, const char* arg_pszName)
{
    const char* pszText = AttrText(arg_rElement, arg_pszName);
    // The null test must come before the string is built. The match is exact, so "True" and "1"
    // both read as 0.
    return pszText && std::string(pszText) == "true" ? 1 : 0;
}

int32_t OZSurfaceServer::_ReadInt(const OZXmlElement& arg_rElement, const char* arg_pszName)
{
    if (!arg_rElement.IsValid())
        return 0;
    return arg_rElement.GetAttrInt(arg_pszName, nullptr, 0);
}

OZAutoInterface<ISurface> OZSurfaceServer::OnLoad(IWinGL* arg_piOwner, const OZVector<OZStrW>* arg_pvsImageFiles,
                                                  const OZStrW& arg_sName, int32_t arg_nWidth, int32_t arg_nHeight)
{
    if (arg_sName.empty() || !arg_piOwner)
        return {};
    WIN32_FIND_DATAW oFound;

    // An absolute path without extension: the first file of that name, without drawing attributes.
    if (!OZFileSystem::IsEntryName(arg_sName))
    {
        if (!FindFirst(arg_sName + L".*", oFound))
            return {};
        // The found entry carries a bare file name, so the folder is put back: "C:\img\logo" is
        // searched as "C:\img\logo.*" and may load "C:\img\logo.png".
        return arg_piOwner->CreateSurface(FolderOf(arg_sName) + oFound.cFileName, arg_nWidth, arg_nHeight);
    }

    // Only the first file of the list is consulted; a null or empty list leaves an empty path.
    const OZStrW sListFile = arg_pvsImageFiles && !arg_pvsImageFiles->empty() ? arg_pvsImageFiles->front() : OZStrW();
    OZXmlDocument oDocument = OZXmlDocument::New(sListFile);
    if (!oDocument.IsLoaded())
        return {};
    const OZXmlElement oRoot = oDocument.GetRoot();
    if (!oRoot.IsValid())
        return {};
    // Serves as the folder of each image element that has no "path" of its own.
    const OZStrW sRootFolder = _ReadPath(oRoot, "path", OZStrW());
    // The surface name doubles as the element's tag, so it has to be converted to the document's
    // narrow text.
    const std::string sTag = OZString::WideToMultiByte(arg_sName, OZString::kEncodingAnsi);
    if (sTag.empty())
        return {};
    const OZXmlElement oImage = oRoot.FirstChild(sTag.c_str());
    if (!oImage.IsValid())
        return {};

    // The element's text is the file name without its extension; the search below supplies the
    // extension.
    const OZStrW sBaseName = oImage.GetTextW();
    if (sBaseName.empty())
        return {};
    OZStrW sFolder = _ReadPath(oImage, "path", sRootFolder);
    // Left without values because both readers write all their outputs before they can return
    // early.
    int32_t nMarginX, nMarginY, nGlowX, nGlowY, nFrameWidth, nFrameHeight, nFrameCount;
    _ReadPair(oImage, "margins", &nMarginX, &nMarginY);
    _ReadPair(oImage, "glow", &nGlowX, &nGlowY);
    _ReadFrames(oImage, "frames", &nFrameWidth, &nFrameHeight, &nFrameCount);
    const uint32_t bPattern = _ReadBool(oImage, "pattern");

    // A folder starting with "." is relative to the description file's folder.
    if (!sFolder.empty() && sFolder[0] == L'.')
        sFolder = FolderOf(sListFile) + sFolder;

    // The attributes may be read only after a successful search has filled them, hence the order
    // of the tests. With the list at "C:\app\list.xml", folder ".\skin" and text "back", the
    // pattern is "C:\app\.\skin\back.*".
    if (!FindFirst(sFolder + L"\\" + sBaseName + L".*", oFound) || (oFound.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    OZAutoInterface<ISurface> piSurface =
        arg_piOwner->CreateSurface(sFolder + L"\\" + oFound.cFileName, arg_nWidth, arg_nHeight);
    // A failed load skips the attributes and passes the empty pointer on to the caller.
    if (piSurface.IsValid())
    {
        piSurface->SetMarginX(nMarginX);
        piSurface->SetMarginY(nMarginY);
        piSurface->SetGlowX(nGlowX);
        piSurface->SetGlowY(nGlowY);
        piSurface->SetFrameWidth(nFrameWidth);
        piSurface->SetFrameHeight(nFrameHeight);
        // Without a "frames" attribute this is 1 and the frame size stays 0 by 0.
        piSurface->SetFrameCount(static_cast<uint32_t>(nFrameCount));
        piSurface->SetPattern(bPattern);
    }
    return piSurface;
}

}   // namespace WINGL
