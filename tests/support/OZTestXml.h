#pragma once
// What tests ask of the XML a state or a file wrote.
#include "core/xml/OZXmlDocument.h"

#include <cstdint>

namespace OZTestXml {

// How many children of that name the element has.
inline uint32_t Children(const OZXmlElement& arg_rElement, const char* arg_pszName)
{
    uint32_t nCount = 0;
    for (OZXmlElement child = arg_rElement.FirstChild(arg_pszName); child.IsValid();
         child = child.NextSibling(arg_pszName))
        ++nCount;
    return nCount;
}

}   // namespace OZTestXml
