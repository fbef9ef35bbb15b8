// The level's gardens: small plants that are no environment instances, kept in numbered shrub
// lists that the instances carrying those numbers draw with themselves. This file reads the
// ".env" shrubbery section (kinds, lists, the density thinning) and sets up the 16 shared sway
// motions; the sway update and drawing build on these records.
#pragma once

#include <cstdint>

#include "Core/Vector.h"

class CEnvInstance;
class CEnvObject;
struct COrderTableHooks;

constexpr uint32_t SHRUBF_SWAYS = 0x80000000u;
constexpr uint32_t SHRUBF_LIT = 0x40000000u;
constexpr uint32_t SHRUBF_MOTION = 0xFu;
constexpr int kSwayMotions = 16;

struct ShrubKind {
    CEnvObject* object = nullptr;
    float drawDistance = 0.0f;
};

struct SwayMotion {
    float phase = 0.0f;
    float rate = 0.0f;
    float amplitude = 0.0f;
    FVEC3 axis;
    FVEC3 offset;
    uint32_t tint = 0;
};

class CShrub {
public:
    FVEC3 position;
    FVEC3 rotation;  // degrees: about Z, about X, about Y (the heading)
    float scale = 1.0f;
    uint32_t flags = 0;
    const ShrubKind* kind = nullptr;

    // Draws the shrub with the alpha of its distance fade (the order table calls it back).
    void Draw(float fade) const;
};

class CShrubListNode {
public:
    CShrubListNode() = default;
    ~CShrubListNode() { delete[] shrubs; }
    CShrubListNode(const CShrubListNode&) = delete;
    CShrubListNode& operator=(const CShrubListNode&) = delete;

    CShrub* shrubs = nullptr;
    int32_t count = 0;
};

class CShrubList {
public:
    CShrubList() = default;
    ~CShrubList() { FreeZones(); }
    CShrubList(const CShrubList&) = delete;
    CShrubList& operator=(const CShrubList&) = delete;

    void AllocateZones(int32_t count);
    void FreeZones();

    int32_t count = 0;
    CShrubListNode* nodes = nullptr;
};

class CShrubbery {
public:
    CShrubbery() = default;
    ~CShrubbery();
    CShrubbery(const CShrubbery&) = delete;
    CShrubbery& operator=(const CShrubbery&) = delete;

    void SetDensity(float fraction) { m_density = fraction; }
    // Reads the shrubbery section up to the word after "ENDGARDEN"; farFog is the sky's far fog
    // distance (half of it is the draw distance before version 98). Always 1.
    int Read(const char** cursor, const char* end, int32_t version, float farFog);

    float GetDensity() const { return m_density; }
    int32_t GetKindCount() const { return m_kindCount; }
    const ShrubKind* GetKind(int32_t index) const;
    int32_t GetListCount() const { return m_lists.count; }
    const CShrubListNode* GetList(int32_t index) const;
    static const SwayMotion& GetSwayMotion(int index) { return s_motions[index & 15]; }

    // Advances the sway motions by the game clock's frame time.
    static void Update();
    // One sway step of the motion by the seconds given.
    static void StepSway(SwayMotion& motion, float seconds);
    // Queues the shrubs of the instance's list into the world order table (kind 12), each with
    // the fade of its distance; a list number outside the lists draws nothing.
    void DrawZone(int32_t list, CEnvInstance* instance);
    // Points the order table's shrub entries at CShrub::Draw.
    static void FillOrderDraw(COrderTableHooks& hooks);

private:
    void FreeKinds();

    CShrubList m_lists;
    float m_density = 0.75f;
    ShrubKind* m_kinds = nullptr;
    int32_t m_kindCount = 0;
    static SwayMotion s_motions[kSwayMotions];
};

// The in-game frame's step of the gardens' sway motions.
void UpdateShrubbery();
