#include "lang/LzariDecoder.h"

#include <bit>
#include <cstring>
#include <memory>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUILLFERN_LZARI_SSE2 1
#endif

using namespace lzari;

namespace {

// position of x: the p with cumulative[p + 1] <= x < cumulative[p]. Made on first use, on the
// thread that decodes the archive (the window's, at start-up).
std::unique_ptr<uint16_t[]> positionOf;

const uint16_t* PositionOfTable() {
    if (!positionOf) {
        positionOf = std::make_unique<uint16_t[]>(kPositionTotal);
        uint32_t x = kPositionTotal;
        for (uint32_t p = 0; p < kRingSize; ++p) {
            for (uint32_t w = 0; w < PositionWeight(p); ++w) {
                positionOf[--x] = static_cast<uint16_t>(p);
            }
        }
    }
    return positionOf.get();
}

// The first s from 1 whose cumulative entry is not above x. Entries fall strictly from the total
// at 0 to 0 at kSymbolCount, and symbols are kept in order of falling frequency, so the symbol
// wanted is most often among the first few dozen: a scan of eight entries at a time finds it
// sooner than a binary search, whose every step waits for the load before.
uint32_t FirstSymbolNotAbove(const uint16_t* cumulative, uint32_t x) {
#ifdef QUILLFERN_LZARI_SSE2
    // Entries stay below 0x8000, so signed compares serve; an x above every entry finds 1
    // either way.
    const __m128i limit = _mm_set1_epi16(static_cast<short>(x < 0x7FFF ? x : 0x7FFF));
    for (uint32_t s = 1;; s += 8) {
        const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cumulative + s));
        const auto above =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(entries, limit)));
        if (above != 0xFFFF) {
            return s + static_cast<uint32_t>(std::countr_one(above)) / 2;
        }
    }
#else
    uint32_t s = 1;
    while (cumulative[s] > x) {
        ++s;
    }
    return s;
#endif
}

// Adds 1 to entries 0..count-1.
void AddOneBelow(uint16_t* cumulative, uint32_t count) {
    uint32_t k = 0;
#ifdef QUILLFERN_LZARI_SSE2
    const __m128i one = _mm_set1_epi16(1);
    for (; k + 8 <= count; k += 8) {
        auto* at = reinterpret_cast<__m128i*>(cumulative + k);
        _mm_storeu_si128(at, _mm_add_epi16(_mm_loadu_si128(at), one));
    }
#endif
    for (; k < count; ++k) {
        ++cumulative[k];
    }
}

} // namespace

LzariDecoder::LzariDecoder() {
    // Zeroed so that a damaged block reading ring bytes nobody wrote yet still decodes the same
    // way every time.
    std::memset(ring, 0, sizeof ring);
    std::memset(byteToSymbol, 0, sizeof byteToSymbol);
    std::memset(symbolToByte, 0, sizeof symbolToByte);
    std::memset(symbolFrequency, 0, sizeof symbolFrequency);
    // Its entries past kSymbolCount stay 0 for good: only the scan reads them.
    std::memset(symbolCumulative, 0, sizeof symbolCumulative);
    std::memset(positionCumulative, 0, sizeof positionCumulative);
}

LzariDecoder::~LzariDecoder() = default;

void LzariDecoder::StartModel() {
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

void LzariDecoder::UpdateModel(uint32_t symbol) {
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
        i += half & (0u - static_cast<uint32_t>(symbolFrequency[i + half - 1] > frequency));
        n -= half;
    }
    if (i < symbol) {
        const uint16_t byteAtI = symbolToByte[i];
        const uint16_t byteAtS = symbolToByte[symbol];
        symbolToByte[i] = byteAtS;
        symbolToByte[symbol] = byteAtI;
        byteToSymbol[byteAtS] = static_cast<uint16_t>(i);
        byteToSymbol[byteAtI] = static_cast<uint16_t>(symbol);
    }
    ++symbolFrequency[i];
    AddOneBelow(symbolCumulative, i);
}

struct LzariDecoder::Coder {
    uint32_t low;
    uint32_t high;
    uint32_t value;
    uint64_t bits;  // the stream's next bits, the first one at the top
    uint32_t count; // how many of them are there
    const uint8_t* input;
    uint32_t position;
    uint32_t size;

    // The next n (1 to 32) bits of the stream, the first one highest. Past the block every bit
    // is 1, so no read ever leaves the caller's buffer.
    uint32_t Take(uint32_t n) {
        if (count < n) {
            while (count <= 56) {
                const uint64_t byte = position < size ? input[position++] : 0xFF;
                bits |= byte << (56 - count);
                count += 8;
            }
        }
        const auto out = static_cast<uint32_t>(bits >> (64 - n));
        bits <<= n;
        count -= n;
        return out;
    }

    // The same registers as doubling one bit at a time would leave, a run of like steps at
    // once; value's arithmetic wraps as the one-bit steps' does, also for a damaged block. A
    // step of the first kind applies while low and high - 1 agree in their top bit (the 17th),
    // so a run of them is as long as their leading bits agree; it takes that many bits off the
    // top of both. Afterwards low < half < high, and a step of the second kind applies while
    // low's next bit is 1 and high - 1's is 0; each one leaves those bits as they were.
    void Renormalise() {
        const uint32_t differ = low ^ (high - 1);
        const uint32_t settled =
            differ != 0 ? static_cast<uint32_t>(std::countl_zero(differ)) - 15 : 17;
        if (settled != 0) {
            const uint32_t prefix = low >> (17 - settled);
            low = (low << settled) & (kTop - 1);
            high = (((high - 1) << settled) & (kTop - 1)) + (1u << settled);
            value = (value << settled) - (prefix << 17) + Take(settled);
        }
        const auto ones = static_cast<uint32_t>(std::countl_zero(~(low << 16)));
        const auto zeros = static_cast<uint32_t>(std::countl_zero(((high - 1) << 16) | 0xFFFFu));
        const uint32_t straddling = ones < zeros ? ones : zeros;
        if (straddling != 0) {
            // Each step is x -> 2x - half; k of them, x -> 2^k x - (2^k - 1) half, which stays
            // in range for low and high (the wrap of the shift cancels).
            const uint32_t taken = ((1u << straddling) - 1) * kHalf;
            low = (low << straddling) - taken;
            high = (high << straddling) - taken;
            value = (value << straddling) - taken + Take(straddling);
        }
    }
};

uint32_t LzariDecoder::DecodeSymbol(Coder& coder) {
    const uint32_t range = coder.high - coder.low;
    const uint32_t total = symbolCumulative[0];
    const uint32_t x = (((coder.value - coder.low + 1) * total - 1) / range) & 0xFFFF;
    const uint32_t i = FirstSymbolNotAbove(symbolCumulative, x);
    const uint32_t oldLow = coder.low;
    coder.high = oldLow + range * symbolCumulative[i - 1] / total;
    coder.low = oldLow + range * symbolCumulative[i] / total;
    coder.Renormalise();
    const uint32_t c = symbolToByte[i];
    UpdateModel(i);
    return c;
}

uint32_t LzariDecoder::DecodePosition(Coder& coder) {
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

void LzariDecoder::DecodeToMemory(const uint8_t* block, uint32_t blockSize, uint8_t* output,
                                  uint32_t capacity) {
    inputStart = block;
    inputPosition = 0;
    inputSize = block != nullptr ? blockSize : 0;
    outputStart = output;
    outputStored = 0;
    outputCapacity = output != nullptr ? capacity : 0;
    decodedLength = 0;
    low = 0;
    high = kTop;
    value = 0;

    if (inputSize >= kHeaderSize) {
        decodedLength = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
                        static_cast<uint32_t>(block[2]) << 16 |
                        static_cast<uint32_t>(block[3]) << 24;
        inputPosition = kHeaderSize;
    }
    if (decodedLength != 0) {
        Coder coder{low, high, value, 0, 0, inputStart, inputPosition, inputSize};
        coder.value = coder.Take(17);
        StartModel();
        std::memset(ring, ' ', kFirstWritePosition);
        uint32_t r = kFirstWritePosition;
        uint32_t produced = 0;
        while (produced < decodedLength) {
            const uint32_t c = DecodeSymbol(coder);
            if (c < 256) {
                const uint8_t b = static_cast<uint8_t>(c);
                if (outputStored < outputCapacity) {
                    outputStart[outputStored++] = b;
                }
                ring[r] = b;
                r = (r + 1) & kRingMask;
                ++produced;
            } else {
                const uint32_t p = DecodePosition(coder);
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
        low = coder.low;
        high = coder.high;
        value = coder.value;
    }

    inputStart = nullptr;
    inputPosition = 0;
    inputSize = 0;
    outputStart = nullptr;
    outputStored = 0;
    outputCapacity = 0;
}
