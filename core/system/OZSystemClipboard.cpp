#include "core/system/OZSystemClipboard.h"

#include "core/text/OZString.h"

#include <windows.h>

#include <cstring>
#include <mutex>

namespace {

std::once_flag g_onceFormats;

LRESULT CALLBACK OwnerProc(HWND arg_hwnd, UINT arg_nMessage, WPARAM arg_wParam, LPARAM arg_lParam)
{
    return DefWindowProcW(arg_hwnd, arg_nMessage, arg_wParam, arg_lParam);
}

// The calling thread's hidden clipboard owner. Data handed to the clipboard needs an owner: after
// EmptyClipboard on a clipboard opened without a window, SetClipboardData fails. A window belongs
// to its thread and dies with it, so each thread gets its own, made on first use.
HWND OwnerWindow()
{
    static thread_local HWND s_hwnd = nullptr;
    if (s_hwnd && IsWindow(s_hwnd))
        return s_hwnd;
    static const wchar_t s_szClass[] = L"OZSystemClipboardOwner";
    WNDCLASSW wc = {};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = s_szClass;
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    s_hwnd = CreateWindowExW(0, s_szClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    return s_hwnd;
}

// Another program (or the system's clipboard service, which reads every change) may hold the
// clipboard for a moment: try a few times before giving up.
bool OpenClipboardFor(HWND arg_hwnd)
{
    for (int i = 0; i < 10; ++i)
    {
        if (OpenClipboard(arg_hwnd))
            return true;
        Sleep(10);
    }
    return false;
}

}   // namespace

uint32_t OZSystemClipboard::_snFormatLong = 0;
uint32_t OZSystemClipboard::_snFormatFloat = 0;
uint32_t OZSystemClipboard::_snFormatBool = 0;

OZSystemClipboard::OZSystemClipboard()
{
    _RegisterFormats();
}

void OZSystemClipboard::_RegisterFormats()
{
    std::call_once(g_onceFormats, [] {
        _snFormatLong = RegisterClipboardFormatW(L"OZCLIPBOARDFORMAT_LONG");
        _snFormatFloat = RegisterClipboardFormatW(L"OZCLIPBOARDFORMAT_FLOAT");
        _snFormatBool = RegisterClipboardFormatW(L"OZCLIPBOARDFORMAT_BOOL");
    });
}

void OZSystemClipboard::_Set(const void* arg_pBytes, uint32_t arg_nSize, uint32_t arg_nFormat)
{
    if (!arg_pBytes || arg_nSize == 0 || arg_nFormat == 0)
        return;
    HWND hwndOwner = OwnerWindow();
    if (!hwndOwner || !OpenClipboardFor(hwndOwner))
        return;
    HGLOBAL hBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, arg_nSize);
    bool bFilled = false;
    if (hBlock)
    {
        if (void* pBlock = GlobalLock(hBlock))
        {
            std::memcpy(pBlock, arg_pBytes, arg_nSize);
            GlobalUnlock(hBlock);
            bFilled = true;
        }
    }
    EmptyClipboard();
    // The clipboard owns the block only when it took it.
    if (hBlock && (!bFilled || !SetClipboardData(arg_nFormat, hBlock)))
        GlobalFree(hBlock);
    CloseClipboard();
}

void OZSystemClipboard::_Get(void* arg_pBuffer, uint32_t arg_nSize, uint32_t arg_nFormat)
{
    if (!arg_pBuffer || arg_nSize == 0 || arg_nFormat == 0 || !IsClipboardFormatAvailable(arg_nFormat))
        return;
    HWND hwndOwner = OwnerWindow();
    if (!hwndOwner || !OpenClipboardFor(hwndOwner))
        return;
    if (HANDLE hBlock = GetClipboardData(arg_nFormat))
    {
        if (const void* pBlock = GlobalLock(hBlock))
        {
            const SIZE_T nBlock = GlobalSize(hBlock);
            std::memcpy(arg_pBuffer, pBlock, nBlock < arg_nSize ? nBlock : arg_nSize);
            GlobalUnlock(hBlock);
        }
    }
    CloseClipboard();
}

// A 4-byte value under one of the private formats (registered first: the format is read after).
template <class T> static void SetValue(T arg_tValue, const uint32_t& arg_rnFormat)
{
    OZSystemClipboard::_RegisterFormats();
    OZSystemClipboard::_Set(&arg_tValue, sizeof(arg_tValue), arg_rnFormat);
}

template <class T> static T GetValue(const uint32_t& arg_rnFormat)
{
    OZSystemClipboard::_RegisterFormats();
    T tValue{};
    OZSystemClipboard::_Get(&tValue, sizeof(tValue), arg_rnFormat);
    return tValue;
}

void OZSystemClipboard::SetLong(int32_t arg_nValue)
{
    SetValue(arg_nValue, _snFormatLong);
}

void OZSystemClipboard::SetFloat(float arg_fValue)
{
    SetValue(arg_fValue, _snFormatFloat);
}

void OZSystemClipboard::SetBool(uint32_t arg_bValue)
{
    SetValue(arg_bValue, _snFormatBool);
}

void OZSystemClipboard::SetText(const OZStrW& arg_sText)
{
    _RegisterFormats();
    _Set(arg_sText.c_str(), static_cast<uint32_t>((arg_sText.size() + 1) * sizeof(wchar_t)), CF_UNICODETEXT);
}

int32_t OZSystemClipboard::GetLong()
{
    return GetValue<int32_t>(_snFormatLong);
}

float OZSystemClipboard::GetFloat()
{
    return GetValue<float>(_snFormatFloat);
}

uint32_t OZSystemClipboard::GetBool()
{
    return GetValue<uint32_t>(_snFormatBool);
}

OZStrW OZSystemClipboard::GetText()
{
    _RegisterFormats();
    OZStrW sText;
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT))
        return sText;
    HWND hwndOwner = OwnerWindow();
    if (!hwndOwner || !OpenClipboardFor(hwndOwner))
        return sText;
    if (HANDLE hBlock = GetClipboardData(CF_UNICODETEXT))
    {
        if (const wchar_t* pszText = static_cast<const wchar_t*>(GlobalLock(hBlock)))
        {
            // Another process wrote the block: read no further than it reaches.
            const size_t nMax = GlobalSize(hBlock) / sizeof(wchar_t);
            size_t nLength = 0;
            while (nLength < nMax && pszText[nLength])
                ++nLength;
            sText.assign(pszText, nLength);
            GlobalUnlock(hBlock);
        }
    }
    CloseClipboard();
    return sText;
}

std::string OZSystemClipboard::GetTextA()
{
    return std::string();
}

OZStrW OZSystemClipboard::GetTextFromA()
{
    return OZString::MultiByteToWide(GetTextA(), OZString::kEncodingAnsi);
}
