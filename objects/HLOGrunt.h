// Stand-in for the object subsystem's soldier (CHLOGrunt) until it lands: the face animation call
// that speech makes, recorded for tests, and whether a soldier surrenders, read from its movement
// state through the unit queries. The operations other object Parts call on a soldier and that
// the soldier's issues fill are declared here with neutral bodies that report once per load.
#pragma once

#include <cstdint>
#include <vector>

class CActorConv;
class CHLO;
class CTmKeyAnim;

class CHLOGrunt {
public:
    // Starts a face key animation on the soldier's head (null fades the current one out).
    static void PlayFaceAnim(CTmKeyAnim* anim, CHLO* soldier);
    // 1 while the soldier's movement state is one of the helpless states (surrendered, arrested,
    // prone and helpless); 0 for no soldier.
    static int IsSurrendering(const CHLO* soldier);
    // Adds to the soldier's pending experience (a feature or building destroyed by a soldier of
    // the local side). Pending: soldier-states issue.
    static void AddExperience(CHLO* soldier, int32_t points);
    // Counts a kill of an enemy soldier (EnemyKillCount). Pending: soldier issue.
    static void CountEnemyKill(CHLO* soldier);
    // The class of the worn uniform (0 none). Pending: soldier-items issue.
    static int32_t GetUniformClass(const CHLO* soldier);
    // The talking flags word (0x10000 talking, 0x20000 a line playing) and the hand-over of a
    // conversation's lines. Pending: soldier-senses issue; no soldier talks until then.
    static int GetTalkingFlags(const CHLO* soldier);
    static void SetTalkingFlags(CHLO* soldier, int flags);
    static int StartConversation(CHLO* soldier, const CActorConv* lines);
    // Gives the soldier a task with the object it concerns (task 2: take the item). Pending:
    // soldier-states issue; recorded for tests.
    static void SetTask(CHLO* soldier, int32_t task, CHLO* object);
};

struct HLOGruntStandIn {
    struct FaceCall {
        CTmKeyAnim* anim;
        CHLO* soldier;
    };
    std::vector<FaceCall> faceCalls;
    struct ExperienceCall {
        CHLO* soldier;
        int32_t points;
    };
    std::vector<ExperienceCall> experienceCalls;
    std::vector<CHLO*> enemyKills;
    int32_t uniformClass = 0;  // what GetUniformClass answers
    struct TaskCall {
        CHLO* soldier;
        int32_t task;
        CHLO* object;
    };
    std::vector<TaskCall> taskCalls;
};
extern HLOGruntStandIn g_hloGruntStandIn;
