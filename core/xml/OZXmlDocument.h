#pragma once
// A shared, counted handle on one TinyXML document. Copies share the document; the last handle to go
// destroys it with its whole tree. The count is plain: a document is used by one thread at a time.
#include "core/text/OZStrW.h"
#include "core/xml/OZXmlElement.h"

#include <cstdint>
#include <string>

class TiXmlDocument;

class OZXmlDocument
{
public:
    // An empty handle (no document): loads, saves and reads all fail.
    OZXmlDocument() noexcept = default;
    OZXmlDocument(const OZXmlDocument& arg_rOther) noexcept;
    OZXmlDocument(OZXmlDocument&& arg_rOther) noexcept;
    OZXmlDocument& operator=(const OZXmlDocument& arg_rOther) noexcept;
    OZXmlDocument& operator=(OZXmlDocument&& arg_rOther) noexcept;
    ~OZXmlDocument() { _Release(); }

    // A new document holding the declaration version "1.0", encoding "utf-8", then loaded from the path
    // when it is not empty (a failed load leaves the loaded flag 0).
    static OZXmlDocument New(const OZStrW& arg_sPath = OZStrW());

    // Reads the file (binary, line breaks made LF as TinyXML's file reader does; TinyXML detects the
    // encoding). False for an empty path, a file that cannot be read, malformed XML, a text without a
    // root element or elements nested more than 256 levels deep; a failed load leaves the document
    // empty and the loaded flag 0.
    bool Load(const OZStrW& arg_sPath);
    // Writes the whole document in text mode (line breaks become CR LF). The text goes to a sibling
    // temporary file that replaces the target only when completely written, so a failed save keeps the
    // old file. False on any failure.
    bool Save(const OZStrW& arg_sPath) const;
    // Replaces the document's content with the parsed UTF-8 text (refused as a file would be); the
    // loaded flag is the result.
    bool Parse(const std::string& arg_sText);
    // The whole document printed by TinyXML (four-blank indentation, LF line breaks).
    std::string ToString() const;
    // Inserts a copy of the element as the document's last child.
    void AppendRoot(const OZXmlElement& arg_rElement);
    // A non-owning handle on the first child element when the document was loaded or parsed; else empty.
    OZXmlElement GetRoot() const;

    bool IsValid() const noexcept { return _pDocument != nullptr; }
    bool IsLoaded() const noexcept { return _bLoaded != 0; }

private:
    void _Release() noexcept;

    uint32_t* _pnShares = nullptr;
    TiXmlDocument* _pDocument = nullptr;
    uint8_t _bLoaded = 0;
};
