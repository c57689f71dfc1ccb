/*
 * Edits a rack's device vector so that a concurrent reader is held off only for the change itself.
 * The editing methods check positions and prepare any larger storage first, then pass a small
 * change to _Guarded. That takes the audio layer's lock if there is an engine and the list is
 * shared, and otherwise just runs the change.
 */
#include "rack/OZDeviceList.h"

#include "audio/OZAudioEngine.h"

#include <algorithm>
#include <utility>

template <class F> void OZDeviceList::_Guarded(F&& arg_fChange)
{
    if (!_pEngine || !_bShared)
    {
        arg_fChange();
        return;
    }
    // The layer is fetched once, so Lock and Unlock reach the same one.
    WINAL::IWinAL& rLayer = _pEngine->AL();
    rLayer.Lock();
    arg_fChange();
    rLayer.Unlock();
}

void OZDeviceList::Clear()
{
    _Guarded([this] { _vpiDevices.clear(); });
}

void OZDeviceList::Insert(size_t arg_nPosition, IDevice* arg_piDevice)
{
    const size_t nPosition = std::min(arg_nPosition, _vpiDevices.size());
    if (_vpiDevices.size() < _vpiDevices.capacity())
    {
        _Guarded([&] { _vpiDevices.insert(_vpiDevices.begin() + static_cast<ptrdiff_t>(nPosition), arg_piDevice); });
        return;
    }
    // Full: the grown list is built outside the bracket; inside, the vectors only swap storage.
    OZVector<IDevice*> vpiGrown;
    // A full list of 8 grows to room for 16, and an empty one starts with 8.
    vpiGrown.reserve(std::max<size_t>(8, _vpiDevices.size() * 2));
    vpiGrown.assign(_vpiDevices.begin(), _vpiDevices.end());
    vpiGrown.insert(vpiGrown.begin() + static_cast<ptrdiff_t>(nPosition), arg_piDevice);
    _Guarded([&] { _vpiDevices.swap(vpiGrown); });
}

void OZDeviceList::Erase(size_t arg_nPosition)
{
    if (arg_nPosition >= _vpiDevices.size())
        return;
    _Guarded([&] { _vpiDevices.erase(_vpiDevices.begin() + static_cast<ptrdiff_t>(arg_nPosition)); });
}

void OZDeviceList::Assign(const OZVector<IDevice*>& arg_rvpiDevices)
{
    if (arg_rvpiDevices.size() <= _vpiDevices.capacity())
    {
        _Guarded([&] { _vpiDevices.assign(arg_rvpiDevices.begin(), arg_rvpiDevices.end()); });
        return;
    }
    OZVector<IDevice*> vpiNew(arg_rvpiDevices);
    _Guarded([&] { _vpiDevices.swap(vpiNew); });
}

void OZDeviceList::Move(size_t arg_nFrom, size_t arg_nTo)
{
    if (arg_nFrom >= _vpiDevices.size() || arg_nTo >= _vpiDevices.size() || arg_nFrom == arg_nTo)
        return;
    const auto itBegin = _vpiDevices.begin();
    const auto nFrom = static_cast<ptrdiff_t>(arg_nFrom);
    const auto nTo = static_cast<ptrdiff_t>(arg_nTo);
    // Rotating shifts entries within the existing storage, so nothing is allocated under the lock.
    // In A B C D, moving 0 to 2 gives B C A D, and moving 3 to 1 gives A D B C.
    _Guarded([&] {
        if (nFrom < nTo)
            std::rotate(itBegin + nFrom, itBegin + nFrom + 1, itBegin + nTo + 1);
        else
            std::rotate(itBegin + nTo, itBegin + nFrom, itBegin + nFrom + 1);
    });
}

size_t OZDeviceList::Find(const IDevice* arg_piDevice) const
{
    return static_cast<size_t>(std::find(_vpiDevices.begin(), _vpiDevices.end(), arg_piDevice) - _vpiDevices.begin());
}
