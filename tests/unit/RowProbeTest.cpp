// The row probe (a level module built against the contract header alone) calls every row of the
// table it is handed: with the recording table every argument must arrive as the module passed it
// (ints, floats in any position, pointers above 4 GiB, texts, vectors, the further arguments of
// the format rows) and every answer must come back; with the game's own table and a world without
// objects every row must answer its failure value.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <tuple>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "Core/DebugMessage.h"
#include "ai/NearestSoldierView.h"
#include "OsTestSupport.h"
#include "media/movie/OverlaySpriteList.h"
#include "player/GameScriptOperations.h"
#include "player/LevelTable.h"
#include "player/script/GameFuncRows.h"
#include "player/script/LevelModule.h"
#include "tests/support/RecordingGameFuncs.h"
#include "platform/os/Os.h"
#include "shell/InGameFrame.h"
#include "tests/level/RowProbeBlock.h"

namespace {

std::string RowProbeFolder() { return plat::ProgramDirectory() + "/../tests/level"; }

// Values that stay alive while a row is called: texts and vectors the probe passes by address.
struct ProbeStore {
    std::deque<std::string> texts;
    std::deque<std::u16string> texts16;
    std::deque<std::array<float, 4>> vectors;
};

// A distinct value of the type for argument `index` of row `row`; with `nothing`, the value that
// names nothing (ids -1, hashes and times 0, empty texts, zero vectors, null objects).
template <typename T>
T ProbeValue(int row, int index, bool nothing, ProbeStore& store) {
    if constexpr (std::is_same_v<T, int32_t>) {
        const int32_t value = row * 1000 + index * 37 + 11;
        return nothing ? -1 : (index % 2 ? -value : value);
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        return nothing ? 0u : 0x80000000u + static_cast<uint32_t>(row * 1000 + index);
    } else if constexpr (std::is_same_v<T, float>) {
        return nothing ? 0.0f : static_cast<float>(row) + 0.25f * static_cast<float>(index + 1) + 0.125f;
    } else if constexpr (std::is_same_v<T, const char*>) {
        store.texts.push_back(nothing ? "" : "row " + std::to_string(row) + " text " + std::to_string(index));
        return store.texts.back().c_str();
    } else if constexpr (std::is_same_v<T, const char16_t*>) {
        store.texts16.push_back(nothing ? u"" : u"text");
        return store.texts16.back().c_str();
    } else if constexpr (std::is_same_v<T, const float*> || std::is_same_v<T, float*>) {
        // Out vectors start at 1, 2, 3 so that a row that zeroes them shows it.
        const float base = nothing ? 0.0f : static_cast<float>(row) + 0.5f * static_cast<float>(index);
        store.vectors.push_back({base + 1.0f, base + 2.0f, base + 3.0f, base + 4.0f});
        if (nothing && std::is_same_v<T, const float*>) store.vectors.back() = {0.0f, 0.0f, 0.0f, 0.0f};
        return store.vectors.back().data();
    } else {
        static_assert(std::is_pointer_v<T>);
        if (nothing) return nullptr;
        // Above 4 GiB, never read by the recording table.
        return reinterpret_cast<T>(uintptr_t{0x0000123400000000} + uintptr_t(row) * 0x1000u + uintptr_t(index) * 8u);
    }
}

// The answer a recording row gives in the ABI test, as a value, and as the result type reads it.
RowValue ProbeAnswer(int row, const char* result) {
    if (std::strchr(result, '*')) return RowValue::Pointer(reinterpret_cast<const void*>(uintptr_t{0x0000567800000000} + uintptr_t(row) * 16u));
    if (std::strcmp(result, "float") == 0) return RowValue::Float(static_cast<float>(row) + 0.75f);
    if (std::strcmp(result, "uint32_t") == 0) return RowValue::UInt(0x90000000u + static_cast<uint32_t>(row));
    return RowValue::Int(-(row * 7 + 3));
}

template <typename T>
void ExpectArgument(const RowValue& got, T sent, const std::string& where) {
    if constexpr (std::is_same_v<T, int32_t>) {
        EXPECT_EQ(got.kind, RowValue::RV_INT) << where;
        EXPECT_EQ(got.integer, sent) << where;
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        EXPECT_EQ(got.kind, RowValue::RV_UINT) << where;
        EXPECT_EQ(got.integer, static_cast<int64_t>(sent)) << where;
    } else if constexpr (std::is_same_v<T, float>) {
        EXPECT_EQ(got.kind, RowValue::RV_FLOAT) << where;
        EXPECT_EQ(got.real, static_cast<double>(sent)) << where;
    } else if constexpr (std::is_same_v<T, const char*>) {
        EXPECT_EQ(got.kind, RowValue::RV_TEXT) << where;
        EXPECT_EQ(got.address, reinterpret_cast<uintptr_t>(sent)) << where;
        EXPECT_EQ(got.text, sent) << where;
    } else if constexpr (std::is_same_v<T, const char16_t*>) {
        EXPECT_EQ(got.kind, RowValue::RV_TEXT16) << where;
        EXPECT_EQ(got.address, reinterpret_cast<uintptr_t>(sent)) << where;
    } else if constexpr (std::is_same_v<T, const float*>) {
        EXPECT_EQ(got.kind, RowValue::RV_VECTOR) << where;
        EXPECT_EQ(got.address, reinterpret_cast<uintptr_t>(sent)) << where;
        EXPECT_EQ(std::memcmp(got.vector, sent, sizeof got.vector), 0) << where;
    } else {
        EXPECT_EQ(got.kind, RowValue::RV_POINTER) << where;
        EXPECT_EQ(got.address, reinterpret_cast<uintptr_t>(sent)) << where;
    }
}

class RowProbeTest : public testing::Test {
public:
    RowProbeTest() : levels_("OSTWICK_LEVELS", RowProbeFolder()) {}
    ~RowProbeTest() override {
        unloadLevelModule();
        g_overlaySpriteList.Clear();
        g_scriptGameWords = ScriptGameWords{};
        // The split view's request and choice are game-wide words the probe wrote.
        g_viewportLayout.twoPlayerRequested = 0;
        g_nearestSoldierView = NearestSoldierView{};
    }

    // Fills the probe's block with the row number and the row's named arguments, kept in values.
    template <typename... A, size_t... I>
    void Fill(int* block, int row, [[maybe_unused]] bool nothing, std::tuple<A...>& values, std::index_sequence<I...>) {
        block[kRowProbeRowWord] = row;
        ((std::get<I>(values) = ProbeValue<A>(row, static_cast<int>(I), nothing, store_),
          RowProbePut(block + RowProbeOffset<A...>(static_cast<int>(I)), std::get<I>(values))),
         ...);
    }
    // A format row's format (its first argument) and the int, float and text that follow it.
    template <typename... A>
    void FillFurther(int* block, bool nothing, std::tuple<A...>& values) {
        if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<const char*>>) {
            store_.texts.push_back(nothing ? "" : "%d|%.3f|%s");
            std::get<0>(values) = store_.texts.back().c_str();
            RowProbePut(block + RowProbeOffset<A...>(0), std::get<0>(values));
        }
        const int at = RowProbeOffset<A...>(static_cast<int>(sizeof...(A)));
        block[at] = nothing ? 0 : -512;
        RowProbePut(block + at + 1, nothing ? 0.0f : 2.625f);
        store_.texts.push_back(nothing ? "" : "further");
        RowProbePut(block + at + 2, store_.texts.back().c_str());
    }
    void Send(int* block) { ASSERT_EQ(g_pLevelTable->LevelOnEvent(kRowProbeEvent, block), 1); }

protected:
    ostest::ScopedEnv levels_;
    ProbeStore store_;
};

// ---- The recording table: every value arrives with its type ----

class RowProbeAbi {
public:
    RowProbeAbi(RowProbeTest& test, CRecordingGameFuncs& recording) : test_(test), recording_(recording) {}

    template <typename R, typename... A>
    void Check(int row, R (*)(A...)) {
        int block[kRowProbeBlockWords] = {};
        std::tuple<A...> values;
        test_.Fill(block, row, false, values, std::index_sequence_for<A...>{});
        recording_.SetAnswer(row, ProbeAnswer(row, GameRow(row).result));
        const std::string where = Where(row);
        const RecordedRowCall* called = SendForOneCall(block, row);
        ASSERT_NE(called, nullptr) << where;
        const RecordedRowCall& call = *called;
        ASSERT_EQ(call.arguments.size(), sizeof...(A)) << where;
        CheckArguments(call, values, where, std::index_sequence_for<A...>{});
        if constexpr (!std::is_void_v<R>) {
            const RowValue answer = ProbeAnswer(row, GameRow(row).result);
            const R got = RowProbeTake<R>(block + kRowProbeAnswerWord);
            if constexpr (std::is_pointer_v<R>) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(got), answer.address) << where;
            } else if constexpr (std::is_floating_point_v<R>) {
                EXPECT_EQ(static_cast<double>(got), answer.real) << where;
            } else {
                EXPECT_EQ(static_cast<int64_t>(got), answer.integer) << where;
            }
        }
    }

    template <typename... A>
    void Check(int row, void (*)(A..., ...)) {
        int block[kRowProbeBlockWords] = {};
        std::tuple<A...> values;
        test_.Fill(block, row, false, values, std::index_sequence_for<A...>{});
        test_.FillFurther(block, false, values);
        const std::string where = Where(row);
        const RecordedRowCall* called = SendForOneCall(block, row);
        ASSERT_NE(called, nullptr) << where;
        const RecordedRowCall& call = *called;
        if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<const char*>>) {
            // The format rows format the further arguments as the module passed them.
            ASSERT_EQ(call.arguments.size(), 2u) << where;
            ExpectArgument(call.arguments[0], std::get<0>(values), where);
            char expected[256];
            std::snprintf(expected, sizeof expected, std::get<0>(values), -512, 2.625, "further");
            EXPECT_EQ(call.arguments[1].kind, RowValue::RV_FORMATTED) << where;
            EXPECT_EQ(call.arguments[1].text, expected) << where;
        } else {
            ASSERT_EQ(call.arguments.size(), sizeof...(A)) << where;
            CheckArguments(call, values, where, std::index_sequence_for<A...>{});
        }
    }

private:
    static std::string Where(int row) { return std::string(GameRow(row).name) + " (row " + std::to_string(row) + ")"; }

    // The one call the probe's event made, of the row asked for; null otherwise.
    const RecordedRowCall* SendForOneCall(int* block, int row) {
        recording_.ClearCalls();
        test_.Send(block);
        if (recording_.Calls().size() != 1 || recording_.Calls()[0].row != row) return nullptr;
        return &recording_.Calls()[0];
    }

    template <typename... A, size_t... I>
    void CheckArguments(const RecordedRowCall& call, const std::tuple<A...>& values, const std::string& where,
                        std::index_sequence<I...>) {
        (ExpectArgument(call.arguments[I], std::get<I>(values), where + " argument " + std::to_string(I)), ...);
    }

    RowProbeTest& test_;
    CRecordingGameFuncs& recording_;
};

TEST_F(RowProbeTest, EveryRowGetsWhatTheModulePassedAndTheModuleGetsTheAnswer) {
    CRecordingGameFuncs recording;
    ASSERT_EQ(loadLevelModuleWith("RowProbe.dll", &recording.Table()), 1) << GetLevelModuleFailure();
    RowProbeAbi abi(*this, recording);
    const GameFuncs& table = recording.Table();
#define OW_PROBE_ABI_ROW(row, name, ...) abi.Check(row, table.name);
    OW_GAME_FUNC_ROWS(OW_PROBE_ABI_ROW)
#undef OW_PROBE_ABI_ROW
}

// ---- The game's table: every row answers its failure value ----

// The out vector a row was given first, or null.
template <typename... A>
float* FirstOutVector(const std::tuple<A...>& values) {
    if constexpr (sizeof...(A) > 0) {
        if constexpr (std::is_same_v<std::tuple_element_t<0, std::tuple<A...>>, float*>) return std::get<0>(values);
    }
    return nullptr;
}

class RowProbeNothing {
public:
    explicit RowProbeNothing(RowProbeTest& test) : test_(test) {}

    template <typename R, typename... A>
    void Check(int row, R (*)(A...)) {
        int block[kRowProbeBlockWords] = {};
        std::tuple<A...> values;
        test_.Fill(block, row, true, values, std::index_sequence_for<A...>{});
        test_.Send(block);
        // The spawn rows that answer what an earlier row of the pass stored (the cap, the live
        // count) answer the probe's -1 back, not a failure; so does the player's context-action
        // word (row 677 reads what row 678 wrote, 1 before); row 116 answers the split view's
        // choice it stored (1 for the probe's non-zero flag) and fails in no case.
        if (row == 116 || row == 261 || row == 271 || row == 641 || row == 677) return;
        if constexpr (!std::is_void_v<R>) {
            const GameRowInfo& info = GameRow(row);
            const std::string where = std::string(info.name) + " (row " + std::to_string(row) + ")";
            const R got = RowProbeTake<R>(block + kRowProbeAnswerWord);
            if constexpr (std::is_pointer_v<R>) {
                if (info.fail.kind == RowFail::RF_OUT) {
                    float* out = FirstOutVector(values);
                    ASSERT_NE(out, nullptr) << where;
                    EXPECT_EQ(reinterpret_cast<const void*>(got), reinterpret_cast<const void*>(out)) << where;
                    EXPECT_TRUE(out[0] == 0.0f && out[1] == 0.0f && out[2] == 0.0f) << where;
                } else if (info.fail.kind == RowFail::RF_ZERO_VECTOR) {
                    const float* vector = reinterpret_cast<const float*>(got);
                    ASSERT_NE(vector, nullptr) << where;
                    EXPECT_TRUE(vector[0] == 0.0f && vector[1] == 0.0f && vector[2] == 0.0f) << where;
                } else {
                    EXPECT_EQ(got, nullptr) << where;
                }
            } else if constexpr (std::is_floating_point_v<R>) {
                EXPECT_EQ(static_cast<double>(got), info.fail.value) << where;
            } else {
                EXPECT_EQ(static_cast<int64_t>(got), static_cast<int64_t>(info.fail.value)) << where;
            }
        }
    }

    template <typename... A>
    void Check(int row, void (*)(A..., ...)) {
        int block[kRowProbeBlockWords] = {};
        std::tuple<A...> values;
        test_.Fill(block, row, true, values, std::index_sequence_for<A...>{});
        test_.FillFurther(block, true, values);
        test_.Send(block);
    }

private:
    RowProbeTest& test_;
};

TEST_F(RowProbeTest, InAWorldWithoutObjectsEveryRowAnswersItsFailureValue) {
    ASSERT_EQ(loadLevelModule("RowProbe.dll"), 1) << GetLevelModuleFailure();
    RowProbeNothing nothing(*this);
    const GameFuncs& table = *GetGameFuncs();
    for (int pass = 0; pass < 2; ++pass) {
#define OW_PROBE_NOTHING_ROW(row, name, ...) nothing.Check(row, table.name);
        OW_GAME_FUNC_ROWS(OW_PROBE_NOTHING_ROW)
#undef OW_PROBE_NOTHING_ROW
    }
}

}  // namespace
