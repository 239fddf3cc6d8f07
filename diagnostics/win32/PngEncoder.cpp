/*
 * Turns 0x00RRGGBB pixels into the bytes of a PNG file through the Windows Imaging Component,
 * loading ole32 only when called. EncodePng checks its input, binds four COM entry points into an
 * Ole, joins an apartment and hands off to Encode. Encode builds a factory, a memory stream, a PNG
 * encoder and one frame, writes the picture in bands of converted rows, commits, and reads the
 * stream back into a string. Any failing step yields nothing.
 */
#include "diagnostics/win32/PngEncoder.h"

#include <windows.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <vector>

namespace {

// COM is loaded when a picture is made, not at start-up: nothing else in the program needs it.
struct Ole {
    decltype(&CoInitializeEx) initialize = nullptr;
    decltype(&CoUninitialize) uninitialize = nullptr;
    decltype(&CoCreateInstance) createInstance = nullptr;
    decltype(&CreateStreamOnHGlobal) createStream = nullptr;
};

// GetProcAddress's result goes through void* to the function pointer type; a name not found leaves
// the pointer null, which LoadOle checks.
template <typename Function> void Bind(HMODULE module, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool LoadOle(Ole* ole) {
    const HMODULE module = LoadLibraryW(L"ole32.dll");
    if (!module) {
        return false;
    }
    Bind(module, "CoInitializeEx", &ole->initialize);
    Bind(module, "CoUninitialize", &ole->uninitialize);
    Bind(module, "CoCreateInstance", &ole->createInstance);
    Bind(module, "CreateStreamOnHGlobal", &ole->createStream);
    // True only when all four entry points were found.
    return ole->initialize && ole->uninitialize && ole->createInstance && ole->createStream;
}

// Releases the interface it holds.
template <typename T> class Com {
  public:
    Com() = default;
    ~Com() {
        if (p_) {
            p_->Release();
        }
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    // Gives a creating call the slot to fill; the destructor then releases what it put there.
    T** Out() { return &p_; }
    T* operator->() const { return p_; }
    T* Get() const { return p_; }

  private:
    T* p_ = nullptr;
};

// Rows go to the encoder this many at a time, as 24-bit BGR: a band, not the whole picture.
constexpr int kBandRows = 64;

std::optional<std::string> Encode(const Ole& ole, int width, int height, const uint32_t* pixels) {
    Com<IWICImagingFactory> factory;
    Com<IStream> stream;
    Com<IWICBitmapEncoder> encoder;
    Com<IWICBitmapFrameEncode> frame;
    Com<IPropertyBag2> options;
    if (FAILED(ole.createInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory,
                                  reinterpret_cast<void**>(factory.Out()))) ||
        FAILED(ole.createStream(nullptr, TRUE, stream.Out())) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Out())) ||
        FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.Out(), options.Out())) ||
        FAILED(frame->Initialize(options.Get())) ||
        FAILED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)))) {
        return std::nullopt;
    }
    // SetPixelFormat may replace the asked format with the nearest it supports; any other format
    // is refused, because the bands are written only as 24-bit BGR.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(frame->SetPixelFormat(&format)) ||
        !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
        return std::nullopt;
    }
    // Each row is padded to a multiple of four bytes: width 10 gives 30 bytes, stride 32.
    const UINT stride = (static_cast<UINT>(width) * 3 + 3) & ~3u;
    std::vector<BYTE> band(static_cast<size_t>(stride) * kBandRows);
    // A height of 150 goes out as bands of 64, 64 and 22 rows, reusing one buffer.
    for (int top = 0; top < height; top += kBandRows) {
        const int rows = std::min(kBandRows, height - top);
        for (int y = 0; y < rows; ++y) {
            const uint32_t* from = pixels + static_cast<size_t>(top + y) * width;
            BYTE* to = band.data() + static_cast<size_t>(y) * stride;
            for (int x = 0; x < width; ++x) {
                // The low byte is blue, then green, then red, which is the BGR order the frame
                // expects.
                to[3 * x] = static_cast<BYTE>(from[x]);
                to[3 * x + 1] = static_cast<BYTE>(from[x] >> 8);
                to[3 * x + 2] = static_cast<BYTE>(from[x] >> 16);
            }
        }
        if (FAILED(
                frame->WritePixels(static_cast<UINT>(rows), stride, stride * rows, band.data()))) {
            return std::nullopt;
        }
    }
    STATSTG stat{};
    if (FAILED(frame->Commit()) || FAILED(encoder->Commit()) ||
        FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > 0x7FFFFFFF) {
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    ULONG read = 0;
    // After the commits the stream stands at its end; it is read from the start.
    if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr)) ||
        FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) ||
        read != bytes.size()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<std::string> EncodePng(int width, int height, const uint32_t* pixels) {
    Ole ole;
    if (width <= 0 || height <= 0 || !pixels || !LoadOle(&ole)) {
        return std::nullopt;
    }
    // A thread that already joined the multithreaded apartment keeps it.
    const HRESULT joined = ole.initialize(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE means the thread is already in another apartment, which still serves the
    // encoder.
    if (FAILED(joined) && joined != RPC_E_CHANGED_MODE) {
        return std::nullopt;
    }
    std::optional<std::string> png = Encode(ole, width, height, pixels);
    // Only a successful initialize, S_OK or S_FALSE, is balanced by an uninitialize; a thread that
    // kept its own apartment is left in it.
    if (SUCCEEDED(joined)) {
        ole.uninitialize();
    }
    return png;
}
