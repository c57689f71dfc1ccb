#pragma once
// The name of one texture of a look, as the skin gives it. Every distinct name is kept once for the
// life of the program and a look holds only a pointer to it: the thousands of controls that panels
// made from one skin create then share their names instead of each holding copies. Setting a name
// points this look at another kept name; no other look sees the change.
//
// Threads: names may be set on any thread; the kept names never change or go away.
#include "core/text/OZStrW.h"

#include <cstddef>

class OZSkinName
{
public:
    OZSkinName() = default;
    OZSkinName(const OZStrW& arg_sName) : _psName(_Keep(arg_sName)) {}
    OZSkinName& operator=(const OZStrW& arg_sName)
    {
        _psName = _Keep(arg_sName);
        return *this;
    }
    OZSkinName& operator=(const wchar_t* arg_pszName) { return *this = CopyStrW(arg_pszName); }

    const OZStrW& Str() const { return _psName ? *_psName : _Empty(); }
    operator const OZStrW&() const { return Str(); }
    bool empty() const { return _psName == nullptr; }
    size_t size() const { return Str().size(); }
    const wchar_t* c_str() const { return Str().c_str(); }
    void clear() { _psName = nullptr; }

    friend bool operator==(const OZSkinName& arg_rLeft, const OZSkinName& arg_rRight)
    {
        return arg_rLeft._psName == arg_rRight._psName;
    }
    friend bool operator==(const OZSkinName& arg_rLeft, const OZStrW& arg_sRight)
    {
        return arg_rLeft.Str() == arg_sRight;
    }
    friend bool operator==(const OZStrW& arg_sLeft, const OZSkinName& arg_rRight)
    {
        return arg_sLeft == arg_rRight.Str();
    }
    friend bool operator==(const OZSkinName& arg_rLeft, const wchar_t* arg_pszRight)
    {
        return arg_rLeft.Str().Equals(arg_pszRight);
    }
    friend bool operator!=(const OZSkinName& arg_rLeft, const OZSkinName& arg_rRight)
    {
        return !(arg_rLeft == arg_rRight);
    }
    friend bool operator!=(const OZSkinName& arg_rLeft, const OZStrW& arg_sRight) { return !(arg_rLeft == arg_sRight); }
    friend bool operator!=(const OZStrW& arg_sLeft, const OZSkinName& arg_rRight) { return !(arg_sLeft == arg_rRight); }
    friend bool operator!=(const OZSkinName& arg_rLeft, const wchar_t* arg_pszRight)
    {
        return !(arg_rLeft == arg_pszRight);
    }

private:
    // The kept copy of the name; null for the empty name.
    static const OZStrW* _Keep(const OZStrW& arg_sName);

    static const OZStrW& _Empty()
    {
        static const OZStrW sEmpty;
        return sEmpty;
    }

    const OZStrW* _psName = nullptr;
};
