/*
 * Checks how URLs are taken apart as text. A table of addresses goes through GetScheme, GetHost
 * and GetPath, and GetFileName is tried separately below. Each part is found on its own terms, so
 * an unknown scheme still yields a host and path, while an address without "://" yields neither.
 */
#include "core/internet/OZInternet.h"

#include <gtest/gtest.h>

namespace {

TEST(InternetUrl, SchemeHostPathAndFileName)
{
    struct CASE
    {
        const wchar_t* pszUrl;
        // 1 is ftp, 2 http, 3 https and 0 anything else.
        uint32_t nScheme;
        const wchar_t* pszHost;
        const wchar_t* pszPath;
    };
    const CASE aCases[] = {
        {L"https://norvane.example/uploader.php?filename=x.html", 3, L"norvane.example",
         L"uploader.php?filename=x.html"},
        {L"http://127.0.0.1:8080/vercheck.php", 2, L"127.0.0.1:8080", L"vercheck.php"},
        {L"ftp://files.example/a/b.txt", 1, L"files.example", L"a/b.txt"},
        {L"http://norvane.example", 2, L"norvane.example", L""},   // no '/' after the host: no path
        {L"http://norvane.example/", 2, L"norvane.example", L""},
        {L"norvane.example/x", 0, L"", L""},   // no "://"
        {L"gopher://host/x", 0, L"host", L"x"},
        {L"http://host/x?next=https://other/y", 3, L"host", L"x?next=https://other/y"},   // "https://" anywhere
    };
    for (const CASE& c : aCases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.pszUrl)));
        EXPECT_EQ(Internet::GetScheme(c.pszUrl), c.nScheme);
        EXPECT_EQ(Internet::GetHost(c.pszUrl), c.pszHost);
        EXPECT_EQ(Internet::GetPath(c.pszUrl), c.pszPath);
    }

    // The second argument says whether the extension stays. Without it only the text from the last
    // dot goes, so "archive.tar.gz" becomes "archive.tar".
    EXPECT_EQ(Internet::GetFileName(L"http://host/langs/de.xml", 1), L"de.xml");
    EXPECT_EQ(Internet::GetFileName(L"http://host/langs/de.xml", 0), L"de");
    EXPECT_EQ(Internet::GetFileName(L"http://host/a.b/archive.tar.gz", 0), L"archive.tar");
    EXPECT_EQ(Internet::GetFileName(L"http://host/langs/README", 0), L"README");
    EXPECT_EQ(Internet::GetFileName(L"plain.txt", 0), L"plain");
}

}   // namespace
