// What the built Quillfern.exe asks the loader for before it runs: none of the libraries it
// binds on first use, so that a start that needs none of them loads none of them.
#include <gtest/gtest.h>

#include <windows.h>

#include <mmsystem.h>
#include <shlobj.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/LateBound.h"
#include "tests/support/WinTestSupport.h"

namespace {

// The names of the libraries in the image's import directory, in upper case.
std::vector<std::string> ImportedLibraries(const std::string& image) {
    std::vector<std::string> names;
    const auto at = [&](size_t offset, size_t size) {
        return offset + size <= image.size()
                   ? reinterpret_cast<const uint8_t*>(image.data()) + offset
                   : nullptr;
    };
    IMAGE_DOS_HEADER dos{};
    if (!at(0, sizeof(dos))) {
        return names;
    }
    memcpy(&dos, image.data(), sizeof(dos));
    IMAGE_NT_HEADERS64 nt{};
    const uint8_t* ntAt = at(static_cast<size_t>(dos.e_lfanew), sizeof(nt));
    if (!ntAt) {
        return names;
    }
    memcpy(&nt, ntAt, sizeof(nt));
    const size_t sectionsAt = static_cast<size_t>(dos.e_lfanew) + sizeof(DWORD) +
                              sizeof(IMAGE_FILE_HEADER) + nt.FileHeader.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    for (size_t i = 0; i < sections.size(); ++i) {
        const uint8_t* s =
            at(sectionsAt + i * sizeof(IMAGE_SECTION_HEADER), sizeof(IMAGE_SECTION_HEADER));
        if (!s) {
            return names;
        }
        memcpy(&sections[i], s, sizeof(IMAGE_SECTION_HEADER));
    }
    const auto fileOffset = [&](DWORD rva) -> size_t {
        for (const IMAGE_SECTION_HEADER& s : sections) {
            if (rva >= s.VirtualAddress && rva < s.VirtualAddress + s.SizeOfRawData) {
                return rva - s.VirtualAddress + s.PointerToRawData;
            }
        }
        return image.size();
    };
    const IMAGE_DATA_DIRECTORY& imports =
        nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (size_t offset = fileOffset(imports.VirtualAddress);;
         offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR d{};
        const uint8_t* p = at(offset, sizeof(d));
        if (!p) {
            break;
        }
        memcpy(&d, p, sizeof(d));
        if (!d.Name) {
            break;
        }
        const size_t nameAt = fileOffset(d.Name);
        std::string name;
        for (size_t i = nameAt; i < image.size() && image[i]; ++i) {
            name += static_cast<char>(toupper(static_cast<unsigned char>(image[i])));
        }
        names.push_back(name);
    }
    return names;
}

TEST(ProgramImports, NoneOfTheLibrariesBoundOnFirstUse) {
    const auto image = wintest::ReadFileBytes(wintest::QuillfernExe());
    ASSERT_TRUE(image.has_value());
    const std::vector<std::string> names = ImportedLibraries(*image);
    // The reader works: the libraries every start needs are there.
    EXPECT_NE(std::find(names.begin(), names.end(), "USER32.DLL"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "GDI32.DLL"), names.end());
    for (const char* late : {"SHELL32.DLL", "COMDLG32.DLL", "WINMM.DLL"}) {
        EXPECT_EQ(std::find(names.begin(), names.end(), late), names.end()) << late;
    }
}

// The bound functions answer as the system's own do (this test program links those libraries).
TEST(LateBound, AnswersAsTheSystemsFunctions) {
    wchar_t bound[MAX_PATH] = {};
    wchar_t direct[MAX_PATH] = {};
    ASSERT_TRUE(late::SHGetSpecialFolderPathW(nullptr, bound, CSIDL_APPDATA, FALSE));
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, direct, CSIDL_APPDATA, FALSE));
    EXPECT_STREQ(bound, direct);
    ASSERT_EQ(late::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, bound),
              S_OK);
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, direct), S_OK);
    EXPECT_STREQ(bound, direct);
    const DWORD before = timeGetTime();
    const DWORD now = late::timeGetTime();
    EXPECT_LE(now - before, 1000u);
    // A file that does not exist: a failure result, 32 or less.
    EXPECT_LE(reinterpret_cast<INT_PTR>(late::ShellExecuteW(
                  nullptr, L"open", L"C:\\quillfern-no-such-file.xyz", nullptr, nullptr, SW_HIDE)),
              32);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = L"C:\\quillfern-no-such-file.xyz";
    info.nShow = SW_HIDE;
    EXPECT_FALSE(late::ShellExecuteExW(&info));
}

} // namespace
