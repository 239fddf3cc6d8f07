#pragma once
// PNG files through the platform's encoder (the Windows Imaging Component).

#include <cstdint>
#include <optional>
#include <string>

// Pixels are 0x00RRGGBB, rows top down, width * height of them. The bytes of the PNG file, or
// nothing when the size is not positive or the encoder is missing or fails.
std::optional<std::string> EncodePng(int width, int height, const uint32_t* pixels);
