/*
 * Cuts URLs into parts by searching for fixed marks, without decoding or validating them; a
 * missing mark gives a fallback result, not an error.
 */
#include "core/internet/OZInternet.h"

namespace Internet {

uint32_t GetScheme(const OZStrW& arg_sUrl)
{
    if (arg_sUrl.find(L"https://") != OZStrW::npos)
        return kSchemeHttps;
    if (arg_sUrl.find(L"http://") != OZStrW::npos)
        return kSchemeHttp;
    if (arg_sUrl.find(L"ftp://") != OZStrW::npos)
        return kSchemeFtp;
    return kSchemeUnknown;
}

OZStrW GetHost(const OZStrW& arg_sUrl)
{
    const size_t nSeparator = arg_sUrl.find(L"://");
    if (nSeparator == OZStrW::npos)
        return OZStrW();
    const size_t nStart = nSeparator + 3;
    const size_t nSlash = arg_sUrl.find(L'/', nStart);
    return arg_sUrl.substr(nStart, nSlash == OZStrW::npos ? OZStrW::npos : nSlash - nStart);
}

OZStrW GetPath(const OZStrW& arg_sUrl)
{
    const size_t nSeparator = arg_sUrl.find(L"://");
    if (nSeparator == OZStrW::npos)
        return OZStrW();
    const size_t nSlash = arg_sUrl.find(L'/', nSeparator + 3);
    if (nSlash == OZStrW::npos)
        return OZStrW();
    // The slash itself is left out, and a URL that ends with it gives an empty path.
    return arg_sUrl.substr(nSlash + 1);
}

OZStrW GetFileName(const OZStrW& arg_sUrl, uint32_t arg_bKeepExtension)
{
    const size_t nSlash = arg_sUrl.rfind(L'/');
    OZStrW sName = nSlash == OZStrW::npos ? arg_sUrl : OZStrW(arg_sUrl.substr(nSlash + 1));
    if (!arg_bKeepExtension)
    {
        // Only the last extension goes: "b.tar.gz" becomes "b.tar".
        const size_t nDot = sName.rfind(L'.');
        if (nDot != OZStrW::npos)
            sName.resize(nDot);
    }
    return sName;
}

}   // namespace Internet
