// The block of the row probe's event 3 (a code the game never sends), shared by the probe module
// and the tests that drive it: which row to call, the arguments to call it with and, written back
// by the probe, the row's answer. Arguments follow in parameter order from word kRowProbeFirstArgument:
// a pointer takes two words (low, high), any other argument one (floats as their bit pattern). A
// variadic row is called with three further arguments taken after its named ones: an int, a
// float (passed as a double) and a text pointer.
#pragma once

#include <cstdint>
#include <cstring>

constexpr int kRowProbeEvent = 3;
constexpr int kRowProbeRowWord = 0;
constexpr int kRowProbeAnswerWord = 1;  // two words: the answer's bits (an int, float or pointer)
constexpr int kRowProbeFirstArgument = 3;
constexpr int kRowProbeBlockWords = 64;

template <typename T>
constexpr int RowProbeWords() {
    return sizeof(T) > sizeof(int32_t) ? 2 : 1;
}

template <typename T>
T RowProbeTake(const int* words) {
    T value{};
    if constexpr (sizeof(T) > sizeof(int32_t)) {
        uint64_t bits = static_cast<uint32_t>(words[0]) | (static_cast<uint64_t>(static_cast<uint32_t>(words[1])) << 32);
        std::memcpy(&value, &bits, sizeof value);
    } else {
        std::memcpy(&value, words, sizeof value);
    }
    return value;
}

template <typename T>
void RowProbePut(int* words, T value) {
    if constexpr (sizeof(T) > sizeof(int32_t)) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        words[0] = static_cast<int>(static_cast<uint32_t>(bits));
        words[1] = static_cast<int>(static_cast<uint32_t>(bits >> 32));
    } else {
        words[0] = 0;
        std::memcpy(words, &value, sizeof value);
    }
}

// The word at which the argument of index `index` starts.
template <typename... Args>
constexpr int RowProbeOffset(int index) {
    const int words[] = {RowProbeWords<Args>()..., 0};
    int offset = kRowProbeFirstArgument;
    for (int i = 0; i < index; ++i) offset += words[i];
    return offset;
}
