/*
 * Decodes PNG bytes into a Picture by chaining Windows Imaging Component objects: a factory, a
 * stream over a private copy of the bytes, a decoder, its first frame, and a converter to
 * 32bppBGR. If any step fails, the result stays empty and the caller gets std::nullopt rather than
 * a partial picture. Every COM object created is released, and COM is left, before returning.
 */
#pragma once
// Reads a PNG file's bytes back through the platform's decoder (the Windows Imaging Component),
// so that tests compare a written picture with the pixels it was made from.
#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pngtest {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0x00RRGGBB, rows top down
};

inline std::optional<Picture> DecodePng(const std::string& bytes) {
    // S_FALSE (COM already joined on this thread) still counts as success and needs a matching
    // CoUninitialize; a failure such as a different apartment mode must not be balanced by one.
    const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::optional<Picture> picture;
    {
        // InitializeFromMemory takes a non-const buffer, and the stream reads it until released;
        // the loop below releases the stream before this block ends and frees the copy.
        std::vector<BYTE> copy(bytes.begin(), bytes.end());
        IWICImagingFactory* factory = nullptr;
        IWICStream* stream = nullptr;
        IWICBitmapDecoder* decoder = nullptr;
        IWICBitmapFrameDecode* frame = nullptr;
        IWICFormatConverter* converted = nullptr;
        UINT width = 0;
        UINT height = 0;
        if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IWICImagingFactory,
                                       reinterpret_cast<void**>(&factory))) &&
            SUCCEEDED(factory->CreateStream(&stream)) &&
            SUCCEEDED(stream->InitializeFromMemory(copy.data(), static_cast<DWORD>(copy.size()))) &&
            SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr,
                                                       WICDecodeMetadataCacheOnDemand, &decoder)) &&
            SUCCEEDED(decoder->GetFrame(0, &frame)) &&
            SUCCEEDED(factory->CreateFormatConverter(&converted)) &&
            SUCCEEDED(converted->Initialize(frame, GUID_WICPixelFormat32bppBGR,
                                            WICBitmapDitherTypeNone, nullptr, 0,
                                            WICBitmapPaletteTypeCustom)) &&
            SUCCEEDED(converted->GetSize(&width, &height))) {
            Picture p;
            p.width = static_cast<int>(width);
            p.height = static_cast<int>(height);
            p.pixels.resize(static_cast<size_t>(width) * height);
            if (SUCCEEDED(converted->CopyPixels(nullptr, width * 4,
                                                static_cast<UINT>(p.pixels.size() * 4),
                                                reinterpret_cast<BYTE*>(p.pixels.data())))) {
                // 32bppBGR stores each pixel as the bytes B, G, R, X; read as a little-endian
                // uint32 that is 0xXXRRGGBB, and the mask clears the unused X byte.
                for (uint32_t& pixel : p.pixels) {
                    pixel &= 0x00FFFFFF;
                }
                picture = std::move(p);
            }
        }
        // Steps that never ran leave their pointer null, and null pointers are skipped.
        for (IUnknown* object :
             std::initializer_list<IUnknown*>{converted, frame, decoder, stream, factory}) {
            if (object) {
                object->Release();
            }
        }
    }
    if (SUCCEEDED(joined)) {
        CoUninitialize();
    }
    return picture;
}

} // namespace pngtest
