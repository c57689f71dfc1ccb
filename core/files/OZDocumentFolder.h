#pragma once
// The folder of the document being read (a project, rack, device or workspace file): a name inside
// it that is not whole is relative to that file, never to the current folder. Whoever reads such a
// file names it for the scope of building from it:
//
//     OZDocumentFolder scope(sPath);
//     ... build from the document's elements ...
//
// Scopes nest (the innermost counts); each thread has its own.
#include "core/text/OZStrW.h"

class OZDocumentFolder
{
public:
    explicit OZDocumentFolder(const OZStrW& arg_sDocument);
    ~OZDocumentFolder();
    OZDocumentFolder(const OZDocumentFolder&) = delete;
    OZDocumentFolder& operator=(const OZDocumentFolder&) = delete;

    // A path read from the document being read, made whole against its folder
    // (OZFileSystem::WholePath). Outside every read (a document held in memory: the clipboard, the
    // history) the names were made whole when they entered and pass as they are.
    static OZStrW WholePath(const OZStrW& arg_sName);
    // A name read from the document that names either an entry or a file (a take: an embedded
    // file's name or a path; a background: a skin's image or a file): a plain name
    // (OZFileSystem::IsEntryName) stays what it is, any other is a path made whole as above.
    static OZStrW WholeName(const OZStrW& arg_sName);

private:
    OZStrW _sFolder;
    const OZDocumentFolder* _pOuter;
};
