/*
 * Keeps a fixed list of ladders with their ends in world space. Register reads the ends from the
 * object's model connectors and stores them through Add; FindNearestEnd then searches the ladders
 * that are switched on, and SetEnabled sets or clears the bit it skips by.
 */
#include "world/LadderList.h"

#include "Core/Angles.h"
#include "Core/DebugMessage.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"
#include "world/WorldLinks.h"

CLadderList* g_pLadderList = nullptr;

int CLadderList::Register(CHLO* object) {
    if (object == nullptr) {
        DebugMessage("Ladders: a null game object is not registered");
        return 1;
    }
    CEnvInstance* model = WorldLinks().GetModelInstance(object);
    if (model == nullptr || model->object == nullptr) {
        DebugMessage("Ladders: a game object without a model is not registered");
        return 1;
    }
    FVEC3 foot;
    // A model without a foot connector is simply not a ladder, so this is no failure and nothing
    // is reported.
    if (model->object->GetConnectorPoint(kLadderFootConnector, foot) == 0) return 1;
    FVEC3 head;
    if (model->object->GetConnectorPoint(kLadderHeadConnector, head) == 0) return 0;
    Ladder ladder;
    // The ends are stored as world points, so a model that moves later leaves its ladder behind.
    model->LocalToWorldPoint(nullptr, foot, ladder.foot);
    model->LocalToWorldPoint(nullptr, head, ladder.head);
    FVEC3 angles;
    AnglesBetweenPoints(ladder.head, ladder.foot, angles);
    ladder.heading = angles.y;
    ladder.owner = object;
    if (Add(ladder) == 0) DebugMessage("Ladders: all %d in use, one more is not registered", kCapacity);
    return 1;
}

int CLadderList::Add(const Ladder& ladder) {
    if (m_count >= kCapacity) return 0;
    m_ladders[m_count++] = ladder;
    return 1;
}

float CLadderList::FindNearestEnd(const FVEC3& position, int* index, int* end) const {
    int bestIndex = -1;
    int bestEnd = 0;
    float best = 0.0f;
    for (int i = 0; i < m_count; ++i) {
        const Ladder& l = m_ladders[i];
        if ((l.flags & LADDER_OFF) != 0) continue;
        const FVEC3 raisedHead{l.head.x, l.head.y + kLadderHeadRaise, l.head.z};
        const float toFoot = Vec3Length(Vec3Sub(position, l.foot));
        const float toHead = Vec3Length(Vec3Sub(position, raisedHead));
        // The first usable foot seeds the search, so best is set before the head is compared.
        // Strict comparisons let the earlier ladder win a tie, and the foot win over its own head.
        if (bestIndex < 0 || toFoot < best) {
            best = toFoot;
            bestIndex = i;
            bestEnd = 0;
        }
        if (toHead < best) {
            best = toHead;
            bestIndex = i;
            bestEnd = 1;
        }
    }
    if (index != nullptr) *index = bestIndex;
    if (end != nullptr) *end = bestIndex < 0 ? 0 : bestEnd;
    // The 0 for no ladder could also be a real distance; the index of -1 tells them apart.
    return bestIndex < 0 ? 0.0f : best;
}

void CLadderList::SetEnabled(const CHLO* object, int on) {
    for (int i = 0; i < m_count; ++i) {
        if (m_ladders[i].owner != object) continue;
        if (on != 0) {
            m_ladders[i].flags &= ~LADDER_OFF;
        } else {
            m_ladders[i].flags |= LADDER_OFF;
        }
        return;
    }
}
