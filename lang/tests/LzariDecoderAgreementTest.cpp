// The decoder against the one-bit-at-a-time decoder it replaced: the same output, byte for byte,
// and the same model afterwards, on the shipped block, on the fuzzers' seeds, on damaged blocks
// of every kind of length and capacity, and on round trips of texts the encoder made.

#include "lang/LanguageArchive.h"
#include "lang/LzariDecoder.h"
#include "lang/LzariEncoder.h"
#include "lang/tests/StepwiseLzariDecoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Both decoders on exact-size heap copies (ASan sees any step outside them); the outputs and
// the models left behind must agree.
void ExpectAgreement(const Bytes& block, uint32_t capacity, const std::string& what) {
    SCOPED_TRACE(what);
    auto input = std::make_unique<uint8_t[]>(block.size() + 1);
    std::copy(block.begin(), block.end(), input.get());
    auto fast = std::make_unique<uint8_t[]>(capacity + 1);
    auto stepwise = std::make_unique<uint8_t[]>(capacity + 1);
    LzariDecoder a;
    StepwiseLzariDecoder b;
    a.DecodeToMemory(input.get(), static_cast<uint32_t>(block.size()), fast.get(), capacity);
    b.DecodeToMemory(input.get(), static_cast<uint32_t>(block.size()), stepwise.get(), capacity);
    ASSERT_EQ(a.DecodedLength(), b.DecodedLength());
    ASSERT_EQ(Bytes(fast.get(), fast.get() + capacity),
              Bytes(stepwise.get(), stepwise.get() + capacity));
    for (uint32_t s = 0; s <= lzari::kSymbolCount; ++s) {
        ASSERT_EQ(a.SymbolFrequency(s), b.SymbolFrequency(s)) << "symbol " << s;
        ASSERT_EQ(a.SymbolCumulative(s), b.SymbolCumulative(s)) << "symbol " << s;
        ASSERT_EQ(a.SymbolToByte(s), b.SymbolToByte(s)) << "symbol " << s;
    }
    for (uint32_t v = 0; v < lzari::kSymbolCount; ++v) {
        ASSERT_EQ(a.ByteToSymbol(v), b.ByteToSymbol(v)) << "value " << v;
    }
}

uint32_t Length(const Bytes& block) {
    return block.size() < 4 ? 0
                            : static_cast<uint32_t>(block[0]) | block[1] << 8 | block[2] << 16 |
                                  static_cast<uint32_t>(block[3]) << 24;
}

TEST(LzariDecoderAgreement, TheShippedBlock) {
    const Bytes image = ReadAll(QUILLFERN_ARCHIVE_BIN);
    const auto block = ExtractArchiveBlockFromImage(image.data(), image.size());
    ASSERT_TRUE(block);
    const uint32_t length = Length(*block);
    ASSERT_GT(length, 100000u);
    ExpectAgreement(*block, length, "whole");
    ExpectAgreement(*block, length / 3, "a third of the capacity");
    // Cut short: the rest of the code reads as 1-bits.
    const Bytes cut(block->begin(),
                    block->begin() + static_cast<std::ptrdiff_t>(block->size() / 2));
    ExpectAgreement(cut, length, "the first half of the code");
}

TEST(LzariDecoderAgreement, TheFuzzersSeeds) {
    int seeds = 0;
    for (const char* folder : {"decode", "archive"}) {
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(QUILLFERN_FUZZ_CORPUS) / folder)) {
            const Bytes block = ReadAll(entry.path());
            // A header may claim up to 4 GiB; the fuzzer keeps runs short the same way.
            Bytes bounded = block;
            if (bounded.size() >= 4 && Length(bounded) > (1u << 20)) {
                bounded[3] = 0;
                bounded[2] &= 0x0F;
            }
            ExpectAgreement(bounded, Length(bounded), entry.path().string());
            ++seeds;
        }
    }
    EXPECT_GE(seeds, 7);
}

TEST(LzariDecoderAgreement, DamagedBlocks) {
    // Random code under headers short and long (past the model's halving), capacities below,
    // at and above the length, and blocks from empty to longer than their code needs.
    uint32_t seed = 2024;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        Bytes block(next() % (round % 3 == 0 ? 16 : 4000));
        for (uint8_t& b : block) {
            b = static_cast<uint8_t>(next());
        }
        const uint32_t length = round % 5 == 0 ? next() % 200000 : next() % 5000;
        for (size_t i = 0; i < 4 && i < block.size(); ++i) {
            block[i] = static_cast<uint8_t>(length >> (8 * i));
        }
        const uint32_t claimed = Length(block);
        const uint32_t capacity = round % 4 == 0 ? claimed / 2 : claimed + round % 3;
        ExpectAgreement(block, capacity, "round " + std::to_string(round));
    }
}

TEST(LzariDecoderAgreement, RoundTrips) {
    // Texts of few and of many different bytes, long runs and long matches.
    uint32_t seed = 77;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 40; ++round) {
        Bytes text(next() % 60000);
        const uint32_t alphabet = 1 + next() % (round % 2 ? 256 : 8);
        for (size_t i = 0; i < text.size(); ++i) {
            text[i] = round % 7 == 0 && i >= 300 && next() % 4
                          ? text[i - 300]
                          : static_cast<uint8_t>(next() % alphabet);
        }
        const Bytes block = EncodeLzari(text.data(), text.size());
        ExpectAgreement(block, static_cast<uint32_t>(text.size()),
                        "round " + std::to_string(round));
        LzariDecoder decoder;
        Bytes decoded(text.size() + 1);
        decoder.DecodeToMemory(block.data(), static_cast<uint32_t>(block.size()), decoded.data(),
                               static_cast<uint32_t>(text.size()));
        decoded.resize(text.size());
        EXPECT_EQ(decoded, text) << "round " << round;
    }
}

} // namespace
