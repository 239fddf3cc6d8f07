/*
 * Finds where in the file the PE section holding the resource directory lies, by walking the DOS
 * header, PE signature, file header, optional header and section table in turn. Reader
 * bounds-checks and reads little-endian fields, and ResourceSectionSpan gives nothing at the first
 * check that fails.
 */
#include "lang/ExecutableLayout.h"

namespace {

constexpr uint32_t kResourceDirectory = 2; // index in the optional header's data directories
constexpr uint16_t kPe32 = 0x10B;
constexpr uint16_t kPe32Plus = 0x20B;
constexpr size_t kFileHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;

// Little-endian fields, read only where they lie wholly inside the headers.
struct Reader {
    const uint8_t* bytes;
    size_t size;

    // Compares against size - offset rather than testing offset + length, so a huge offset, such
    // as the 32-bit value read at 0x3C, cannot wrap the sum.
    bool Has(uint64_t offset, uint64_t length) const {
        return offset <= size && length <= size - offset;
    }
    uint32_t U16(size_t at) const { return bytes[at] | bytes[at + 1] << 8; }
    uint32_t U32(size_t at) const {
        return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
               static_cast<uint32_t>(bytes[at + 2]) << 16 |
               static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
};

} // namespace

std::optional<FileSpan> ResourceSectionSpan(const uint8_t* headers, size_t size,
                                            uint64_t fileSize) {
    // A null pointer counts as zero bytes, so the first check fails.
    const Reader in{headers, headers ? size : 0};
    if (!in.Has(0, 0x40) || headers[0] != 'M' || headers[1] != 'Z') {
        return std::nullopt;
    }
    const uint64_t pe = in.U32(0x3C);
    if (!in.Has(pe, 4 + kFileHeaderSize) || headers[pe] != 'P' || headers[pe + 1] != 'E' ||
        headers[pe + 2] != 0 || headers[pe + 3] != 0) {
        return std::nullopt;
    }
    const size_t fileHeader = static_cast<size_t>(pe) + 4;
    const uint32_t sections = in.U16(fileHeader + 2);
    const uint32_t optionalSize = in.U16(fileHeader + 16);
    const size_t optional = fileHeader + kFileHeaderSize;
    if (!in.Has(optional, optionalSize) || optionalSize < 2) {
        return std::nullopt;
    }
    // Where the count of data directories and the directories stand depends on the format.
    const uint32_t magic = in.U16(optional);
    size_t countAt = 0;
    if (magic == kPe32) {
        // PE32+ widens several fields before the directory count, which moves it 16 bytes further
        // on.
        countAt = 92;
    } else if (magic == kPe32Plus) {
        countAt = 108;
    } else {
        return std::nullopt;
    }
    // Each directory entry is 8 bytes (address, size), so for PE32 the resource entry sits at 92 +
    // 4 + 16 = 112 and needs optionalSize of at least 120.
    const size_t entryAt = countAt + 4 + 8 * kResourceDirectory;
    if (optionalSize < entryAt + 8 || in.U32(optional + countAt) <= kResourceDirectory) {
        return std::nullopt;
    }
    const uint32_t rva = in.U32(optional + entryAt);
    if (rva == 0 || in.U32(optional + entryAt + 4) == 0) {
        return std::nullopt;
    }
    const size_t table = optional + optionalSize;
    if (!in.Has(table, static_cast<uint64_t>(sections) * kSectionHeaderSize)) {
        return std::nullopt;
    }
    for (uint32_t i = 0; i < sections; ++i) {
        const size_t s = table + i * kSectionHeaderSize;
        const uint64_t virtualSize = in.U32(s + 8);
        const uint64_t address = in.U32(s + 12);
        const uint64_t rawSize = in.U32(s + 16);
        const uint64_t rawOffset = in.U32(s + 20);
        // A section covers the RVA up to the larger of its virtual and raw sizes; the 64-bit sum
        // cannot overflow.
        const uint64_t extent = virtualSize > rawSize ? virtualSize : rawSize;
        if (rva < address || rva >= address + extent) {
            continue;
        }
        // Testing rawOffset first keeps fileSize - rawOffset from wrapping.
        if (rawSize == 0 || rawOffset > fileSize || rawSize > fileSize - rawOffset) {
            return std::nullopt;
        }
        return FileSpan{rawOffset, rawSize};
    }
    return std::nullopt;
}
