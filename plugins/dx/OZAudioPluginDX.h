#pragma once
// The host of DirectX plug-ins, DirectShow filters reached through COM. It builds a filter graph,
// lists the installed audio filters, creates the one filter class it hosts and walks its pins (as
// many as a real filter has: an enumerator that never ends is left); it
// processes no audio and offers no presets, parameters, state, editor or sub-plugins, so every
// operation is the base's default and a DirectX device passes no sound through it.
//
// Threads: everything runs on the thread that creates and destroys the host (the UI thread).
#include "core/text/OZStrW.h"
#include "plugins/OZAudioPlugin.h"

#include <cstdint>

struct IBaseFilter;

class OZAudioPluginDX : public OZAudioPlugin
{
public:
    /** Initialises COM for the thread (multithreaded) and creates the filter; valid when both the
        graph builder and the filter could be created. The path only names the host: the filter
        class is always the same. */
    OZAudioPluginDX(const OZStrW& arg_sPath, uint32_t arg_nSampleRate);
    /** Releases the filter; COM stays initialised. */
    ~OZAudioPluginDX() override;

    /** The created filter's name, empty without a filter. */
    const OZStrW& FilterNameGet() const { return _sFilterName; }

private:
    uint32_t _FilterCreate();
    /** Lists the installed filters with an audio input and an audio output (at most kMaxClasses);
        answers their "FriendlyName"s. Every object it takes is released again. */
    OZVector<OZStrW> _FiltersEnum();
    static OZStrW _FilterName(IBaseFilter* arg_piFilter);

    IBaseFilter* _piFilter = nullptr;
    OZStrW _sFilterName;
};
