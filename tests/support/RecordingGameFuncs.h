// A script-function table whose every row records its call with its typed arguments and answers
// the row's failure value, or an answer a test set for the row. Tools and tests hand it to a
// module (loadLevelModuleWith) to see exactly what the module asks of the game; a test may also
// point single rows elsewhere, since the table's members are typed. One recording table records
// at a time: the one made last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/script/LevelContract.h"
#include "player/script/RowValues.h"

struct RecordedRowCall {
    int32_t row = 0;
    std::vector<RowValue> arguments;
    std::string answer;  // as traced: "-" for none
};

class CRecordingGameFuncs {
public:
    CRecordingGameFuncs();
    ~CRecordingGameFuncs();
    CRecordingGameFuncs(const CRecordingGameFuncs&) = delete;
    CRecordingGameFuncs& operator=(const CRecordingGameFuncs&) = delete;

    GameFuncs& Table() { return m_table; }
    const std::vector<RecordedRowCall>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }

    // The row answers this value (converted to its result type) instead of its failure value.
    void SetAnswer(int32_t row, const RowValue& answer);
    void ClearAnswers();

    // Used by the recording rows.
    static CRecordingGameFuncs* Current();
    const RowValue* AnswerFor(int32_t row) const;
    void Record(RecordedRowCall call) { m_calls.push_back(std::move(call)); }

private:
    GameFuncs m_table{};
    std::vector<RecordedRowCall> m_calls;
    std::vector<RowValue> m_answers;
    std::vector<bool> m_answered;
    CRecordingGameFuncs* m_previous = nullptr;
};
