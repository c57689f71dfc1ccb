#pragma once
// The asset container: one XML document plus embedded files, the form in which projects, racks,
// channels, the mixer and devices are saved when they carry files of their own (recorded audio).
// A container with nothing embedded is written as plain XML, so one reader opens both.
//
// Layout (integers unsigned 32-bit little-endian): the 21-byte marker "OZApplication::ASSET" with its
// zero byte, the entry count, then the entries: an embedded file {0, data size d, name size n, the
// name in UTF-16 without terminator, d bytes} or the XML {1, text size t, the UTF-8 text}; the XML
// entry comes last.
//
// Reading trusts nothing in the file: every size and offset is checked against the file's length, an
// embedded name is taken only as a plain file name (extracted into the open project's own folder
// below the application's temp folder and nowhere else), and an entry that does not fit ends the
// reading. A name the container holds more than once is extracted once, from its last entry (the
// choice is logged). Extraction never writes over a file: a name whose copy in the folder holds the
// same bytes uses that copy again, and a name taken otherwise gets a file of a name of its own beside
// it (the entry keeps its name). Writing goes to a sibling temporary
// file that replaces the target only when complete (never a read-only one); a failed save is logged,
// reported by Commit and leaves the old file as it was. Made, filled, written and read on the UI thread.
#include "app/OZApplication.h"
#include "core/files/OZFile.h"
#include "core/xml/OZXmlDocument.h"
#include "core/xml/OZXmlElement.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

class OZApplication::ASSET : public OZXmlElement
{
public:
    // For writing: an owned root element with that name carrying "app" (the application identifier)
    // and "ver" (the program's version); with an empty target nothing is ever written.
    static ASSET New(const std::string& arg_sRootName, const OZStrW& arg_sTarget);
    // How a read went (GetReadState).
    enum : uint32_t
    {
        kReadDone = 0,            // the root is this application's
        kReadUnreadable = 1,      // the file could not be opened or read
        kReadUnknown = 2,         // neither plain XML nor a container (an empty file, say)
        kReadDamaged = 3,         // malformed XML, or a container cut short or without its document
        kReadOtherApp = 4,        // a document whose root belongs to another application
        kReadNotForReading = 5,   // an asset made for writing
    };

    // For reading: plain XML or a container. The root is empty when the file was not read, has neither
    // form, or belongs to another application (embedded files are extracted all the same).
    static ASSET Load(const OZStrW& arg_sPath);
    // Reads like Load but leaves the embedded files in the container: nothing is extracted and
    // _sFiles is not touched until ExtractFiles, so a caller can check the document first and
    // refuse it without any trace on the disk. The file stays open (and unwritable) meanwhile.
    static ASSET Read(const OZStrW& arg_sPath);
    // Extracts the embedded files a Read found into the open project's folder and enters them in
    // _sFiles; nothing when there are none or they were extracted already. False when one could not
    // be extracted (logged): the document then names audio it cannot bring back.
    bool ExtractFiles();
    // Extracts them into the folder given (a project being loaded, whose folder is not the open
    // project's yet) without entering them in _sFiles: EnterFiles does that once the load goes on,
    // DiscardFiles deletes them when it does not.
    bool ExtractFilesTo(const OZStrW& arg_sFolder);
    void EnterFiles();
    void DiscardFiles();
    // The full paths of the files this asset extracted (or found extracted already), in order.
    const OZVector<OZStrW>& GetExtractedPaths() const { return _vsExtracted; }

    // The folder the open project's embedded files are extracted into, ending in a backslash: made
    // on first use below the temp folder under a name of its own, so that no other project, instance
    // or program has files there ("Project {GUID} <process id>.<process start time>", the owner as
    // SweepFolders reads it). Empty without a temp folder.
    static OZStrW GetFolder();
    // A new folder of that kind that is not the open project's yet (empty when none could be made).
    static OZStrW NewFolder();
    // Makes the folder the open project's; an empty one makes GetFolder make a new one when needed.
    static void SetFolder(const OZStrW& arg_sFolder) { _sFolder = arg_sFolder; }
    // The open project's folder as it is: empty when none has been made.
    static const OZStrW& CurrentFolder() { return _sFolder; }
    // Whether a Read found embedded files that are still to be extracted.
    bool HasFilesToExtract() const { return !_vPending.empty(); }

    uint32_t GetReadState() const { return _nReadState; }
    // The read state as a short English phrase for the log ("not readable", ...); empty when done.
    static OZStrW DescribeReadState(uint32_t arg_nState);

    // The moved-from asset writes nothing.
    ASSET(ASSET&& arg_rOther);
    ASSET(const ASSET&) = delete;
    ASSET& operator=(const ASSET&) = delete;
    // An asset for writing that was not committed is committed here.
    ~ASSET();

    OZXmlElement& Root() { return *this; }
    const OZXmlElement& Root() const { return *this; }

    // Embeds the source's whole content under a plain file name. False (and nothing embedded) for an
    // empty or unsafe name, a source that is neither an open file nor a stream, a source of 4 GiB or
    // more, or an asset not made for writing to a file; a failed write makes the save fail.
    bool AddFile(const OZStrW& arg_sName, OZFile& arg_rSource);
    // Whether this asset embedded the name already with other bytes than the source's: a second
    // entry of the name would leave only one of them to a reader, which takes a name's last entry.
    // Names that differ in case are other names (a reader keeps them apart).
    bool HoldsOtherUnder(const OZStrW& arg_sName, OZFile& arg_rSource);
    // Something the document needs could not go into it (audio that cannot be embedded): logged, and
    // the save fails, leaving the old file as it was.
    void Fail(const OZStrW& arg_sWhat);
    // Writes the XML entry (or the plain XML) and replaces the target. Once; later calls answer the
    // first result. True without writing for an asset with no target.
    bool Commit();

    // The map's keys are the names as written; names that differ only in case hash alike, so that
    // FindFile finds them in one bucket.
    struct NAMEHASH
    {
        size_t operator()(const OZStrW& arg_sName) const;
    };
    using FILES = std::unordered_map<OZStrW, OZStrW, NAMEHASH>;

    // Embedded file name -> the full path of its copy extracted by the last container read that
    // held the name. The copies belong to the open project: an audio-file opener reads a copy of its
    // own (OZAudioFile::ResolvedTake), the entry stays for every other that names it, and the
    // project's folder goes with the project (RemoveFolder).
    static FILES _sFiles;
    // The extracted copy of an embedded name: the entry of exactly that name, else (as Windows
    // matches file names) one whose name differs only in case, the first such name in ordinal
    // order. Null when there is none.
    static const OZStrW* FindFile(const OZStrW& arg_sName);

    // Removes a project folder with everything in it (the folder is the project's own: nothing but
    // what was extracted for it is there); a reparse point below it is removed, never followed.
    // True when the folder is gone; false when something in it is still open, to be tried again.
    static bool RemoveFolder(const OZStrW& arg_sFolder);
    // Removes the project folders below the temp folder whose owner has ended (a crash, a kill):
    // a folder names the process that made it and when that process started, so the folder of a
    // running instance, in this process or another, is never touched. Folders of another form are
    // left alone.
    static void SweepFolders();

private:
    // An embedded file a deferred read found: its name and where its bytes lie in the file.
    struct PENDING
    {
        OZStrW sName;
        uint64_t nOffset;
        uint64_t nSize;
    };

    ASSET() = default;
    static ASSET _Load(const OZStrW& arg_sPath, bool arg_bDefer);
    // Embedded files are extracted at once, or only listed with arg_bDefer.
    void _Read(const uint8_t* arg_pData, uint64_t arg_nSize, bool arg_bDefer);
    // The embedded files the container lists, up to the first entry that does not fit; the XML entry
    // is parsed into the document on the way.
    void _ReadEntries(const uint8_t* arg_pData, uint64_t arg_nSize, OZVector<PENDING>& arg_rvEntries);
    bool _Extract(const OZStrW& arg_sFolder, const OZStrW& arg_sName, const uint8_t* arg_pData, uint64_t arg_nSize);
    bool _ExtractPending(const OZStrW& arg_sFolder);
    // Enters an extracted copy in _sFiles under its name; the copy the name had before, in the same
    // folder, is deleted.
    static void _EnterFile(const OZStrW& arg_sName, const OZStrW& arg_sPath);
    bool _WriteAll(const void* arg_pData, uint64_t arg_nSize);
    void _Fail(const OZStrW& arg_sWhat, const wchar_t* arg_pszSource, uint32_t arg_nLine);

    OZStrW _sTarget;
    OZFile _file;
    OZXmlDocument _doc;
    uint32_t _nEntries = 0;
    OZStrW _sTempPath;   // the sibling file being written
    bool _bFailed = false;
    bool _bCommitted = false;
    bool _bResult = false;
    uint32_t _nReadState = kReadNotForReading;
    OZVector<PENDING> _vPending;
    // For writing: each name embedded, with where its bytes lie in the file being written.
    std::unordered_map<OZStrW, std::pair<uint64_t, uint64_t>, std::hash<std::wstring>> _mapAdded;
    OZVector<OZStrW> _vsExtracted;
    // Beside each path: the entry's name, until it is entered in _sFiles, and whether this read wrote
    // the file (else it is the name's copy from before, used again).
    struct EXTRACTED
    {
        OZStrW sName;
        bool bWritten;
    };
    OZVector<EXTRACTED> _vExtracted;
    bool _bEntered = false;

    static OZStrW _sFolder;
};
