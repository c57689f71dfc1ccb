#pragma once
// The parameter listeners of one plug-in host. A plug-in reports its own parameter changes on the
// thread it runs on (a VST 2 plug-in from its process call, on the audio thread) while the UI thread
// adds and removes listeners. The listeners are therefore published as an immutable snapshot: a
// notification walks the snapshot it found, taking no lock and allocating nothing, and a snapshot
// that was replaced is freed only once no notification reads it any more. A removed listener is
// flagged at once, so a notification under way skips it.
//
// Threads: Add, Remove and Clear on one thread at a time (the UI thread); Notify on any thread.
#include "plugins/IAudioPlugin.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

class OZParamListeners
{
public:
    /** Notifications that can run at once, nested ones included; a further one is dropped. */
    static constexpr uint32_t kMaxWalks = 8;

    OZParamListeners() = default;
    /** Releases every listener. No notification may still run on another thread. */
    ~OZParamListeners();
    OZParamListeners(const OZParamListeners&) = delete;
    OZParamListeners& operator=(const OZParamListeners&) = delete;

    /** Adds the listener with its cookie (one reference taken) unless the same object is listed. */
    void Add(const OZAutoInterface<WINAL::IAudioPlugin::IOnParam>& arg_piListener, uint64_t arg_nCookie);
    /** Takes the listener out; nothing when it is absent. When it returns, no other thread is inside
        the listener's OnParam or will call it again; a notification under way on this thread (the
        listener removing itself, or an earlier listener removing it) skips it from now on. */
    void Remove(const WINAL::IAudioPlugin::IOnParam* arg_piListener);
    /** Takes every listener out. */
    void Clear();
    /** Calls every listener's OnParam (index, value, cookie). No lock, no allocation. */
    void Notify(uint32_t arg_nIndex, float arg_fValue);

    /** The listeners listed (the writer's thread). */
    size_t Count() const;
    /** Whether the object is listed (the writer's thread). */
    bool Contains(const WINAL::IAudioPlugin::IOnParam* arg_piListener) const;

private:
    struct ENTRY
    {
        OZAutoInterface<WINAL::IAudioPlugin::IOnParam> piListener;
        uint64_t nCookie = 0;
        std::atomic<uint32_t> bRemoved{0};
    };
    struct SNAPSHOT
    {
        OZVector<ENTRY*> vpEntries;
    };
    // One notification under way: its thread and the snapshot it reads.
    struct WALK
    {
        std::atomic<DWORD> nThread{0};
        std::atomic<const SNAPSHOT*> pSnapshot{nullptr};
    };

    // Publishes arg_pNew as the current snapshot and retires the one it replaces.
    void _Publish(SNAPSHOT* arg_pNew);
    // Waits until no notification on another thread reads a retired snapshot.
    void _WaitForOtherWalks() const;
    // Frees the retired snapshots and removed entries once no notification reads a retired snapshot.
    void _Collect();
    bool _IsRetiredInUse(bool arg_bOwnThread) const;

    std::atomic<SNAPSHOT*> _pCurrent{nullptr};
    WALK _asWalks[kMaxWalks];
    // The writer's own: snapshots replaced and entries removed, until no notification can reach them.
    OZVector<SNAPSHOT*> _vpRetired;
    OZVector<ENTRY*> _vpRemoved;
    std::atomic<DWORD> _nWriter{0};   // the thread that last changed the list
};
