/*
 * Decodes an LZARI block one code bit at a time, as a reference for the tests: a length header,
 * then arithmetic-coded symbols under an adaptive model, where values below 256 are literal bytes
 * and higher ones are match lengths followed by a position under a fixed model. DecodeToMemory
 * copies the coder registers into a Coder, whose NextBit and Renormalise serve DecodeSymbol and
 * DecodePosition, and DecodeSymbol calls UpdateModel after every symbol. Matches are copied from a
 * ring of recent bytes; at the end the registers return to the members and the buffer pointers are
 * cleared, leaving the length and model for the tests to read.
 */
#include "lang/tests/StepwiseLzariDecoder.h"

#include <cstring>
#include <memory>

using namespace lzari;

namespace {

// position of x: the p with cumulative[p + 1] <= x < cumulative[p].
const uint16_t* PositionOfTable() {
    // Built once on first use: walking positions upward while filling x downward gives position 0
    // the top PositionWeight(0) entries, matching positionCumulative, so the weights of all
    // kRingSize positions must sum to exactly kPositionTotal.
    static const auto table = [] {
        auto t = std::make_unique<uint16_t[]>(kPositionTotal);
        uint32_t x = kPositionTotal;
        for (uint32_t p = 0; p < kRingSize; ++p) {
            for (uint32_t w = 0; w < PositionWeight(p); ++w) {
                t[--x] = static_cast<uint16_t>(p);
            }
        }
        return t;
    }();
    return table.get();
}

} // namespace

StepwiseLzariDecoder::StepwiseLzariDecoder() {
    // Zeroed so that a damaged block reading ring bytes nobody wrote yet still decodes the same
    // way every time.
    std::memset(ring, 0, sizeof ring);
    std::memset(byteToSymbol, 0, sizeof byteToSymbol);
    std::memset(symbolToByte, 0, sizeof symbolToByte);
    std::memset(symbolFrequency, 0, sizeof symbolFrequency);
    std::memset(symbolCumulative, 0, sizeof symbolCumulative);
    std::memset(positionCumulative, 0, sizeof positionCumulative);
}

StepwiseLzariDecoder::~StepwiseLzariDecoder() = default;

// Each symbol s starts at frequency 1 mapped to byte value s - 1, so symbolCumulative[s] =
// kSymbolCount - s and entry 0 holds the total; symbol 0 is a zero-weight sentinel.
// positionCumulative[i] sums the weights of positions i and above.
void StepwiseLzariDecoder::StartModel() {
    symbolCumulative[kSymbolCount] = 0;
    for (uint32_t s = kSymbolCount; s >= 1; --s) {
        symbolToByte[s] = static_cast<uint16_t>(s - 1);
        byteToSymbol[s - 1] = static_cast<uint16_t>(s);
        symbolFrequency[s] = 1;
        symbolCumulative[s - 1] = static_cast<uint16_t>(symbolCumulative[s] + 1);
    }
    symbolFrequency[0] = 0;
    positionCumulative[kRingSize] = 0;
    for (uint32_t i = kRingSize; i >= 1; --i) {
        positionCumulative[i - 1] =
            static_cast<uint16_t>(positionCumulative[i] + PositionWeight(i - 1));
    }
}

void StepwiseLzariDecoder::UpdateModel(uint32_t symbol) {
    // At kMaxTotal every frequency is halved rounding up, so none drops to 0 (3, 2, 1 become 2, 1,
    // 1), and the sums are rebuilt from the last symbol; halving keeps the order non-increasing.
    if (symbolCumulative[0] >= kMaxTotal) {
        uint32_t sum = 0;
        for (uint32_t i = kSymbolCount; i > 0; --i) {
            symbolCumulative[i] = static_cast<uint16_t>(sum);
            symbolFrequency[i] = static_cast<uint16_t>((symbolFrequency[i] + 1) / 2);
            sum += symbolFrequency[i];
        }
        symbolCumulative[0] = static_cast<uint16_t>(sum);
    }
    // The first symbol of the run of equal frequencies that ends at `symbol`. Frequencies never
    // increase along the table, so this is a search, not a walk down a long run of 1s.
    const uint16_t frequency = symbolFrequency[symbol];
    uint32_t i = 1;
    for (uint32_t n = symbol; n > 1;) {
        const uint32_t half = n / 2;
        // 0u minus a true comparison is all ones, so i moves past the half only while the entry
        // ending it is still more frequent than the target.
        i += half & (0u - static_cast<uint32_t>(symbolFrequency[i + half - 1] > frequency));
        n -= half;
    }
    // Swapping with the head of the run lets the increment land at i and keeps frequencies
    // non-increasing; both maps are swapped so they stay inverse.
    if (i < symbol) {
        const uint16_t byteAtI = symbolToByte[i];
        const uint16_t byteAtS = symbolToByte[symbol];
        symbolToByte[i] = byteAtS;
        symbolToByte[symbol] = byteAtI;
        byteToSymbol[byteAtS] = static_cast<uint16_t>(i);
        byteToSymbol[byteAtI] = static_cast<uint16_t>(symbol);
    }
    ++symbolFrequency[i];
    // symbolCumulative[k] sums the frequencies of the symbols after k, so only entries below i
    // grow.
    for (uint32_t k = 0; k < i; ++k) {
        ++symbolCumulative[k];
    }
}

struct StepwiseLzariDecoder::Coder {
    uint32_t low;
    uint32_t high;
    uint32_t value;
    uint32_t inputByte;
    uint32_t bitMask;
    const uint8_t* input;
    uint32_t position;
    uint32_t size;

    // Bits come most significant first; bitMask starts at 0, so the first call loads a byte.
    uint32_t NextBit() {
        bitMask >>= 1;
        if (bitMask == 0) {
            // Past the block every bit is 1, so no read ever leaves the caller's buffer.
            if (position < size) {
                inputByte = input[position++];
            } else {
                inputByte = 0xFF;
            }
            bitMask = 0x80;
        }
        return (inputByte & bitMask) != 0 ? 1u : 0u;
    }

    void Renormalise() {
        // Doubling goes on while the interval lies in the lower, upper or middle half, one code
        // bit per step; on return low < kHalf < high and the range exceeds kQuarter.
        for (;;) {
            if (low >= kHalf) {
                value -= kHalf;
                low -= kHalf;
                high -= kHalf;
            } else if (low >= kQuarter && high <= kThreeQuarters) {
                value -= kQuarter;
                low -= kQuarter;
                high -= kQuarter;
            } else if (high > kHalf) {
                return;
            }
            low += low;
            high += high;
            value = 2 * value + NextBit();
        }
    }
};

uint32_t StepwiseLzariDecoder::DecodeSymbol(Coder& coder) {
    const uint32_t range = coder.high - coder.low;
    const uint32_t total = symbolCumulative[0];
    const uint32_t x = (((coder.value - coder.low + 1) * total - 1) / range) & 0xFFFF;
    // The first symbol whose cumulative entry is not above x (entries fall strictly and the
    // last is 0, so there is exactly one), found without branches.
    uint32_t i = 1;
    for (uint32_t n = kSymbolCount; n > 1;) {
        const uint32_t half = n / 2;
        i += half & (0u - static_cast<uint32_t>(symbolCumulative[i + half - 1] > x));
        n -= half;
    }
    // The search gave symbolCumulative[i] <= x < symbolCumulative[i - 1]; under the start model, x
    // = kSymbolCount - 1 finds symbol 1, byte 0.
    const uint32_t oldLow = coder.low;
    coder.high = oldLow + range * symbolCumulative[i - 1] / total;
    coder.low = oldLow + range * symbolCumulative[i] / total;
    coder.Renormalise();
    // Read before UpdateModel, which may swap symbol i's byte with an earlier one.
    const uint32_t c = symbolToByte[i];
    UpdateModel(i);
    return c;
}

uint32_t StepwiseLzariDecoder::DecodePosition(Coder& coder) {
    const uint32_t range = coder.high - coder.low;
    const uint32_t total = positionCumulative[0];
    const uint32_t x = (((coder.value - coder.low + 1) * total - 1) / range) & 0xFFFF;
    // The position model never changes, so one table answers the search for every x.
    const uint32_t p = x < kPositionTotal ? PositionOfTable()[x] : 0;
    const uint32_t oldLow = coder.low;
    coder.high = oldLow + range * positionCumulative[p] / total;
    coder.low = oldLow + range * positionCumulative[p + 1] / total;
    coder.Renormalise();
    return p;
}

void StepwiseLzariDecoder::DecodeToMemory(const uint8_t* block, uint32_t blockSize, uint8_t* output,
                                          uint32_t capacity) {
    inputStart = block;
    inputPosition = 0;
    // A null block counts as empty, so nothing is decoded; a null output counts as zero capacity,
    // so decoding still runs and advances the model but stores nothing.
    inputSize = block != nullptr ? blockSize : 0;
    outputStart = output;
    outputStored = 0;
    outputCapacity = output != nullptr ? capacity : 0;
    decodedLength = 0;
    low = 0;
    high = kTop;
    value = 0;
    inputByte = 0;
    bitMask = 0;

    // Without a full header, or with a zero length, the model is left as it was before the call.
    if (inputSize >= kHeaderSize) {
        decodedLength = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
                        static_cast<uint32_t>(block[2]) << 16 |
                        static_cast<uint32_t>(block[3]) << 24;
        inputPosition = kHeaderSize;
    }
    if (decodedLength != 0) {
        Coder coder{low, high, value, inputByte, bitMask, inputStart, inputPosition, inputSize};
        for (int i = 0; i < 17; ++i) {
            coder.value = 2 * coder.value + coder.NextBit();
        }
        StartModel();
        // Ring bytes below the first write position read as spaces, so an early match reaching
        // back before any output copies spaces.
        std::memset(ring, ' ', kFirstWritePosition);
        uint32_t r = kFirstWritePosition;
        uint32_t produced = 0;
        while (produced < decodedLength) {
            const uint32_t c = DecodeSymbol(coder);
            if (c < 256) {
                const uint8_t b = static_cast<uint8_t>(c);
                // Bytes past the capacity are dropped but decoding goes on, so the model ends as
                // it would with a larger buffer.
                if (outputStored < outputCapacity) {
                    outputStart[outputStored++] = b;
                }
                ring[r] = b;
                r = (r + 1) & kRingMask;
                ++produced;
            } else {
                const uint32_t p = DecodePosition(coder);
                // p counts back from the last written byte: with r = 10, p = 0 starts at 9; a
                // match may overlap its own output, so p = 0 with length 5 repeats that byte five
                // times.
                const uint32_t start = (r - p - 1) & kRingMask;
                const uint32_t length = c - 253;
                for (uint32_t k = 0; k < length; ++k) {
                    const uint8_t b = ring[(start + k) & kRingMask];
                    if (outputStored < outputCapacity) {
                        outputStart[outputStored++] = b;
                    }
                    ring[r] = b;
                    r = (r + 1) & kRingMask;
                }
                // The count may pass the decoded length; a 32-bit wrap would restart the loop.
                produced = length > decodedLength - produced ? decodedLength : produced + length;
            }
        }
        // The narrowing loses nothing: inputByte is a byte and bitMask at most 0x80.
        low = coder.low;
        high = coder.high;
        value = coder.value;
        inputByte = static_cast<uint16_t>(coder.inputByte);
        bitMask = static_cast<uint16_t>(coder.bitMask);
    }

    // The caller's buffers are forgotten and the stored count reset, so only the length and the
    // model stay readable.
    inputStart = nullptr;
    inputPosition = 0;
    inputSize = 0;
    outputStart = nullptr;
    outputStored = 0;
    outputCapacity = 0;
}
