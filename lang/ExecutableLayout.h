#pragma once
// Where a Windows executable keeps its resources, read from its headers, so that the language
// archive can be looked for in that part of the file alone instead of in all of it.

#include <cstddef>
#include <cstdint>
#include <optional>

struct FileSpan {
    uint64_t offset = 0;
    uint64_t size = 0;
    bool operator==(const FileSpan&) const = default;
};

// How much of the file's start the headers of an ordinary executable fit in.
inline constexpr size_t kExecutableHeadersSize = 4096;

// The file bytes of the section that holds the resource directory of a PE image (32 or 64 bit),
// given the first bytes of the file and its size; nothing when they are not the headers of such
// an image, the headers reach past the bytes given, there are no resources, or the section does
// not lie wholly inside the file.
std::optional<FileSpan> ResourceSectionSpan(const uint8_t* headers, size_t size, uint64_t fileSize);
