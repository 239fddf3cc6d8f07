// Finding the resource section from an executable's headers, on headers built here field by
// field: both formats, and every way the headers can be short, damaged or point outside the file.

#include "lang/ExecutableLayout.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

struct Section {
    uint32_t virtualSize;
    uint32_t address;
    uint32_t rawSize;
    uint32_t rawOffset;
};

// Code, data, resources. Built by a function: GCC 12 warns of a dangling pointer when a
// member's default is a vector made from a list.
std::vector<Section> ThreeSections() {
    static const Section sections[] = {{0x2000, 0x1000, 0x2000, 0x400},
                                       {0x800, 0x3000, 0xA00, 0x2400},
                                       {0x1200, 0x5000, 0x1400, 0x2E00}};
    return std::vector<Section>(std::begin(sections), std::end(sections));
}

struct Image {
    bool plus = true; // PE32+, else PE32
    uint32_t peAt = 0x80;
    uint32_t directories = 16;
    uint32_t resourceRva = 0x5000;
    uint32_t resourceSize = 0x300;
    std::vector<Section> sections = ThreeSections();
};

constexpr uint64_t kFileSize = 0x4200; // the last section ends there

Bytes Headers(const Image& image) {
    // Room for headers that reach past what the cases hand over.
    Bytes b(4 * kExecutableHeadersSize, 0);
    b[0] = 'M';
    b[1] = 'Z';
    Put32(b, 0x3C, image.peAt);
    const size_t pe = image.peAt;
    b[pe] = 'P';
    b[pe + 1] = 'E';
    const size_t optionalSize = image.plus ? 240 : 224;
    Put16(b, pe + 4, image.plus ? 0x8664 : 0x14C);
    Put16(b, pe + 6, static_cast<uint32_t>(image.sections.size()));
    Put16(b, pe + 20, static_cast<uint32_t>(optionalSize));
    const size_t optional = pe + 24;
    Put16(b, optional, image.plus ? 0x20B : 0x10B);
    const size_t count = image.plus ? 108 : 92;
    Put32(b, optional + count, image.directories);
    Put32(b, optional + count + 4 + 16, image.resourceRva);
    Put32(b, optional + count + 4 + 20, image.resourceSize);
    size_t s = optional + optionalSize;
    for (const Section& section : image.sections) {
        Put32(b, s + 8, section.virtualSize);
        Put32(b, s + 12, section.address);
        Put32(b, s + 16, section.rawSize);
        Put32(b, s + 20, section.rawOffset);
        s += 40;
    }
    return b;
}

TEST(ResourceSectionSpan, FindsTheSectionOrSaysItCannot) {
    const std::optional<FileSpan> third = FileSpan{0x2E00, 0x1400};
    struct Case {
        std::string name;
        Image image;
        std::optional<FileSpan> expected;
        size_t cut = kExecutableHeadersSize; // how much of the headers is given
        uint64_t fileSize = kFileSize;
    };
    std::vector<Case> cases;
    cases.push_back({"64-bit image", Image{}, third});
    Image pe32;
    pe32.plus = false;
    cases.push_back({"32-bit image", pe32, third});
    Image middle;
    middle.resourceRva = 0x3100;
    cases.push_back({"resources in a middle section", middle, FileSpan{0x2400, 0xA00}});
    Image tail;
    tail.resourceRva = 0x5000 + 0x13FF; // the section's last byte, past its virtual size
    cases.push_back({"resources at the raw end of a section", tail, third});
    Image none;
    none.resourceRva = 0;
    cases.push_back({"no resource directory", none, std::nullopt});
    Image empty;
    empty.resourceSize = 0;
    cases.push_back({"a resource directory of no size", empty, std::nullopt});
    Image few;
    few.directories = 2;
    cases.push_back({"too few data directories", few, std::nullopt});
    Image nowhere;
    nowhere.resourceRva = 0x9000;
    cases.push_back({"resources in no section", nowhere, std::nullopt});
    cases.push_back({"the section reaches past the file", Image{}, std::nullopt,
                     kExecutableHeadersSize, kFileSize - 1});
    Image far;
    far.peAt = kExecutableHeadersSize - 8;
    cases.push_back({"headers past the bytes given", far, std::nullopt});
    Image many;
    many.sections.resize(100, Section{0x10, 0x9000, 0x10, 0x400});
    cases.push_back({"a section table past the bytes given", many, std::nullopt});
    cases.push_back({"the file shorter than a DOS header", Image{}, std::nullopt, 0x20});
    cases.push_back({"cut inside the section table", Image{}, std::nullopt, 0x80 + 24 + 240 + 60});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes headers = Headers(c.image);
        EXPECT_EQ(ResourceSectionSpan(headers.data(), c.cut, c.fileSize), c.expected);
    }

    // Damaged signatures and an unknown format.
    const struct {
        const char* name;
        size_t at;
    } damaged[] = {{"not MZ", 0}, {"not PE", 0x80 + 1}, {"unknown optional header", 0x80 + 24}};
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        Bytes headers = Headers(Image{});
        headers[d.at] ^= 0x40;
        EXPECT_EQ(ResourceSectionSpan(headers.data(), headers.size(), kFileSize), std::nullopt);
    }
    EXPECT_EQ(ResourceSectionSpan(nullptr, 100, kFileSize), std::nullopt);
}

} // namespace
