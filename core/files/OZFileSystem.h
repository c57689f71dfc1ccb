#pragma once
// Folders, path parts, file moves and copies, the shell (document types, opening documents and web
// pages) and the common file dialogs. Folder paths returned here end with one backslash; a path is
// split at its last separator (a backslash or a forward slash) and the last dot of the whole path.
// Failures give empty results and are never logged. The dialogs run through a replaceable seam
// (SetDialogs) so tests can answer them.
#include "app/OZVersion.h"
#include "core/text/OZBuffer.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstdint>
#include <string>

class OZFileSystem
{
public:
    // A scanned entry: a folder with the entries kept below it, or a file (no entries).
    struct FOLDERNODE
    {
        OZVector<FOLDERNODE> vEntries;
        OZStrW sPath;
    };

    // The system dialogs behind OpenFileDialog, SaveFileDialog and BrowseForFolder.
    class IDialogs : public virtual IInterface
    {
    public:
        // Fill the file buffer of the record and return true, or return false when cancelled.
        virtual bool ShowOpen(OPENFILENAMEW& arg_rofn) = 0;
        virtual bool ShowSave(OPENFILENAMEW& arg_rofn) = 0;
        // The chosen folder's path (no trailing backslash), or empty when cancelled.
        virtual OZStrW ShowBrowse(BROWSEINFOW& arg_rbi) = 0;
        // Why the last ShowOpen or ShowSave answered false (FNERR_BUFFERTOOSMALL: the file buffer was
        // too small, its first character holds the size needed); 0 for a cancel.
        virtual DWORD LastError() { return CommDlgExtendedError(); }
    };
    // Replaces the dialogs (not counted: the caller keeps them alive); null restores the system's.
    static void SetDialogs(IDialogs* arg_pDialogs);

    // ---- Folders ----
    static OZStrW GetSpecialFolder(int arg_nCsidl);
    static OZStrW GetPicturesFolder() { return GetSpecialFolder(CSIDL_MYPICTURES); }
    static OZStrW GetProgramFilesFolder() { return GetSpecialFolder(CSIDL_PROGRAM_FILES); }
    static OZStrW GetCommonFilesFolder() { return GetSpecialFolder(CSIDL_PROGRAM_FILES_COMMON); }
    static OZStrW GetDesktopFolder() { return GetSpecialFolder(CSIDL_DESKTOPDIRECTORY); }
    // %APPDATA%\<company>\<product>\, both levels created when missing.
    static OZStrW GetUserDataFolder(const OZStrW& arg_sCompany, const OZStrW& arg_sProduct);
    static OZStrW GetTempFolder();
    // Creates an empty file with a new name in the temp folder and returns its path.
    static OZStrW GetTempFileName(const OZStrW& arg_sPrefix);
    // The current folder, at any length. Only a name from the command line or a drop is read
    // against it, once, where it enters (WholePath).
    static OZStrW GetCurrentFolder();
    // The file of the named module (the executable for an empty name).
    static OZStrW GetModulePath(const OZStrW& arg_sModule);
    static OZStrW GetModuleFolder(const OZStrW& arg_sModule);
    // One level; an existing folder is fine.
    static void CreateFolder(const OZStrW& arg_sPath);

    // The form of a path to hand to the system, so that the program's own files work past 260
    // characters: made full as the system reads it (slashes, "." and ".." resolved, relative to the
    // current folder), then "\\?\X:\..." for a drive path and "\\?\UNC\server\share\..." for a
    // share. Already prefixed paths, device names and empty paths pass unchanged.
    static OZStrW SystemPath(const OZStrW& arg_sPath);

    // Whether a name the program keeps for a file (a deck's path, a project's path) names a file
    // embedded in an asset container rather than a path: an entry's name is a plain file name (not
    // empty, no separators, drive, stream or wildcard characters, no control characters, not "." or
    // "..", no trailing dot or blank, not a device name), which is also all a container accepts as
    // one. Anything else is a path: a drive's ("C:\..."), a share's ("\\server\share\..."), the
    // "\\?\" and "\\?\UNC\" forms, or a relative one with a folder. The one place that tells
    // them apart.
    static bool IsEntryName(const OZStrW& arg_sName);

    // A name from outside made whole once, where it enters, as the system reads it relative to the
    // folder it was given relative to: a name on the command line or in a drop to the current folder
    // (an empty folder), a name inside a project, rack, device or workspace file to that file's
    // folder (OZDocumentFolder); a dialog's answer is whole already. Relative names, "." and "..",
    // slashes and trailing dots and blanks are resolved as the system resolves them; a drive-relative
    // name ("C:x") is relative to the folder when the folder is on that drive, else to the drive's
    // current folder; a root-relative one ("\x", "/x") to the root of the folder's drive or share.
    // The "\\?\" and device forms are whole already and pass unchanged, and so does an empty name.
    // From then on the program reads and writes the whole path, never through the current folder.
    static OZStrW WholePath(const OZStrW& arg_sName, const OZStrW& arg_sFolder);
    // A plain file name made from any name, for naming a file the program makes from it (an embedded
    // entry, a working copy): the part after the last separator (a backslash, a forward slash, or
    // the colon of a drive-relative name), without the trailing dots and blanks the system drops, and
    // with characters a file name cannot hold made '_'. Empty when nothing is left.
    static OZStrW PlainName(const OZStrW& arg_sName);
    // Where a save writes the file before it replaces the target: the target's path with ".tmp"
    // appended, or, where that name would pass the 255 characters a file name may have, a new GUID
    // with ".tmp" in the target's folder, so that any target the system takes can be saved in place.
    static OZStrW SiblingTempPath(const OZStrW& arg_sTarget);

    // ---- Path parts ----
    // From the last '.' of the whole path, lower-cased; with or without the dot.
    static OZStrW GetExtension(const OZStrW& arg_sPath, uint32_t arg_bWithDot);
    // The dotted extension occurs in the list text, a plain concatenation such as ".dll.vst3".
    static bool HasExtension(const OZStrW& arg_sPath, const OZStrW& arg_sExtensions);
    static OZStrW GetFolder(const OZStrW& arg_sPath);
    static OZStrW GetFileName(const OZStrW& arg_sPath, uint32_t arg_bKeepExtension);
    static std::string GetFileNameA(const std::string& arg_sPath, uint32_t arg_bKeepExtension);

    // ---- Files ----
    static void MoveFile(const OZStrW& arg_sSource, const OZStrW& arg_sTarget, uint32_t arg_bReplace);
    static bool CopyFile(const OZStrW& arg_sSource, const OZStrW& arg_sTarget, uint32_t arg_bOverwrite);
    // The file version of a module file's version resource (of the module holding this code for an
    // empty path: the program, or the plug-in DLL inside a host); all fields 0 without a resource.
    static OZVersion GetFileVersion(const OZStrW& arg_sPath);
    // Deletes every file below the folder; the folders stay. Links to other folders are not followed.
    static void DeleteFolderContents(const OZStrW& arg_sFolder);

    // ---- Shell ----
    // Associates the extension with the type under HKEY_CURRENT_USER\Software\Classes; without force,
    // when the extension already names the type, only the values that are missing are written.
    static void RegisterFileType(const OZStrW& arg_sExtension, const OZStrW& arg_sDescription,
                                 const OZStrW& arg_sTypeName, const OZStrW& arg_sIcon, const OZStrW& arg_sExecutable,
                                 const OZStrW& arg_sOpenVerb, uint32_t arg_bForce);
    // Opens a document or web address with the shell; with the wait flag waits for the started
    // process. Returns the process handle (the caller closes it) or null.
    static HANDLE ShellOpen(const OZStrW& arg_sFile, const OZStrW& arg_sParameters, uint32_t arg_bWait);

    // ---- Dialogs ----
    // Filters are "description?.ext1.ext2@description?.ext" (see _BuildFilter). Empty when cancelled.
    // The open and save dialogs leave the current folder where it was and take a path of any length
    // the system allows.
    static OZStrW OpenFileDialog(HWND arg_hwndOwner, const OZStrW& arg_sFileName, const OZStrW& arg_sFilter);
    static OZStrW SaveFileDialog(HWND arg_hwndOwner, const OZStrW& arg_sFileName, const OZStrW& arg_sFilter);
    static OZStrW BrowseForFolder(const OZStrW& arg_sTitle);
    // The double-zero-terminated filter list of the common dialogs, as wide characters.
    static void _BuildFilter(const OZStrW& arg_sFilter, OZBuffer& arg_rBuffer);

    // ---- Scanning ----
    // The folder with every file below it that HasExtension accepts, and the folders leading there.
    // Junctions and symbolic links to folders are not followed.
    static FOLDERNODE ScanFolder(const OZStrW& arg_sFolder, const OZStrW& arg_sExtensions);
    static void FreeFolderNodes(OZVector<FOLDERNODE>& arg_rvNodes);

private:
    static OZStrW _FileDialog(bool arg_bSave, HWND arg_hwndOwner, const OZStrW& arg_sFileName,
                              const OZStrW& arg_sFilter);

    static IDialogs* _spDialogs;
};
