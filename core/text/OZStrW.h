#pragma once
// The program's text type: UTF-16 (wchar_t is 16 bits on Windows) with the behaviour of the
// standard wide string, and the growable array with the behaviour of the standard vector.
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

class OZStrW : public std::wstring
{
public:
    using std::wstring::wstring;
    OZStrW() = default;
    OZStrW(const std::wstring& arg_sText) : std::wstring(arg_sText) {}
    OZStrW(std::wstring&& arg_sText) noexcept : std::wstring(std::move(arg_sText)) {}

    // True exactly when the zero-terminated text has this string's length and characters.
    bool Equals(const wchar_t* arg_pszText) const
    {
        if (!arg_pszText)
            return empty();
        const size_t nLength = std::wcslen(arg_pszText);
        return nLength == size() && std::wmemcmp(data(), arg_pszText, nLength) == 0;
    }
};

template <class T> using OZVector = std::vector<T>;

// Copies a wide text (null gives an empty text).
inline OZStrW CopyStrW(const wchar_t* arg_pszText)
{
    return arg_pszText ? OZStrW(arg_pszText) : OZStrW();
}
