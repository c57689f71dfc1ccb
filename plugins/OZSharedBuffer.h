#pragma once
// A byte block passed by value and shared between its copies: a plug-in's state chunk travels in it
// between the hosts and the plug-in device state. The last copy to go frees the bytes.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

class OZSharedBuffer
{
public:
    OZSharedBuffer() = default;
    /** Takes ownership of arg_pData (allocated with new uint8_t[]). A block without data or size
        holds no count and stays empty; the bytes it was given are then freed at once. */
    OZSharedBuffer(uint8_t* arg_pData, uint64_t arg_nSize) : _pData(arg_pData), _nSize(arg_nSize)
    {
        if (_pData && _nSize)
            _pnCount = new std::atomic<uint32_t>(1);
        else
        {
            delete[] _pData;
            _pData = nullptr;
            _nSize = 0;
        }
    }
    OZSharedBuffer(const OZSharedBuffer& arg_rOther)
        : _pData(arg_rOther._pData), _nSize(arg_rOther._nSize), _pnCount(arg_rOther._pnCount)
    {
        if (_pnCount)
            _pnCount->fetch_add(1, std::memory_order_relaxed);
    }
    OZSharedBuffer& operator=(const OZSharedBuffer& arg_rOther)
    {
        if (this != &arg_rOther)
        {
            _Release();
            _pData = arg_rOther._pData;
            _nSize = arg_rOther._nSize;
            _pnCount = arg_rOther._pnCount;
            if (_pnCount)
                _pnCount->fetch_add(1, std::memory_order_relaxed);
        }
        return *this;
    }
    ~OZSharedBuffer() { _Release(); }

    /** A new block holding a copy of the bytes; empty when there are none or memory runs out. */
    static OZSharedBuffer Copy(const void* arg_pData, uint64_t arg_nSize)
    {
        if (!arg_pData || !arg_nSize)
            return OZSharedBuffer();
        uint8_t* pData = new (std::nothrow) uint8_t[static_cast<size_t>(arg_nSize)];
        if (!pData)
            return OZSharedBuffer();
        std::memcpy(pData, arg_pData, static_cast<size_t>(arg_nSize));
        return OZSharedBuffer(pData, arg_nSize);
    }

    uint8_t* Data() const { return _pData; }
    uint64_t Size() const { return _nSize; }
    bool IsEmpty() const { return !_pData || !_nSize; }

private:
    void _Release()
    {
        if (_pnCount && _pnCount->fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            delete _pnCount;
            delete[] _pData;
        }
        _pData = nullptr;
        _nSize = 0;
        _pnCount = nullptr;
    }

    uint8_t* _pData = nullptr;
    uint64_t _nSize = 0;
    std::atomic<uint32_t>* _pnCount = nullptr;
};
