// The officers' identity checks: the check of listed regions challenges a soldier who enters one
// within 500 units and lets his uniform or his papers decide; the suspicious check walks up to a
// soldier whose conduct gives cause and demands his papers. Both ask through the soldier's
// papers-shown word and read it back once papers are shown.
#pragma once

#include <cstdint>

#include "ai/Behaviour.h"

struct _REGION;
class CHLO;

// A unit's brain ends its identity check (the script's hand-over of an item): the check forgets
// its soldier and the idle behaviour restarts the unit's patrol.
void AIBrainEndCheckId(CHLO* unit);
class CSoundBank;

constexpr int32_t BEHAVIOUR_CHECKID = 24;
constexpr int32_t BEHAVIOUR_CHECKID_SUSPICIOUS = 25;

// A region's speech record: the bank (null: the unit's own) and the lines for asking for papers,
// not allowed here, papers accepted and papers refused.
struct CheckIdSpeech {
    CSoundBank* bank = nullptr;
    uint16_t lines[4] = {91, 3769, 3875, 2972};
};

class CBehaviourCheckId : public CBehaviour {
public:
    static constexpr int32_t kRegions = 6;
    static constexpr int32_t kItemKinds = 3;

    explicit CBehaviourCheckId(CHLOUnit* owner);
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override {}
    int32_t GetType() const override { return BEHAVIOUR_CHECKID; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_CHECKID); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    // Appends a region not yet listed with the record given (null: the default lines); a bank of
    // null becomes the unit's own. 1 when listed, 0 when the list is full (reported) or the
    // region is null.
    int AddRegion(const _REGION* region, const CheckIdSpeech* speech);
    // Removes the region and its record, closing the gap.
    void RemoveRegion(const _REGION* region);
    int AddItemKind(uint32_t statNameHash);
    void RemoveItemKind(uint32_t statNameHash);
    // The mode (1: the soldier has been cleared) and its time stamped with now.
    void SetMode(int32_t mode);
    void SetValue(int32_t value) { m_examine = value; }
    // 1 when the item's statistics-name hash is a requested kind.
    int IsRequestedItem(const CHLO* item) const;

    int32_t GetRegionCount() const { return m_regionCount; }
    const _REGION* GetRegion(int32_t index) const;
    const CheckIdSpeech* GetSpeech(int32_t index) const;
    int32_t GetItemKindCount() const { return m_itemKindCount; }
    int32_t GetMode() const { return m_mode; }
    uint32_t GetModeTime() const { return m_modeTime; }
    int32_t GetValue() const { return m_examine; }
    int32_t GetCheckResult() const { return m_result; }
    // The check lets go of its soldier: the next update ends it.
    void EndCheck() { m_target = nullptr; }
    CHLO* GetTarget() const { return m_target; }
    int32_t GetAlarmPhase() const { return m_alarmPhase; }
    int32_t GetPapersSeen() const { return m_papersSeen; }

private:
    // The list position of the found region; -1 when it is not listed.
    int32_t FoundIndex() const;
    // The line of the found region's record (nothing for a region outside the list).
    void SayLine(int32_t line);

    CHLO* m_target = nullptr;
    int32_t m_result = 0;
    const _REGION* m_found = nullptr;
    int32_t m_alarmPhase = 0;
    int32_t m_papersSeen = 0;
    const _REGION* m_regions[kRegions] = {};
    CheckIdSpeech m_speech[kRegions];
    int32_t m_regionCount = 0;
    uint32_t m_itemKinds[kItemKinds] = {};
    int32_t m_itemKindCount = 0;
    int32_t m_mode = 0;
    uint32_t m_modeTime = 0;
    int32_t m_examine = 1;
};

class CBehaviourCheckIdSuspicious : public CBehaviour {
public:
    explicit CBehaviourCheckIdSuspicious(CHLOUnit* owner) : CBehaviour(owner) {}
    int CanStart() override;
    int Update() override;
    void Start() override;
    void Stop() override;
    int32_t GetType() const override { return BEHAVIOUR_CHECKID_SUSPICIOUS; }
    int32_t GetDefaultPriority() const override { return BehaviourDefaultPriority(BEHAVIOUR_CHECKID_SUSPICIOUS); }
    void Save(ByteWriter& out) const override;
    void Load(ByteReader& in) override;

    CHLO* GetTarget() const { return m_target; }
    uint32_t GetAskedTime() const { return m_askedTime; }
    uint32_t GetNextCheckTime() const { return m_nextCheck; }

private:
    CHLO* m_target = nullptr;
    uint32_t m_nextCheck = 0;
    uint32_t m_startTime = 0;
    uint32_t m_askedTime = 0;
};
