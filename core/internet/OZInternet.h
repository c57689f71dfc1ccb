#pragma once
// The URL rules of the HTTP requests: the scheme, host and path a request is made of, and the file
// name at the end of an address. Plain text work: nothing here touches the network.
#include "core/text/OZStrW.h"

#include <cstdint>

namespace Internet {

enum : uint32_t
{
    kSchemeUnknown = 0,
    kSchemeFtp = 1,
    kSchemeHttp = 2,
    kSchemeHttps = 3,
};

// 3 when "https://" occurs anywhere in the URL, else 2 for "http://", else 1 for "ftp://", else 0.
uint32_t GetScheme(const OZStrW& arg_sUrl);
// The characters after the first "://" up to the next '/' (or the end); empty without "://".
// A port stays part of the host ("127.0.0.1:8080").
OZStrW GetHost(const OZStrW& arg_sUrl);
// The characters after the first '/' that follows the "://", query included; empty when there is
// no such '/'.
OZStrW GetPath(const OZStrW& arg_sUrl);
// The part after the last '/' (the whole URL without one), cut before its last '.' unless
// arg_bKeepExtension is set.
OZStrW GetFileName(const OZStrW& arg_sUrl, uint32_t arg_bKeepExtension);

}   // namespace Internet
