/*
 * Manages one heap block whose pointer, size and capacity change together. Init is the single
 * place that allocates and Free the single place that releases; the sizing constructor and the
 * copies go through Init, while the moves hand the pointer over and empty the source, so a block
 * has one owner.
 */
#include "core/text/OZBuffer.h"

#include "core/system/OZSystem.h"

#include <cstdlib>
#include <cstring>

OZBuffer::OZBuffer(uint64_t arg_nSize, bool arg_bZero)
{
    Init(arg_nSize, arg_bZero);
}

OZBuffer::OZBuffer(const OZBuffer& arg_rOther)
{
    *this = arg_rOther;
}

OZBuffer::OZBuffer(OZBuffer&& arg_rOther) noexcept
    : _pData(arg_rOther._pData), _nSize(arg_rOther._nSize), _nCapacity(arg_rOther._nCapacity)
{
    arg_rOther._pData = nullptr;
    arg_rOther._nSize = 0;
    arg_rOther._nCapacity = 0;
}

OZBuffer& OZBuffer::operator=(const OZBuffer& arg_rOther)
{
    // Without this check a self-copy would have Init free the very bytes that are to be copied.
    if (this == &arg_rOther)
        return *this;
    Init(arg_rOther._nCapacity, false);
    _nSize = arg_rOther._nSize;
    if (_nCapacity)
        std::memcpy(_pData, arg_rOther._pData, static_cast<size_t>(_nCapacity));
    return *this;
}

OZBuffer& OZBuffer::operator=(OZBuffer&& arg_rOther) noexcept
{
    if (this == &arg_rOther)
        return *this;
    Free();
    _pData = arg_rOther._pData;
    _nSize = arg_rOther._nSize;
    _nCapacity = arg_rOther._nCapacity;
    arg_rOther._pData = nullptr;
    arg_rOther._nSize = 0;
    arg_rOther._nCapacity = 0;
    return *this;
}

void OZBuffer::Init(uint64_t arg_nSize, bool arg_bZero)
{
    Free();
    _nCapacity = arg_nSize;
    if (arg_nSize == 0)
        return;
    // Where size_t has 32 bits, the casts below would otherwise cut the size and allocate too
    // little.
    if (arg_nSize > SIZE_MAX)
        OZSystem::OutOfMemory();
    _pData = static_cast<uint8_t*>(arg_bZero ? std::calloc(1, static_cast<size_t>(arg_nSize))
                                             : std::malloc(static_cast<size_t>(arg_nSize)));
    if (!_pData)
        OZSystem::OutOfMemory();
    _nSize = arg_nSize;
}

void OZBuffer::Free() noexcept
{
    std::free(_pData);
    _pData = nullptr;
    _nSize = 0;
    _nCapacity = 0;
}
