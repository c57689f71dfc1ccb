#pragma once
// A rack's device list: the devices in rack order, and the engine whose audio layer guards it. The
// audio thread walks the list without a lock of its own; every edit of a shared list brackets its
// vector change with the current audio layer's Lock and Unlock, so the callback never sees a
// half-changed list.
// Only pointers move inside the bracket: storage that must grow is allocated before it and the old
// storage is freed after it. The list takes no references (its rack does).
//
// UI thread only, except that the audio thread reads the devices.
#include "rack/device/IDevice.h"

#include <cstddef>

class OZAudioEngine;

class OZDeviceList
{
public:
    explicit OZDeviceList(OZAudioEngine* arg_pEngine) : _pEngine(arg_pEngine) {}
    OZDeviceList(const OZDeviceList&) = delete;
    OZDeviceList& operator=(const OZDeviceList&) = delete;

    /** Empties the list. */
    void Clear();
    /** Puts the device before the position (the end: size()). */
    void Insert(size_t arg_nPosition, IDevice* arg_piDevice);
    /** Takes out the entry at the position; later entries move down, the storage stays. */
    void Erase(size_t arg_nPosition);
    /** Replaces the whole list in one bracket. */
    void Assign(const OZVector<IDevice*>& arg_rvpiDevices);
    /** Appends without the lock: only while nobody else knows the list (its rack is being built). */
    void AppendUnguarded(IDevice* arg_piDevice) { _vpiDevices.push_back(arg_piDevice); }
    /** Moves the entry at arg_nFrom so that it stands at arg_nTo, in one bracket: the device is
        never missing from the list. */
    void Move(size_t arg_nFrom, size_t arg_nTo);
    /** Whether the audio thread may reach the list: until it is shared (its rack is built), and once
        it is withdrawn (its rack left the audio path for good), edits take no lock. */
    void SetShared(bool arg_bShared) { _bShared = arg_bShared; }

    const OZVector<IDevice*>& Devices() const { return _vpiDevices; }
    size_t Size() const { return _vpiDevices.size(); }
    IDevice* operator[](size_t arg_nIndex) const { return _vpiDevices[arg_nIndex]; }
    /** The device's position, or Size() when it is not listed. */
    size_t Find(const IDevice* arg_piDevice) const;

private:
    // Runs the change between Lock and Unlock of the engine's current layer (without an engine, as is).
    template <class F> void _Guarded(F&& arg_fChange);

    OZVector<IDevice*> _vpiDevices;
    OZAudioEngine* _pEngine;
    bool _bShared = false;
};
