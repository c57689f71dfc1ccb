#pragma once
// A heap byte block {data, size, capacity} in which Base64, digests, uploads and effect sources
// pass bytes. Owned by whoever holds it; copies are deep.
#include <cstddef>
#include <cstdint>

class OZBuffer
{
public:
    OZBuffer() noexcept = default;
    // Allocates arg_nSize bytes (size = capacity = arg_nSize); zeroed when arg_bZero is set.
    // A failed allocation is the program's out-of-memory stop.
    explicit OZBuffer(uint64_t arg_nSize, bool arg_bZero = false);
    OZBuffer(const OZBuffer& arg_rOther);
    OZBuffer(OZBuffer&& arg_rOther) noexcept;
    OZBuffer& operator=(const OZBuffer& arg_rOther);
    OZBuffer& operator=(OZBuffer&& arg_rOther) noexcept;
    ~OZBuffer() { Free(); }

    // Same as the constructor; an earlier block is freed first.
    void Init(uint64_t arg_nSize, bool arg_bZero = false);
    // Frees the block: data null, size and capacity 0.
    void Free() noexcept;

    uint8_t* Data() noexcept { return _pData; }
    const uint8_t* Data() const noexcept { return _pData; }
    template <class T> T* DataAs() noexcept { return reinterpret_cast<T*>(_pData); }
    template <class T> const T* DataAs() const noexcept { return reinterpret_cast<const T*>(_pData); }
    uint64_t Size() const noexcept { return _nSize; }
    uint64_t Capacity() const noexcept { return _nCapacity; }
    bool IsEmpty() const noexcept { return _nSize == 0; }

private:
    uint8_t* _pData = nullptr;
    uint64_t _nSize = 0;
    uint64_t _nCapacity = 0;
};
