// Which payloads are pages: their Content-Type, or, without one, their first bytes read as
// a browser reads a resource of unknown type.
#pragma once

#include <cstddef>

// A Content-Type value's type/subtype (its essence) and the parameters after it.
struct MediaType {
  const char* essence;  // null when the value names no type/subtype
  size_t essenceLength;
  const char* parameters;  // after the first ";", or null
  size_t parametersLength;
};

MediaType parseMediaType(const char* value, size_t n);

// The essence, ignoring ASCII case, is lowerEssence.
bool mediaTypeIs(const MediaType& type, const char* lowerEssence);

// The value of the first parameter so named (ignoring case), its quotes dropped.
bool mediaParameter(const MediaType& type, const char* lowerName, const char** value, size_t* n);

// Browsers look at no more than this much of a resource to sniff it.
inline constexpr size_t kSniffedBytes = 1445;

// True for a page: text/html or application/xhtml+xml; and when the type is absent or says
// nothing (unknown/unknown, application/unknown, */*), for bytes that begin as HTML does.
bool isPage(const char* contentType, size_t contentTypeLength, const char* payload, size_t payloadLength);

// True when a payload of this Content-Type (null: none) may be a page: isPage may say yes.
bool mayBePage(const char* contentType, size_t contentTypeLength);

// The HTML rows of the rules for identifying a resource of unknown type.
bool beginsAsHtml(const char* bytes, size_t n);
