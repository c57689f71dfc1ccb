#pragma once
// The surface server embedded in every back end: skin image names to cached surfaces. The built-in
// loader reads the image description file (an XML file listing every skin image with its file,
// folder and drawing attributes) anew for every load.
//
// Cached surfaces do not keep the back end alive (their owner reference does not count). When the
// back end goes, every cached surface still held elsewhere is orphaned: it keeps its pixels but
// draws nothing.
#include "WinGL/ISurface.h"
#include "WinGL/ISurfaceServer.h"
#include "core/objects/OZEvent.h"
#include "core/objects/OZInterface.h"
#include "core/text/OZStrW.h"

#include <cstdint>
#include <string>
#include <unordered_map>

class OZXmlElement;

namespace WINGL {

class OZWinGL;

class OZSurfaceServer : public ISurfaceServer, public IEvent, public ISurfaceServer::IOnLoad, public virtual OZInterface
{
public:
    // The search record of _MatchPrefix.
    struct PREFIXSEARCH
    {
        OZStrW* psText;
        uint32_t bFound;
    };

    explicit OZSurfaceServer(OZWinGL* arg_pOwner);
    ~OZSurfaceServer() override;
    OZSurfaceServer(const OZSurfaceServer&) = delete;
    OZSurfaceServer& operator=(const OZSurfaceServer&) = delete;

    // ---- ISurfaceServer ----
    OZAutoInterface<ISurface> Query(const OZStrW& arg_sName, int32_t arg_nWidth, int32_t arg_nHeight) override;
    OZVector<OZStrW>* GetImageFiles() override { return &_vsImageFiles; }
    void SetImageFiles(const OZVector<OZStrW>& arg_rvsFiles) override { _vsImageFiles = arg_rvsFiles; }
    void SetOnLoad(ISurfaceServer::IOnLoad* arg_pLoader) override { _pLoader = arg_pLoader ? arg_pLoader : this; }

    // ---- The destruction listener of cached surfaces (user value: the surface) ----
    void Fire(uint64_t arg_nUserValue) override;

    // ---- The built-in loader ----
    OZAutoInterface<ISurface> OnLoad(IWinGL* arg_piOwner, const OZVector<OZStrW>* arg_pvsImageFiles,
                                     const OZStrW& arg_sName, int32_t arg_nWidth, int32_t arg_nHeight) override;

    // Empties the cache, orphaning surfaces that live on. The back end runs it when it goes (a GPU
    // back end before its device goes).
    void _Shutdown();
    size_t GetCacheSize() const { return _mCache.size(); }

    // ---- Attribute readers of the description file ----
    // A text attribute from the system's ANSI code page; the default for a missing element or
    // attribute.
    static OZStrW _ReadPath(const OZXmlElement& arg_rElement, const char* arg_pszName, const OZStrW& arg_sDefault);
    // "x y": every piece before the last goes to the first value, the last to the second.
    static void _ReadPair(const OZXmlElement& arg_rElement, const char* arg_pszName, int32_t* arg_pnFirst,
                          int32_t* arg_pnSecond);
    // "width height count": the first piece is the width, the second the height (when there are
    // three or more), the last always the count. Default 0 0 1.
    static void _ReadFrames(const OZXmlElement& arg_rElement, const char* arg_pszName, int32_t* arg_pnWidth,
                            int32_t* arg_pnHeight, int32_t* arg_pnCount);
    // 1 exactly for the text "true".
    static uint32_t _ReadBool(const OZXmlElement& arg_rElement, const char* arg_pszName);
    static int32_t _ReadInt(const OZXmlElement& arg_rElement, const char* arg_pszName);
    // Lower-cased prefix test; on a match the record takes the candidate and the result is 0 (stop).
    static uint32_t _MatchPrefix(const OZStrW* arg_psCandidate, PREFIXSEARCH* arg_pSearch);
    // The signed decimal number at the start of the text (0 when there is none).
    static int32_t _ParseInt(const std::string& arg_sText);

private:
    struct HASH
    {
        size_t operator()(const OZStrW& arg_s) const { return std::hash<std::wstring>()(arg_s); }
    };
    using CACHE = std::unordered_map<OZStrW, OZAutoInterface<ISurface>, HASH>;

    OZWinGL* _pOwner;
    OZVector<OZStrW> _vsImageFiles;
    ISurfaceServer::IOnLoad* _pLoader;
    CACHE _mCache;
};

}   // namespace WINGL
