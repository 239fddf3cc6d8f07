#include "lang/win32/ArchiveLoad.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "lang/ExecutableLayout.h"
#include "lang/GrowingPath.h"
#include "lang/LanguageArchive.h"
#include "lang/win32/Alert.h"
#include "platform/AppState.h"

namespace {

struct FileCloser {
    void operator()(FILE* file) const { fclose(file); }
};
using ScopedFile = std::unique_ptr<FILE, FileCloser>;

// The full path of the module. A path longer than MAX_PATH is not cut off (a cut path would
// name another file): the buffer grows up to the longest path the system allows.
std::wstring ModulePath(HMODULE module) {
    const std::u16string path =
        ReadGrowingPath([module](char16_t* buffer, uint32_t size) -> uint32_t {
            return GetModuleFileNameW(module, reinterpret_cast<wchar_t*>(buffer), size);
        });
    return std::wstring(reinterpret_cast<const wchar_t*>(path.c_str()), path.size());
}

ScopedFile OpenForReading(const std::wstring& path, int64_t& size) {
    ScopedFile file(_wfopen(path.c_str(), L"rb"));
    if (!file || _fseeki64(file.get(), 0, SEEK_END) != 0) {
        return nullptr;
    }
    size = _ftelli64(file.get());
    if (size <= 0) {
        return nullptr;
    }
    rewind(file.get());
    return file;
}

// length bytes from offset, or nothing when fewer can be read. Left uninitialised: the read
// fills it, and zeroing the whole program costs start-up time.
std::unique_ptr<uint8_t[]> ReadSpan(FILE* file, uint64_t offset, size_t length) {
    if (_fseeki64(file, static_cast<int64_t>(offset), SEEK_SET) != 0) {
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length ? length : 1]);
    if (!bytes || fread(bytes.get(), 1, length, file) != length) {
        return nullptr;
    }
    return bytes;
}

} // namespace

std::optional<std::vector<uint8_t>> ExtractArchiveBlockFromResources(const std::wstring& path) {
    int64_t size = 0;
    const ScopedFile file = OpenForReading(path, size);
    if (!file) {
        return std::nullopt;
    }
    const size_t headersSize = static_cast<size_t>(std::min<int64_t>(size, kExecutableHeadersSize));
    const std::unique_ptr<uint8_t[]> headers = ReadSpan(file.get(), 0, headersSize);
    if (!headers) {
        return std::nullopt;
    }
    const std::optional<FileSpan> section =
        ResourceSectionSpan(headers.get(), headersSize, static_cast<uint64_t>(size));
    if (!section) {
        return std::nullopt;
    }
    const auto length = static_cast<size_t>(section->size);
    const std::unique_ptr<uint8_t[]> bytes = ReadSpan(file.get(), section->offset, length);
    return bytes ? ExtractArchiveBlockFromImage(bytes.get(), length) : std::nullopt;
}

std::optional<std::vector<uint8_t>> ExtractArchiveBlockFromFile(const std::wstring& path) {
    int64_t size = 0;
    const ScopedFile file = OpenForReading(path, size);
    if (!file) {
        return std::nullopt;
    }
    const auto length = static_cast<size_t>(size);
    const std::unique_ptr<uint8_t[]> image = ReadSpan(file.get(), 0, length);
    return image ? ExtractArchiveBlockFromImage(image.get(), length) : std::nullopt;
}

std::optional<std::vector<uint8_t>> ExtractArchiveBlock(const std::wstring& path) {
    // The program's own file carries the archive as a resource: reading a seventh of it finds
    // the markers. Any other layout is searched from end to end.
    if (std::optional<std::vector<uint8_t>> block = ExtractArchiveBlockFromResources(path)) {
        return block;
    }
    return ExtractArchiveBlockFromFile(path);
}

bool LoadLanguageArchive() {
    const std::wstring path = ModulePath(AppState.instance);
    std::optional<std::vector<uint8_t>> block;
    if (!path.empty()) {
        block = ExtractArchiveBlock(path);
    }
    // A header claiming an absurd length counts as unreadable too.
    if (!block || !LoadArchiveFromBlock(block->data(), block->size())) {
        ShowAlert(L"Error! Loading language file string archive");
        PostQuitMessage(0);
        return false;
    }
    return true;
}
