#pragma once
// The fixed stacks of back ends and render targets (matrices, clips, viewports, render states,
// effects, targets): 128 entries, entry 0 the base. A push increments the count and writes
// entry[count], so at most 127 pushes fit; a push beyond that or a pop at the base is refused and
// reported to the caller, never written outside the array.
#include <cstdint>

template <class T, uint32_t N = 128> class OZBoundedStack
{
public:
    OZBoundedStack() : _aEntries{}, _pTop(&_aEntries[0]) {}
    OZBoundedStack(const OZBoundedStack&) = delete;
    OZBoundedStack& operator=(const OZBoundedStack&) = delete;

    // Pushes a copy of the top. False (nothing changed) when the stack is full.
    bool Push() { return Push(T(*_pTop)); }
    bool Push(const T& arg_rValue)
    {
        if (_nCount + 1 >= N)
            return false;
        ++_nCount;
        _aEntries[_nCount] = arg_rValue;
        _pTop = &_aEntries[_nCount];
        return true;
    }
    // False (nothing changed) when only the base is left.
    bool Pop()
    {
        if (_nCount == 0)
            return false;
        --_nCount;
        _pTop = &_aEntries[_nCount];
        return true;
    }

    T& Top() { return *_pTop; }
    const T& Top() const { return *_pTop; }
    uint32_t GetCount() const { return _nCount; }
    T& At(uint32_t arg_nIndex) { return _aEntries[arg_nIndex]; }
    const T& At(uint32_t arg_nIndex) const { return _aEntries[arg_nIndex]; }

private:
    T _aEntries[N];
    T* _pTop;
    uint32_t _nCount = 0;
};
