// The demo level: the world of the demo data ("Demo.env": three rooms, a corridor and a yard with
// its ledge, glass, shrubs and switch), with a script of two objectives. Its set-up binds the demo
// figure's animations to the soldiers' animation slots (unless a restart kept them), asks for the
// world and its music bank through the typed script-function table, reads the restore flag and
// gives the mission its objective (a saved game lays its states over it)
// with a note (the notebook's pages), a second one shown later, the map with a marker and its
// general view, its music at intensity 1.0, slow rain and near fog faded in over ten seconds and
// a repeating level timer. The timer's ticks (event 24) shake the camera, switch it back after a
// time, play a short sound sequence, show a hint that names the player's own strafe keys, start
// the HUD's countdown with its panel, and raise and hold the music's intensity at the alarm of
// the demo (the fourth tick). Then the yard comes alive: the two guards talk in a speech queue with
// their talking faces while the yard's lamp is held dark and a hint asks for ACTION, closed when the
// player presses it (the fifth tick), a blast goes off at a
// waypoint and a shot fired in the yard startles the flock of birds the set-up put there (the
// sixth), and the lamp is given back (the seventh) while the patrol guard is held by a distraction
// until the ninth. Throwing the lever restarts the chimney's
// smoke (event 15). The player's side 0 and the guards' side 1 are enemies; the script sends the
// sentry round the patrol from his post, and at the alarm every guard's minimum alertness is
// raised to ALERT and the guard woken from his sleep turns to watch room C's door. Room B, the
// office, is locked by the script at the start; throwing the lever (the switch the second objective
// asks for) unlocks it, meets that objective and puts a line on the screen that says so. The
// prisoner held on the proving ground (the player's side's man there) cannot die until then: a
// level start keeps him so while the objective is open, a restored one too, since the unit's save
// has no word for it. The yard is
// kept guarded (the yard's own dog searches it): six pooled guards and a
// pooled dog wait out of play for the spawn points the set-up lays on the patrol (and the dog's
// kennel in room C), and when the player's first
// zone wakes (event 18, from the spawn zones the level lays over its rooms with their groups of
// units), the alarm of the fourth tick calls the points' guards, who appear out of the player's
// sight; later (the eighth tick) the level stands the patrol's guard down again and he retires
// where nobody sees him; the alarm also puts up a flock of birds over the chickens. At the tenth
// tick the lorry wakes on the proving ground and drives round its loop. The player who reaches the
// yard's gate meets the first objective and completes the mission; among the shrubs west of his
// start the level shows him the nearest guard in a split view. The two yard guards may talk when
// they come together while the yard is calm; the level ends such a talk after about six seconds,
// or at once when the alarm or an alert comes. A unit hiding under the yard's hut is named there
// when the game asks (event 61), which keeps the alarm and the guard on him; a kill zone far out on
// the proving ground is restricted to clearance 2. Three of the pooled guards make a squad the
// level calls out on the yard's west edge the first time the player steps into the yard's
// south-west corner, the two men following their leader. The office's ferret is out of play until
// the player first steps into the corridor while the office door is still shut; he is then put at
// his desk in the office, facing its door, and called out to his post in room A, through the door.
// In the proving ground's row the level wakes the car and sends its driver off duty when the
// player first comes to it; it wakes the motorbike and sends it off with its rider, whom it throws
// off eight seconds on; and it wakes the half-track and the taxiing plane and seats the player in
// the half-track's back.
// Its other events are answered from a small table; it keeps an empty save block.
#include "levels/Demo/DemoAnimations.h"
#include "player/script/LevelContract.h"

namespace {

// The demo strings (MissionNames) of the objective and its note.
constexpr uint32_t kObjectiveText = 0x0DE70001u;
constexpr uint32_t kObjectiveNote = 0x0DE70002u;
constexpr uint32_t kSecondObjectiveText = 0x0DE70003u;
constexpr uint32_t kStrafeHint = 0x0DE70004u;
// The hut in the yard, the first objective's target, and the yard's way out (south-west of the start):
// the player who steps into it has met the objective and ends the mission to the success music.
constexpr int32_t kYardHut = 16;
constexpr int32_t kExitRegion = 5;  // YardGate
constexpr int32_t kSuccessMusic = 23;
// The shrubs west of the start: while the player stands among them the level asks for the split
// view of the nearest guard.
constexpr int32_t kShrubWatchRegion = 6;
constexpr int32_t kMissionCompleted = 2;
constexpr int32_t kTickTimer = 1;
constexpr uint32_t kTickInterval = 2000;
constexpr uint32_t kTickDuration = 600000;
constexpr int32_t kMusicEvent = 24;
constexpr int32_t kStrafeCode = 2;
// The hint that asks for ACTION (the key named by its code), closed once local player 0 presses it.
constexpr uint32_t kActionHint = 0x0DE70007u;
constexpr int32_t kActionCode = 5;
// The on-screen line that tells the player the office is open once the lever is thrown: text item
// 0, low on the left of the screen, clear of the HUD's message strip.
constexpr uint32_t kOfficeOpenText = 0x0DE70008u;
constexpr int32_t kOfficeOpenItem = 0;
constexpr float kOfficeOpenX = 0.05f;
constexpr float kOfficeOpenY = 0.82f;
constexpr int32_t kControlAction = 1;
constexpr int32_t kChimeEvent = 1748;
constexpr int32_t kConfirmEvent = 3621;
// The yard guards, their lines (events of the level's bank, with their texts) and their faces.
constexpr int32_t kPatrolGuard = 22;
constexpr int32_t kSleepingGuard = 23;
constexpr int32_t kGuardQuestion = 40;
constexpr int32_t kGuardAnswer = 41;
constexpr int32_t kGuardQuestionText = 0x0DE70005;
constexpr int32_t kGuardAnswerText = 0x0DE70006;
constexpr float kGuardLineRange = 1500.0f;
// The yard's lamp, its blast waypoint (Y4), its region (YardBox) and the chimney's smoke emitter.
constexpr int32_t kYardLamp = 4;
constexpr int32_t kBlastWaypoint = 4;
constexpr int32_t kBlastKindSmoke = 2;
constexpr int32_t kYardRegion = 1;
constexpr int32_t kYardBirds = 20;
// Six chickens in the yard's chicken run; they bolt from anyone running within 200.
constexpr int32_t kChickenRun = 4;
constexpr int32_t kChicken = 1;
constexpr int32_t kChickens = 6;
constexpr float kChickenAlarmRange = 200.0f;
// Room C's door is a checkpoint (restriction 1: an officer's uniform passes, a guard's does not)
// and the chicken run a place where papers are asked for (restriction 1, papers checked): the
// identity checks of officers posted there read them.
constexpr int32_t kDoorCCheckpoint = 3;
constexpr int32_t kCheckpointClearance = 1;
constexpr int32_t kPapersClearance = 1;
constexpr int32_t kChimneySmoke = 0;
// The reinforcements: six pooled guards (kind 1) and a pooled dog (kind 2), and their spawn points
// on the patrol's waypoints: Y3 sends its guard round the patrol (from Y5, out of room C), Y5
// inside room C keeps two guards there, Y1 sends its dog for the player. Every point places its
// unit at the unseen point of its kind nearest the player: the guards' at Y5, the dog's at its
// kennel D0 in room C (a dog point that asks for none).
constexpr int32_t kGuardKind = 1;
constexpr int32_t kDogKind = 2;
constexpr int32_t kFirstPoolGuard = 45;
constexpr int32_t kPoolGuards = 6;
constexpr int32_t kPoolDog = 51;
constexpr int32_t kYardDog = 44;  // the yard's own dog
constexpr int32_t kPlayerSoldier = 24;
constexpr int32_t kRoomCPoint = 5;
constexpr int32_t kPatrolPoint = 3;
constexpr int32_t kDogPoint = 1;
constexpr int32_t kDogKennel = 20;  // D0
constexpr int32_t kNearestThePlayer = 3;
constexpr int32_t kOrderAttack = 1;
constexpr int32_t kOrderFollowWaypoints = 2;
constexpr int32_t kStandDownTick = 8;
// The lorry is woken on the proving ground at T0 and sent round its loop T0..T3 at a moderate
// throttle.
constexpr int32_t kTruckTick = 10;
constexpr int32_t kTruck = 33;
constexpr int32_t kTruckStart = 9;
constexpr int32_t kTruckNext = 10;
constexpr float kTruckThrottle = 0.6f;
constexpr float kTruckThrottlePercent = 60.0f;
constexpr int32_t kDriveAlongWaypoints = 1;
// The patrol guard is held by a distraction from the seventh tick to the ninth, then sent back.
constexpr int32_t kDistractTick = 7;
constexpr int32_t kDistractEndTick = 9;
constexpr int32_t kDistractedPriority = 140;
// A flock of small birds over the chicken run (a swarm; its sphere is the region's).
SwarmDescriptor g_yardFlock = {{0.0f, 0.0f, 0.0f}, 0.0f, 12, 150.0f, 40.0f, 0, 0xFFFFFFFFu, 1.0f};
constexpr int32_t kYardFlockRegion = kChickenRun;
// The spawn zones over the rooms: the zone names' hashes of each group's areas, highest first and
// ended by a smaller value (0); the groups of units woken in them; a zone each for the yard, room C
// and the rooms and corridor to the south.
constexpr uint32_t kYardArea = 0x7E05D4A4u;
constexpr uint32_t kRoomCArea = 0xF3F7FBCEu;
constexpr uint32_t kRoomAArea = 0xF3F7FBA3u;
constexpr uint32_t kRoomBArea = 0xF3F7FB15u;
constexpr uint32_t kCorridorArea = 0x2E03DC83u;
const uint32_t kYardAreas[] = {kYardArea, 0};
const uint32_t kRoomCAreas[] = {kRoomCArea, 0};
const uint32_t kSouthAreas[] = {kRoomAArea, kRoomBArea, kCorridorArea, 0};
const uint32_t* const kAreaLists[] = {kYardAreas, kRoomCAreas, kSouthAreas};
LevelUnitEntry g_yardUnits[] = {{kPatrolGuard, 1}, {kSleepingGuard, 1}, {44, 1}};
LevelUnitEntry g_roomCUnits[] = {{kFirstPoolGuard, 0}, {kFirstPoolGuard + 1, 0}};
LevelGroupRow g_groups[] = {{g_yardUnits, 3}, {g_roomCUnits, 2}, {nullptr, 0}};
const LevelInformation kLevelInformation = {kAreaLists, 3, g_groups, 3};
constexpr int32_t kYardZone = 0;
constexpr int32_t kZones = 3;
constexpr int32_t kZoneDistanceMode = 1;

// The ground under the yard's hut, where a unit hides from the guards (the level's answer to event
// 61 names it while the unit stands there), and the kill zone far out on the proving ground,
// restricted to clearance 2, above what anybody out of uniform holds.
constexpr int32_t kHutRegion = 7;
constexpr int32_t kOutpostKillZone = 8;
constexpr int32_t kKillZoneRestriction = 2;

// The squad on the yard's west edge: three of the pooled guards (the spawn points never need more
// than the other three at once), out of play until the player first steps into the yard's
// south-west corner, then called out north of it, facing north, their backs to the corner: a
// leader and the two men who follow him.
constexpr int32_t kSquadCallRegion = 9;
// The car in the proving ground's row (its driver aboard, both out of play until woken) and the
// region round it, where the level wakes the car and sends its driver off duty.
constexpr int32_t kCarStopRegion = 10;
constexpr int32_t kYardCar = 31;
constexpr int32_t kCarDriver = 32;
// The motorbike in the row with its rider aboard (both out of play until woken) and a region on the
// way to it, south-west of it: the first time the player's soldier comes by, the level wakes them
// and sends the bike off at full throttle towards the lorry loop's T2; eight seconds on it throws
// the rider off (row 485), who tumbles on with the bike's speed, lies in his rag doll until it
// rests and gets up.
constexpr int32_t kBikeWayRegion = 11;
constexpr int32_t kYardBike = 35;
constexpr int32_t kBikeRider = 36;
constexpr int32_t kBikeRoute = 11;  // T2
constexpr float kBikeThrottle = 1.0f;
constexpr float kBikeThrottlePercent = 100.0f;
constexpr uint32_t kRiderThrownAfter = 8000;
constexpr int32_t kThrownWithoutLeap = 0;
// The half-track in the row (out of play until woken) and a region on the way to it, south-west of
// it: the first time the player's soldier comes by on foot, the level wakes it and gives him a seat
// in its back (its first passenger's seat, behind the driver's and the gunner's).
constexpr int32_t kHalfTrackWayRegion = 12;
constexpr int32_t kYardHalfTrack = 38;
constexpr int32_t kYardTaxiPlane = 40;  // beside it in the row, woken with it
constexpr int32_t kHalfTrackBackSeat = 2;
constexpr int32_t kSquadLeader = kFirstPoolGuard + 3;
constexpr int32_t kSquadMen[] = {kFirstPoolGuard + 4, kFirstPoolGuard + 5};
constexpr float kSquadLeaderAt[3] = {-910.0f, 5.0f, -620.0f};
constexpr float kSquadMenAt[][3] = {{-980.0f, 5.0f, -580.0f}, {-840.0f, 5.0f, -580.0f}};
constexpr float kFacingNorth[3] = {0.0f, 0.0f, 0.0f};

// The clock on room C's wall: the level's own time, which starts at nine in the evening.
constexpr int32_t kWallClock = 18;
constexpr uint32_t kClockStartMinutes = 21 * 60;
// The sides: the player's and the guards'.
constexpr int32_t kPlayerSide = 0;
constexpr int32_t kGuardSide = 1;
constexpr int32_t kAlertAlertness = 3;
// The two yard guards may talk with each other while the yard is calm (no alarm on, neither of
// them on alert), for about six seconds (three ticks).
constexpr int32_t kTalkTicks = 3;
// The sentry stands at his post (Y0) until the script sends him round the patrol from there; at
// the alarm the woken guard turns to watch the way into room C (the facing of Y4, by its door).
constexpr int32_t kSentryPost = 0;
constexpr int32_t kRoomCDoorWatch = 4;
// The patrolling guard, the yard's sentry, wears the officers' cap.
constexpr const char* kSentryHat = "Cap";
// Room B's door (the office's, on the corridor's side) and the prisoner on the proving ground.
constexpr int32_t kOfficeDoor = 1;
constexpr int32_t kPrisoner = 21;
// The office's ferret, the last of the pooled guards (the spawn points take the first three; the
// squad would take him to its corner): the first time the player steps into the corridor while the
// office door is still shut (the lever opens it), the level puts him at his desk in the office
// (F1), where he stands three seconds facing the door, and sends him on to his post in room A
// (F0), a walk through the office door.
constexpr int32_t kOfficeFerret = kFirstPoolGuard + 5;
constexpr int32_t kCorridorRegion = 2;  // CorridorSphere
constexpr int32_t kFerretDesk = 22;     // F1, on to F0
constexpr float kFerretInOffice[3] = {0.0f, 0.0f, -1030.0f};
constexpr float kFacingSouth[3] = {0.0f, 180.0f, 0.0f};

GameFuncs* g_game = nullptr;
OwSoundBank* g_musicBank = nullptr;
int32_t g_restored = 0;
int32_t g_ticks = 0;
int32_t g_firstFrameDone = 0;
int32_t g_firstObjective = -1;
int32_t g_secondObjective = -1;
int32_t g_missionOver = 0;  // the exit has ended the mission; the region is not checked again
int32_t g_splitAsked = 0;   // the split view is asked for (the player is among the shrubs)
int32_t g_carFreed = 0;     // the row's car is woken and its driver gone off duty
int32_t g_bikeRide = 0;  // 1 while the row's motorbike rides off, 2 once its rider is thrown
uint32_t g_bikeRideStart = 0;  // the game time the bike set off
int32_t g_halfTrackLift = 0;  // the row's half-track is woken and the player seated in its back
int32_t g_lampGlow = 0;  // the lamp's glow switch as it was before the level held the lamp dark
int32_t g_yardWoke = 0;  // the yard's spawn zone has woken (event 18)
int32_t g_actionHint = 0;  // 1 while the ACTION hint waits for the key, 2 once it was pressed
// The yard guards' talk with each other: 1 while one the level allowed may still run (also after
// a restore, whose save block does not say), and the tick it was allowed at.
int32_t g_guardsTalk = 0;
int32_t g_talkTick = 0;

// The guards' lines take these faces; the table ends at the negative id.
FaceTalkEntry g_faceTalk[] = {
    {kGuardQuestion, "Talk", nullptr},
    {kGuardAnswer, "Nod", nullptr},
    {-1, nullptr, nullptr},
};

// What the demo answers the game's questions: the answer word it writes for the code.
struct DemoAnswer {
    int code;
    int word;
    int32_t value;
};
constexpr DemoAnswer kDemoAnswers[] = {
    {EvSightingSecond::code, EvSightingSecond::answer, 1},    // a unit reacts to what it sees
    {EvDropQuery::code, EvDropQuery::answer, 1},              // items may be dropped
    {EvPickUpQuery::code, EvPickUpQuery::answer, 1},          // and picked up
    {EvTakeoverQuery::code, EvTakeoverQuery::answer, 1},      // the player takes over the next soldier
};

void demoSetUpSpawnPoints();

void demoLevelInit() {
    // The soldiers the world places start their states' animations: the slots are bound first.
    // A restart of the same level keeps the slots it bound.
    if (g_game->LevelAnimsKept() == 0) BindDemoAnimations(g_game);
    // As in every level, a world that cannot be read leaves the level running without one; the
    // environment load reports why.
    g_game->LoadEnvironment("Demo.env");
    g_musicBank = g_game->SoundLoadMusicBank("DemoMusic.sbk");
    g_restored = g_game->GameGetRestoreFlag();
    if (!g_restored) demoSetUpSpawnPoints();
    // A restored talk is ended at the first tick: the empty save block does not say when it began.
    g_guardsTalk = g_restored ? 1 : 0;
    g_talkTick = -kTalkTicks;
    // The objectives and the map are made on every start: a save holds only the objectives' states,
    // which the restore lays over the ones made here.
    g_firstObjective = g_game->MissionAddObjective(kObjectiveText, -1, -1, -1, 0, 0.0f);
    g_game->MissionAddObjectiveNote(g_firstObjective, kObjectiveNote);
    g_game->MissionSetObjectiveUnit(g_firstObjective, kYardHut);
    g_game->MissionShowObjective(g_firstObjective, 0);
    g_secondObjective = g_game->MissionAddObjective(kSecondObjectiveText, 0, -1, -1, 0, 0.0f);
    g_game->MissionLoadMapImages("DemoMap.img");
    g_game->MissionAddMapMarker(0, 1);
    g_game->MissionSetMapView(0, 0, 0.0f);
    g_game->FaceTalkSetTable(g_faceTalk);
    g_game->BoidsPutInRegion(kYardRegion, kYardBirds, 0);
    g_game->CritterCreateGroup(kChicken, kChickens, kChickenRun, kChickenAlarmRange);
    g_game->RegionSetKindOff(kDoorCCheckpoint, kCheckpointClearance);
    g_game->RegionSetKindOn(kChickenRun, kPapersClearance);
    g_game->RegionSetKindOff(kOutpostKillZone, kKillZoneRestriction);
}

// The spawn points (the set-up adds them: they name waypoints) and the pool (the first frame adds
// it: units are found by the identifiers the level start gives out after the set-up); a restored
// game brings both back from the save.
void demoSetUpSpawnPoints() {
    g_game->SpawnPointAdd(kPatrolPoint, kGuardKind);
    g_game->SpawnPointSetPair(kPatrolPoint, kOrderFollowWaypoints, kRoomCPoint);
    g_game->SpawnPointAdd(kRoomCPoint, kGuardKind);
    g_game->SpawnPointAdd(kDogPoint, kDogKind);
    g_game->SpawnPointAdd(kDogKennel, kDogKind);
    g_game->SpawnPointSetPair(kDogPoint, kOrderAttack, kPlayerSoldier);
}

void demoSetUpPool() {
    for (int32_t k = 0; k < kPoolGuards; ++k) g_game->SpawnPointAddUnit(kFirstPoolGuard + k, kGuardKind);
    g_game->SpawnPointAddUnit(kPoolDog, kDogKind);
}

// The zones are not saved: every start lays them out again.
void demoSetUpZones() {
    g_game->SpawnSetLevelInformation(&kLevelInformation);
    g_game->InitSpawnSystem(kZones, kZoneDistanceMode);
    g_game->SpawnSetZone(0, 0.0f, 0.0f, 0.0f, 0, 0, 1);
    g_game->SpawnSetZone(1, 0.0f, 0.0f, 1300.0f, 0, 1, 1);
    g_game->SpawnSetZone(2, 0.0f, 0.0f, -2000.0f, 0, 2, 1);
}

// The alarm after the yard's zone woke: the points ask for their guards and the dog.
void demoCallReinforcements() {
    g_game->SpawnPointSetup(kRoomCPoint, 2, kNearestThePlayer, kGuardKind);
    g_game->SpawnPointSetup(kPatrolPoint, 1, kNearestThePlayer, kGuardKind);
    g_game->SpawnPointSetup(kDogPoint, 1, kNearestThePlayer, kDogKind);
}

// Whether the lever has been thrown: the second objective, completed or not, shown or not.
bool demoSwitchObjectiveMet() {
    return g_game->MissionCheckObjective(g_secondObjective, 0, 1) != 0 ||
           g_game->MissionCheckObjective(g_secondObjective, 1, 1) != 0;
}

// The text items are not kept in a save, so a restored game puts the line up again.
void demoShowOfficeOpen() {
    g_game->TextSetLocalised(kOfficeOpenText, kOfficeOpenItem);
    g_game->TextSetPosition(kOfficeOpenItem, kOfficeOpenX, kOfficeOpenY, 0.0f);
}

// The lever thrown the first time: the office opens to the player and the objective is met, after
// which the prisoner is as mortal as anyone.
void demoSwitchThrown() {
    if (demoSwitchObjectiveMet()) return;
    g_game->DoorUnlock(kOfficeDoor);
    g_game->MissionCompleteObjective(g_secondObjective);
    g_game->UnitSetCanDieOn(kPrisoner);
    demoShowOfficeOpen();
}

// The level start resets the weather, the sky and the music after the set-up: the level's own
// begin on its first frame of play. A restored game brings its level timer back from the save.
void demoFirstFrame() {
    g_game->SoundPlayMusic(g_musicBank, kMusicEvent, 1);
    g_game->SoundSetMusicIntensity(1.0f);
    g_game->WeatherStartSlow(0.0f);
    g_game->WeatherFadeIntensity(0.6f, 10000);
    g_game->EnvFadeFogA(1500, 10000.0f);
    if (!g_restored) g_game->LevelTimerStart(kTickTimer, 0.0f, kTickInterval, kTickDuration);
    g_game->UnitSetHat(kPatrolGuard, kSentryHat);
    g_game->SidesMakeHostile(kPlayerSide, kGuardSide);
    // The seated guard's post faces room C's door, his back to the player, who starts unseen. A
    // restored game keeps the guard as he was saved.
    if (!g_restored) g_game->UnitSetRotationFromWaypoint(kSleepingGuard, kRoomCDoorWatch);
    // The yard's own dog searches the yard and keeps to it.
    g_game->DogSearchRegion(kYardDog, kYardRegion);
    // A restored game keeps the sentry's walk from the save.
    if (!g_restored) g_game->UnitSetWaypoint(kPatrolGuard, kSentryPost);
    if (!g_restored) demoSetUpPool();
    demoSetUpZones();
    // The office stays locked until the lever is thrown; a restored game keeps the door's lock.
    if (!g_restored) g_game->DoorLock(kOfficeDoor);
    if (!demoSwitchObjectiveMet()) g_game->UnitSetCanDieOff(kPrisoner);
    else demoShowOfficeOpen();
}

// The way out: once, on the first frame that finds the player's unit standing in the exit region
// (its position: a soldier's body spheres reach out of his crouching poses). The mission's own end
// then closes the level.
void demoCheckExit() {
    if (g_missionOver || g_game->PlayerUnitInRegion(kExitRegion) == 0) return;
    g_missionOver = 1;
    g_game->MissionCompleteObjective(g_firstObjective);
    g_game->SoundPlayMusic(g_musicBank, kSuccessMusic, 1);
    g_game->MissionEnd(kMissionCompleted, 0);
}

// The split view follows the player in and out of the shrubs; the game does not keep the request in
// a save, so a restored game asks again on its first frame inside.
void demoCheckShrubWatch() {
    const int32_t inside = g_game->PlayerUnitInRegion(kShrubWatchRegion) != 0 ? 1 : 0;
    if (inside == g_splitAsked) return;
    g_splitAsked = inside;
    g_game->SetCameraMode(inside);
}

// The squad is called out once, the first time the player stands in the corner: its men follow
// their leader from then on. A restored game whose squad is already out keeps it as it was saved.
void demoCheckSquadCall() {
    if (g_game->PlayerUnitInRegion(kSquadCallRegion) == 0 || g_game->HLOIsActive(kSquadLeader) != 0) return;
    g_game->HLOActivate(kSquadLeader);
    g_game->GruntPlaceAt(kSquadLeader, kSquadLeaderAt, kFacingNorth);
    for (int32_t k = 0; k < 2; ++k) {
        g_game->HLOActivate(kSquadMen[k]);
        g_game->GruntPlaceAt(kSquadMen[k], kSquadMenAt[k], kFacingNorth);
        g_game->UnitSetFollowLeader(kSquadMen[k], kSquadLeader);
    }
}

// The first time the player's soldier comes to the car, the car is woken and its driver gets out
// and goes off duty (out of play), leaving the car free to board. (Asked of the soldier, not of
// whatever unit the player controls: a player put at the driver's controls keeps his car.)
void demoCheckCarStop() {
    if (g_carFreed || g_game->UnitInRegion(kPlayerSoldier, kCarStopRegion) == 0) return;
    g_carFreed = 1;
    g_game->HLOActivate(kYardCar);
    g_game->GruntExitVehicle(kCarDriver);
    g_game->HLODeactivate(kCarDriver);
}

// The first time the player's soldier comes by the motorbike, the bike and its rider are woken and
// ride off; the rider is thrown off on the way: he falls in his rag doll and gets up once it rests.
void demoCheckBikeRide() {
    if (g_bikeRide == 1 && g_game->GetGameTime() >= g_bikeRideStart + kRiderThrownAfter) {
        g_bikeRide = 2;
        g_game->GruntVehicleAction(kBikeRider, kThrownWithoutLeap);
    }
    if (g_bikeRide != 0 || g_game->UnitInRegion(kPlayerSoldier, kBikeWayRegion) == 0) return;
    g_bikeRide = 1;
    g_bikeRideStart = g_game->GetGameTime();
    g_game->HLOActivate(kYardBike);
    g_game->HLOActivate(kBikeRider);
    g_game->VehicleSetValue(kYardBike, kBikeThrottle);
    g_game->VehicleSetThrottle(kYardBike, kBikeThrottlePercent);
    g_game->UnitSetWaypoint(kYardBike, kBikeRoute);
    g_game->VehicleSetDriving(kYardBike, kDriveAlongWaypoints);
}

// The first time the player's soldier comes by the half-track on foot, it and the taxiing plane
// beside it are woken and he is given a seat in the half-track's back, from which he gets out over
// its side.
void demoCheckHalfTrackLift() {
    if (g_halfTrackLift || g_game->UnitInRegion(kPlayerSoldier, kHalfTrackWayRegion) == 0 ||
        g_game->GruntGetVehicle(kPlayerSoldier) != -1)
        return;
    g_halfTrackLift = 1;
    g_game->HLOActivate(kYardHalfTrack);
    g_game->HLOActivate(kYardTaxiPlane);
    g_game->GruntBoardVehicleSeat(kPlayerSoldier, kYardHalfTrack, kHalfTrackBackSeat);
}

// The ferret is called out once; a restored game whose ferret is already out keeps him as saved.
void demoCheckOfficeCall() {
    if (g_game->PlayerUnitInRegion(kCorridorRegion) == 0 || g_game->HLOIsActive(kOfficeFerret) != 0 ||
        g_game->DoorIsOpen(kOfficeDoor) != 0)
        return;
    g_game->HLOActivate(kOfficeFerret);
    g_game->GruntPlaceAt(kOfficeFerret, kFerretInOffice, kFacingSouth);
    g_game->UnitSetWaypoint(kOfficeFerret, kFerretDesk);
}

void demoLevelUpdate() {
    if (!g_firstFrameDone) {
        // The level's play begins with the world's: an intro in movie mode holds the game clock
        // (and would stop the music at its end), and the world's first step comes before the begin.
        if (g_game->TimeIsRunning() != 0) return;
        g_firstFrameDone = 1;
        demoFirstFrame();
        return;
    }
    demoCheckExit();
    demoCheckShrubWatch();
    demoCheckSquadCall();
    demoCheckCarStop();
    demoCheckBikeRide();
    demoCheckHalfTrackLift();
    demoCheckOfficeCall();
    if (g_actionHint == 1 && g_game->InputIsControlPressed(kControlAction)) {
        g_actionHint = 2;
        g_game->HudCloseMessage();
    }
}

bool demoYardCalm(int32_t unit, int32_t other) {
    return g_game->DetectionMonitorIsEnabled() == 0 && g_game->UnitGetAlertness(unit) < kAlertAlertness &&
           g_game->UnitGetAlertness(other) < kAlertAlertness;
}

// A comrade asks to talk (event 36): allowed while the yard is calm and no other talk runs.
void demoTalkAsked(int* block) {
    if (g_guardsTalk || !demoYardCalm(block[EvApproachReached::unit], block[EvApproachReached::other])) {
        block[EvApproachReached::answer] = 0;
        return;
    }
    g_guardsTalk = 1;
    g_talkTick = g_ticks;
}

// A talk that has run its time, or that the yard's alarm or a guard's alert interrupts, ends for
// both guards.
void demoTalkTick() {
    if (!g_guardsTalk) return;
    if (g_ticks - g_talkTick < kTalkTicks && demoYardCalm(kPatrolGuard, kSleepingGuard)) return;
    g_game->GruntResetPair(kPatrolGuard);
    g_game->GruntResetPair(kSleepingGuard);
    g_guardsTalk = 0;
}

// The level timer's ticks, two seconds apart.
void demoTick() {
    ++g_ticks;
    demoTalkTick();
    const uint32_t levelMinutes = kClockStartMinutes + g_game->GetGameTime() / 60000u;
    g_game->ClockSetHands(kWallClock, (levelMinutes / 60u) % 24u, levelMinutes % 60u);
    if (g_ticks == 1) {
        g_game->CameraStartShake(2.0f, 0.0f, 500.0f, 0);
        g_game->CameraSetActiveAfter(0, 500.0f);
    } else if (g_ticks == 2) {
        OwSoundBank* bank = g_game->SoundGetInterfaceBank();
        g_game->SoundSequenceClear();
        g_game->SoundSequenceAdd(bank, kChimeEvent, 0, nullptr);
        g_game->SoundSequenceAdd(bank, kConfirmEvent, 0, nullptr);
        g_game->SoundSequencePlay();
        g_game->HudShowMessageFormatted(kStrafeHint, 1, g_game->LocaleGetCodeString(kStrafeCode));
    } else if (g_ticks == 3) {
        g_game->MissionShowObjective(g_secondObjective, 1);
        g_game->HudStartTimer(60000);
        g_game->HudShowTimer(1);
        g_game->HudShowPanelA(1);
    } else if (g_ticks == 4) {
        g_game->MusicSetIntensity(2.5f);
        g_game->MusicHoldIntensity(1);
        // The alarm: every guard at least ALERT from now on, and the reinforcements are called once
        // the player has been seen in the yard.
        g_game->AllUnitsSetAlertness(kAlertAlertness);
        g_game->UnitSetRotationFromWaypoint(kSleepingGuard, kRoomCDoorWatch);
        if (g_yardWoke) demoCallReinforcements();
        // The alarm puts up a flock of small birds over the chicken run.
        g_game->SwarmCreateInRegion(&g_yardFlock, kYardFlockRegion);
    } else if (g_ticks == 5) {
        const int32_t queue = g_game->SpeechQueueCreate();
        g_game->SpeechQueueAddUnitLine(queue, kPatrolGuard, kGuardQuestion, g_musicBank, kGuardLineRange,
                                       kGuardQuestionText, 1);
        g_game->SpeechQueueAddUnitLine(queue, kSleepingGuard, kGuardAnswer, g_musicBank, kGuardLineRange,
                                       kGuardAnswerText, 1);
        g_game->SpeechQueuePlay(queue);
        g_game->HudShowMessageFormatted(kActionHint, 1, g_game->LocaleGetCodeString(kActionCode));
        g_actionHint = 1;
        // The lamp held at the level's own dim colour, its glow taken away.
        g_game->LightSetDiffuse(kYardLamp, 0.05f, 0.05f, 0.1f, 0.0f);
        g_game->LightSetColour(kYardLamp, 0.0f, 0.0f, 0.0f, 0);
        g_lampGlow = g_game->LightSwapSecondSwitch(kYardLamp, 0);
    } else if (g_ticks == 6) {
        g_game->BlastAtWaypoint(kBlastWaypoint, 250.0f, 10.0f, kBlastKindSmoke);
        float shot[3] = {0.0f, 100.0f, 600.0f};
        g_game->EffectFireAt(kPatrolGuard, 0.0f, 10.0f, shot, g_musicBank, -1);
        g_game->BoidsStartle(kYardRegion, shot, kPatrolGuard, 0.0f);  // the guards hear no noise
    } else if (g_ticks == kDistractTick) {
        g_game->LightRestoreColours(kYardLamp);
        g_game->LightSwapSecondSwitch(kYardLamp, g_lampGlow);
        g_game->UnitSetDistractedMode2(kPatrolGuard);
        g_game->UnitStartDistracted(kPatrolGuard, kDistractedPriority);
    } else if (g_ticks == kStandDownTick) {
        // The reinforcements stand down: the patrol's guard leaves where nobody sees him.
        g_game->SpawnPointSetWordA(kPatrolPoint, 0);
    } else if (g_ticks == kTruckTick) {
        g_game->HLOActivate(kTruck);
        g_game->VehiclePlaceAtWaypoint(kTruck, kTruckStart, 0);
        g_game->VehicleSetValue(kTruck, kTruckThrottle);
        g_game->VehicleSetThrottle(kTruck, kTruckThrottlePercent);
        g_game->UnitSetWaypoint(kTruck, kTruckNext);
        g_game->VehicleSetDriving(kTruck, kDriveAlongWaypoints);
    } else if (g_ticks == kDistractEndTick) {
        g_game->UnitEndDistracted(kPatrolGuard);
    }
}

int demoLevelOnEvent(int code, int* block) {
    if (code == EvLevelTimerExpired::code && block && block[EvLevelTimerExpired::timer] == kTickTimer) {
        demoTick();
        return 1;
    }
    if (code == EvSwitchChanged::code) {
        g_game->EmitterRestart(kChimneySmoke);
        demoSwitchThrown();
        return 1;
    }
    if (code == EvSpeechQueueEnded::code) return 1;
    if (code == EvApproachReached::code) {
        if (block) demoTalkAsked(block);
        return 1;
    }
    if (code == EvSpawnZoneEntered::code) {
        if (block && block[EvSpawnZoneEntered::zone] == kYardZone) g_yardWoke = 1;
        return 1;
    }
    if (code == EvUnitSpawned::code || code == EvUnitRetired::code) return 1;
    // A unit under the hut hides there: the guard who saw him go stays on him, and the alarm holds.
    if (code == EvAlarmTimeoutQuery::code) {
        if (block && g_game->UnitInRegion(block[EvAlarmTimeoutQuery::unit], kHutRegion) != 0)
            block[EvAlarmTimeoutQuery::answer] = kHutRegion;
        return 1;
    }
    for (const DemoAnswer& answer : kDemoAnswers) {
        if (answer.code != code) continue;
        if (block) block[answer.word] = answer.value;
        return 1;
    }
    return 0;
}

char* demoLevelSave(char* dst) {
    return dst;
}

const char* demoLevelLoad(const char* src) {
    return src;
}

int demoLevelSaveSize() {
    return 0;
}

LevelFuncs g_demoLevelTable = {&demoLevelInit, &demoLevelUpdate, &demoLevelOnEvent,
                               &demoLevelSave, &demoLevelLoad,   &demoLevelSaveSize};

}  // namespace

extern "C" LevelFuncs* LevelSetup(GameFuncs* gameFuncs) {
    if (gameFuncs == nullptr) return nullptr;
    g_game = gameFuncs;
    g_demoLevelTable.LevelInit();
    return &g_demoLevelTable;
}
