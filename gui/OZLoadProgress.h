#pragma once
// How far a load has come. The loader opens a load with the number of steps it expects (the devices
// it will build) and each built device counts one; the host (the product's main window) is told of
// every step with the time the load has taken so far, and decides what to show. Loads nest: an inner
// load (a rack built while a project loads) counts towards the outer one and opens nothing new.
//
// Threads: UI thread only.
#include "core/log/OZLog.h"
#include "core/text/OZStrW.h"

#include <cstddef>
#include <cstdint>

class OZLoadProgress
{
public:
    class IHost
    {
    public:
        virtual ~IHost() = default;
        // A step of the outermost load: the fraction done (0 to 1) and the milliseconds since it began.
        virtual void OnLoadStep(const OZStrW& arg_sWhat, float arg_fDone, uint32_t arg_nElapsed) = 0;
        // The outermost load has ended.
        virtual void OnLoadEnd() = 0;
        // Whether the load is to build nothing more (the program ends without waiting for it).
        virtual bool LoadGivenUp() { return false; }
    };

    // Null for none. The host is not counted: it unsets itself before it dies.
    static void SetHost(IHost* arg_piHost) { _spiHost = arg_piHost; }
    static IHost* GetHost() { return _spiHost; }

    // Opens a load of the name (a file, shown to the user) and the steps expected; inside an open
    // load nothing changes.
    static void Begin(const OZStrW& arg_sWhat, size_t arg_nSteps);
    // The steps the open load expects, once the loader knows them (its file is read and checked).
    static void Expect(size_t arg_nSteps)
    {
        if (_snDepth > 0)
            _snSteps = arg_nSteps;
    }
    // One step done; nothing outside a load.
    static void Step();
    // Closes the load opened last; the outermost tells the host.
    static void End();
    static bool IsLoading() { return _snDepth > 0; }
    // True while a load is open that its host gives up: the loaders build nothing more, and the load
    // ends with what it has built so far.
    static bool GivenUp() { return _snDepth > 0 && _spiHost && _spiHost->LoadGivenUp(); }

    // A load open for as long as it lives. The lines it logs meanwhile are written together: a load
    // logs ten for every device it builds.
    class SCOPE
    {
    public:
        SCOPE(const OZStrW& arg_sWhat, size_t arg_nSteps) { Begin(arg_sWhat, arg_nSteps); }
        ~SCOPE() { End(); }
        SCOPE(const SCOPE&) = delete;
        SCOPE& operator=(const SCOPE&) = delete;

    private:
        OZLog::OZBatch _batch;
    };

private:
    static IHost* _spiHost;
    static uint32_t _snDepth;
    static size_t _snSteps;
    static size_t _snDone;
    static uint64_t _snStart;   // milliseconds, GetTickCount64
    static OZStrW _ssWhat;
};
