#pragma once
// Only elements written by this program are taken: the root of every document the program writes
// carries the application identifier in its attribute "app".
#include "core/xml/OZXmlElement.h"

// When the element is not empty and its "app" attribute (empty when missing) equals the application
// identifier, the handle moves into the result and the source becomes empty; otherwise the result is
// empty and the source is left as it was.
OZXmlElement AcceptAppTag(OZXmlElement& arg_riXml);
OZXmlElement AcceptAppTag(OZXmlElement&& arg_riXml);
