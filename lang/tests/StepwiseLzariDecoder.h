#pragma once
// The program's LZARI decoder as it was before it renormalised many bits at once and scanned
// for symbols: one bit per renormalising step, binary searches. Kept for the tests, the
// fuzzer and the benchmark, which hold the decoder to it byte for byte and time it against it.

#include <cstdint>

#include "lang/LzariDecoder.h"

class StepwiseLzariDecoder {
  public:
    StepwiseLzariDecoder();
    virtual ~StepwiseLzariDecoder();

    StepwiseLzariDecoder(const StepwiseLzariDecoder&) = delete;
    StepwiseLzariDecoder& operator=(const StepwiseLzariDecoder&) = delete;

    // As LzariDecoder::DecodeToMemory.
    void DecodeToMemory(const uint8_t* block, uint32_t blockSize, uint8_t* output,
                        uint32_t capacity);

    // Model state, read by the tests after a decode.
    uint32_t DecodedLength() const { return decodedLength; }
    uint16_t SymbolFrequency(uint32_t symbol) const { return symbolFrequency[symbol]; }
    uint16_t SymbolCumulative(uint32_t symbol) const { return symbolCumulative[symbol]; }
    uint16_t SymbolToByte(uint32_t symbol) const { return symbolToByte[symbol]; }
    uint16_t ByteToSymbol(uint32_t value) const { return byteToSymbol[value]; }
    uint16_t PositionCumulative(uint32_t position) const { return positionCumulative[position]; }

  private:
    struct Coder; // the registers and the bit reader, held in locals while decoding
    uint32_t DecodeSymbol(Coder& coder);
    uint32_t DecodePosition(Coder& coder);
    void StartModel();
    void UpdateModel(uint32_t symbol);

    uint16_t inputByte = 0;
    uint16_t bitMask = 0;
    uint32_t decodedLength = 0;
    uint8_t ring[lzari::kRingSize + lzari::kMaxMatch - 1];
    uint16_t byteToSymbol[lzari::kSymbolCount];
    uint16_t symbolToByte[lzari::kSymbolCount + 1];
    uint16_t symbolFrequency[lzari::kSymbolCount + 1];
    uint16_t symbolCumulative[lzari::kSymbolCount + 1];
    uint16_t positionCumulative[lzari::kRingSize + 1];
    uint32_t low = 0;
    uint32_t high = lzari::kTop;
    uint32_t value = 0;
    const uint8_t* inputStart = nullptr;
    uint32_t inputPosition = 0;
    uint32_t inputSize = 0;
    uint8_t* outputStart = nullptr;
    uint32_t outputStored = 0;
    uint32_t outputCapacity = 0;
};
