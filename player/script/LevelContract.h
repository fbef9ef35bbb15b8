// The meeting of the game and a level module: the only header a level module includes. The game
// hands the module its script-function table (GameFuncs); the module's one export, LevelSetup,
// keeps it, runs its own LevelInit and hands back its level table (LevelFuncs).
//
// GameFuncs is 698 pointer-sized rows in a fixed order that every module is compiled against, so
// a row never moves. Every row is listed once below (OW_GAME_FUNC_ROWS), with its exact prototype
// for a 64-bit module: ids, indices and flags are int32_t, name hashes and game milliseconds
// uint32_t, vectors pointers to three floats, and every object or record of the game a typed
// opaque pointer, so nothing of the game's classes is visible here and nothing travels in a
// 32-bit word that needs 64. The game's table, the recording table of the tools and tests, the
// event blocks and the static assertions on the layout are all derived from the lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// ---- Objects of the game, seen by a module only through pointers --------------------------------

struct OwSoundBank;
// Like its neighbours this is an incomplete type: a module can store, compare and pass the
// pointer, but the compiler refuses sizeof, member access or a copy of the object behind it. Row
// 577 hands one out for a file name, rows 132, 579 and 593 play it and row 578 takes it back. Row
// 577 can answer null, so the result needs a test before it is kept for later calls.
struct OwAnim;
// A separate type from OwAnim, with no conversion between the two, so passing a key animation to
// row 578 or 579 fails to compile instead of going wrong at run time. Rows 662 and 664 return one,
// the speech rows 60, 61, 72 and 73 take one as their face argument and row 666 puts one on a
// soldier. Row 578 releases an OwAnim only; the table has no matching release row for this type.
struct OwKeyAnim;
// Row 436 returns one directly, while rows 211 and 336 have no result and hand it over through an
// out pointer. Set that pointer to null before the call: with a void row it is the only way to
// notice that nothing was written. Rows 179 and 180 switch an instance on and off, and row 337
// takes one as its parent argument.
struct OwEnvInstance;
// Appears once in the table, as the argument of row 91; no row returns one. The other fog rows (88
// to 90 and 696) work with plain numbers and need no pointer of this type.
struct OwFog;
// Most rows name an object by its int32_t id, not by this pointer. Row 564 turns an id into the
// pointer, and many setters, such as 303 and 325, answer it as their result, null being the
// failure value listed for them. Only rows 273, 275, 576 and 584 take the pointer itself. An id
// and a pointer cannot be mixed up by accident, since an int does not convert to a pointer type.
struct OwHLO;
// Comes back from row 147 only. The rows that work on a region, such as 160 to 162, 318 and 546,
// take an int32_t region number, so this result serves as a sign of success and is no key for
// further calls.
struct OwRegion;
// Rows 617 and 618 return one; rows 582, 588 and 589 take it, and it is also the first member of
// the block sent with code 20. Rows 619 to 621 start or rewind a movie by its name instead, so a
// level that only triggers movies needs no pointer at all.
struct OwMovie;
// Reaches a module through the code 20 block and goes back to the game through rows 588 and 589,
// each time together with its movie. Row 620 picks a scene by movie name and scene name, so no row
// has to look a scene pointer up.
struct OwMovieScene;
// Used by row 587 alone. The neighbouring row 584 also calls its parameter actor, but its type
// there is OwHLO*, the object and not this record, so the two callbacks cannot be given the same
// pointer.
struct OwMovieActor;
// Two ways of naming a camera live side by side. Rows 100 to 105, 107, 108 and 110 take a camera
// number, while rows 685 to 688 take this pointer, which row 684 gives for an index. Moving a
// camera by position therefore needs row 684 first, and a test for null, since that is its listed
// failure value.
struct OwCamera;
// Only row 266 returns one, for a zone number. The rows that change a zone (265, 267 and 268) take
// the number again, so a module loses nothing by keeping the number and not the pointer.
struct OwSpawnZone;
// The result of row 630 and of no other row. Rows 632, 634 to 640 and 643 find a spawn point by
// its waypoint, and rows 631, 633 and 642 go by a unit id, so the waypoint or unit is what a level
// has to remember, not this pointer.
struct OwSpawnPoint;
// Only row 536 returns one and no row takes one, so a module can do no more with the result than
// compare it with null.
struct OwProjectile;
// Only row 537 returns one. Row 195 also spawns a particle but answers a uint32_t, so the two
// results are of different kinds and cannot be kept in one variable.
struct OwParticle;

// A timer item of the game's timer pool, as rows 109-111, 156-158 and 234 hand it out and as its
// callback receives it. Only the leading words are the module's to read: the user words are the
// ones the adding row filled (the camera of row 110, the two words of row 156, the timer id of
// row 158). The game checks the layout against its own record.
struct OwTimerItem {
    // The record is ten 32-bit words, 40 bytes without padding, with this word at offset 0 and
    // userWords at offset 28. Since a callback receives the game's own record and not a translated
    // copy, inserting, widening or reordering a member would make it read the wrong word. Rows
    // 109, 157 and 234 have exactly the type OwTimerCallback, so these table entries can
    // themselves be passed as the callback of row 111 or 156.
    int32_t state;
    // Kept unsigned so that testing or shifting the top bit has no sign to trip over. It stays
    // separate from state: the two are different words and neither replaces the other.
    uint32_t flags;
    // Unsigned like the other game times here. A difference of two such values stays right when
    // the 32-bit counter wraps, because unsigned subtraction wraps too: 0x10 - 0xFFFFFFF0 gives
    // 0x20, or 32 milliseconds. Comparing two times directly with < gives the wrong order in that
    // case, so compare differences.
    uint32_t start;
    // A whole number of the same type as the interval argument of row 158. The delay argument of
    // rows 110, 111, 156 and 158 is a float, and no member of this record is a float, so a delay
    // cannot be read back here by reinterpreting a word.
    uint32_t interval;
    uint32_t lastFire;
    // Has the type of the last argument of row 158. It is a length and not an end time, so it must
    // not be compared directly with a clock value; subtract the starting time from the clock
    // first.
    uint32_t duration;
    // A word of its own, outside userWords. A callback that wants the timer id given to row 158
    // has to look in the user words and not here.
    uint32_t key;
    // Each word holds 32 bits, half of a pointer in a 64-bit module, so an address stored here
    // would lose its upper half; pass an id, or an index into an array of the module, instead. Row
    // 156 takes its words as int32_t while they are unsigned here: a -1 kept bit for bit reads
    // back as 0xFFFFFFFF, and a test against -1 needs a cast to int32_t to stay readable. Row 111
    // has no argument for user data, so its callback should not expect any here.
    uint32_t userWords[3];
};
using OwTimerCallback = void (*)(OwTimerItem* item);

// ---- Records a module owns and hands to the game ------------------------------------------------
// The game reads a module's arrays only up to their terminator and never past the bounds below.

// Row 663: {speech id, key-animation file, key animation (filled in by the row)}; the table ends at
// the first negative id.
struct FaceTalkEntry {
    // The sign of this member alone decides where the table ends. Zero is not negative, so a
    // trailing entry left zero-initialised does not end the table; the last entry has to be
    // written out, for example {-1, nullptr, nullptr}. A table of three lines thus needs four
    // entries. A negative id placed in the middle hides every entry behind it.
    int32_t speechId;
    // A pointer to text kept elsewhere, unlike the slot name of AnimTableEntry, which is stored
    // inside its entry. String literals fit well because they live as long as the module is
    // loaded. On a 64-bit build four bytes of padding lie between speechId and this pointer, which
    // makes an entry 24 bytes long, so tables should be built as arrays of this struct and never
    // as packed bytes.
    const char* fileName;
    // Written by row 663, which is why that row takes a non-const FaceTalkEntry*: a table declared
    // const does not compile as its argument. Start it as null in the initialiser. Row 683, by
    // contrast, takes a pointer to const entries, and its table may be constant.
    OwKeyAnim* keyAnim;
};
// Counts entries, not bytes: 256 entries of 24 bytes are 6144 bytes. Keeping the whole array
// within this number, closing entry included, means that the terminator always lies inside the
// part the game reads. The struct cannot enforce the limit, but a module can compare its own array
// length with this constant in a static_assert.
constexpr int kFaceTalkTableMost = 256;

// Row 683: {slot name, animation file}; the table ends at the first empty slot name.
constexpr int kAnimSlotNameSize = 52;
// The end mark is an empty name held inside the entry, so a value-initialised last entry {} does
// end this table, which is not true of FaceTalkEntry. An entry takes 64 bytes on a 64-bit build:
// 52 for the name, 4 of padding so that the pointer is aligned, and 8 for the pointer. The name
// size is therefore part of the layout shared with the game, and changing it moves fileName for
// every table.
struct AnimTableEntry {
    // Holds 51 characters and the closing zero. A longer string literal is rejected by the
    // compiler, but a name put together at run time has to be cut by hand: strncpy with a limit of
    // 52 leaves no closing zero when the text has 52 characters or more, and a reader would run on
    // into the padding and the pointer. Since the first character being zero marks the end, an
    // entry without a name cannot stand in the middle of a table.
    char slotName[kAnimSlotNameSize];
    // Plays no part in finding the end of the table: a null here with a non-empty slot name is
    // still an entry, not a terminator.
    const char* fileName;
};
// An entry count: 491 entries of 64 bytes are 31424 bytes. As with the face table, an array that
// stays within the limit with its empty last entry counted keeps the terminator inside what is
// read. A level with more animations than this can load single ones through row 0, which takes the
// same pair of slot name and file name.
constexpr int kAnimTableMost = 491;

// Row 361: the identity check's lines in a region: the bank (null: the unit's own) and four speech
// ids (two challenges, papers accepted, papers refused).
struct IdCheckLines {
    // Because null has a meaning here, a failed load is easy to miss: row 1 answers null when it
    // has no bank to give, and storing that result unchecked selects the unit's own bank, whose
    // speech ids may stand for other lines. Test the loaded bank first when the ids below belong
    // to it.
    OwSoundBank* bank;
    // The position in the array carries the meaning: 0 and 1 are the challenges, 2 is for papers
    // accepted and 3 for papers refused. The ids are 16 bits wide while the speech rows take
    // int32_t, so a larger id stored at run time is cut silently: 70000 becomes 4464. A negative
    // number cannot mean "no line" either, since -1 is stored as 65535. With the 8-byte pointer
    // before it the struct fills 16 bytes exactly.
    uint16_t lines[4];
};

// Row 649: the swarm a region is filled with; the row writes the region's sphere into the first
// four fields.
struct SwarmDescriptor {
    // Output of row 649, not input: whatever a module puts here is replaced. The four values the
    // row fills are these three floats and radius, so memberCount and speed are not among them
    // even though centre counts as one member in C++. The row needs write access and takes a
    // non-const SwarmDescriptor*. A descriptor used for several regions in turn holds the sphere
    // of the last one.
    float centre[3];
    // The fourth and last float that the row writes, at offset 12. A positional initialiser still
    // has to supply something for centre and radius so that the module's own values land in the
    // right members, for example {{0, 0, 0}, 0, 20, ...} for twenty members.
    float radius;
    // The first member that a module sets itself. It is an integer between floats, so leaving out
    // one of the four values before it in an initialiser without inner braces shifts everything:
    // the count would end up in radius and be overwritten by the row.
    int32_t memberCount;
    float speed;
    float speedSpread;
    // An int32_t number and not a pointer or a file name, so nothing has to be kept alive for it.
    // The descriptor as a whole is ten 4-byte members, 40 bytes with no padding.
    int32_t spriteIndex;
    // One packed 32-bit word, as in row 195. It cannot be exchanged with the colours of the light
    // rows 185 and 186, which take three separate floats, or of the screen rows 573 to 575, which
    // take three separate integers. The order of the channels within the word is not expressed by
    // the type.
    uint32_t colour;
    float value;
};

// Rows 254-278: the level's population by groups. The area lists stay the module's (each a list
// of zone-name hashes in descending order, ended by any smaller value); the groups are copied.
struct LevelUnitEntry {
    // An object id, as in the rows that take a unit, and not an index into the entry array. That
    // is why row 274 can be called with the id alone, while row 273 goes from an object to its
    // entry.
    int32_t unit;
    // Since the groups are copied, writing to the module's own array after handing it over does
    // not reach the copy the game works with. Later changes go through rows 274 and 275, or
    // through the entry pointers that rows 272 and 273 give out, which are not const.
    int32_t active;
};
// Pairs an array with its length, where the animation and face tables use a terminator. There is
// no end mark to rely on, so the two members must be changed together. A group whose count is 0
// has no entry that may be read, whatever its pointer says.
struct LevelGroupRow {
    // Points to the first entry and may be written through: the pointer is non-const, so even a
    // LevelInformation passed as const, as rows 254 and 256 take it, does not make the entries
    // themselves constant. Arrays declared const do not fit here without a cast.
    LevelUnitEntry* entries;
    // Entries, not bytes. It is best computed from the array itself, because a number typed by
    // hand that is one too high makes the reader take whatever lies behind the array as a unit id.
    // Rows 277 and 278 take the same pair of pointer and count as two separate arguments.
    int32_t count;
};
// Joins two structures of different ownership. Copying this struct by assignment copies four plain
// members, the two pointers included, so both copies then share the same lists and groups; a real
// copy of the groups has to go through the entries one group at a time. Row 254 returns such a
// record and row 255, which takes no argument, releases it, so a module does not free the result
// itself.
struct LevelInformation {
    // An outer array of pointers, each leading to one list, with both levels const. The hashes
    // compare as unsigned, so 0xD35FB071 comes before 0x10; sorting them as int would put it last.
    // The order lets a search stop early: in {900, 500, 200, 0} a search for 300 passes 900 and
    // 500 and ends at 200, as absent. A closing 0 ends the search for any other value. The lists
    // are not copied, so they must stay in memory unchanged while the game uses them; static
    // arrays do.
    const uint32_t* const* areaLists;
    // Counts the lists in the outer array, which has no end mark. The inner lists are the other
    // way round: they have an end mark and no count. A forgotten closing value in one list
    // therefore is not caught by this number.
    int32_t areaListCount;
    // The array of groups, of groupCount elements, each with its own pointer and length. Two
    // lengths thus bound every access: a group index against groupCount, and an entry index
    // against the count of that one group.
    LevelGroupRow* groups;
    // Separate from areaListCount, and nothing in the types ties the two together. When a group is
    // added to the array this number has to follow, or the new group is never looked at.
    int32_t groupCount;
};

// ---- Level events ------------------------------------------------------------------------------
// LevelOnEvent (code, block): the block is the sender's array of 32-bit words, valid during the
// call. Each code below names its words in order; the words from firstAnswer on are answers the
// sender pre-sets (to the values given) and reads back. Floats travel as their bit patterns
// (LevelBlockFloat, LevelFloatWord); the 0x7FFFFFFF of codes 16 and 17 means no target. The codes
// marked Reserved are never sent by the game: a level may give them meanings of its own. Code 20
// passes a LevelMovieEndBlock through the block pointer.
//
// E(code, name, word count, (word names), first answer word or -1, (answer pre-sets))
#define OW_UNPAREN(...) __VA_ARGS__
// Applies the macro given as E to each event, so all that is derived from the list stays in step.
// Word lists and pre-sets are in parentheses to pass as one macro argument; OW_UNPAREN removes
// them again. Words become enumerators, so a keyword such as operator or switch cannot be a word
// name, nor can code, wordCount, firstAnswer or Word, which the struct already uses. Code 59 shows
// the answers: word 0 is the unit, words 1 and 2 start as 124 and 1. An untouched answer keeps its
// pre-set, which is not always 0: code 47 starts at 1, code 61 at -1.
#define OW_LEVEL_EVENTS(E) \
    E( 0, MissionStart,          0, (),                                -1, ()) \
    E( 1, UnitKilled,            2, (unit, killer),                    -1, ()) \
    E( 2, UnitKnockedOut,        1, (unit),                            -1, ()) \
    E( 3, Reserved3,             0, (),                                -1, ()) \
    E( 4, ItemDropped,           2, (unit, item),                      -1, ()) \
    E( 5, ItemPickedUp,          2, (unit, item),                      -1, ()) \
    E( 6, UnitAlarmed,           1, (unit),                            -1, ()) \
    E( 7, BuildingDestroyed,     2, (building, attacker),              -1, ()) \
    E( 8, VehicleDestroyed,      1, (vehicle),                         -1, ()) \
    E( 9, FeatureDestroyed,      2, (feature, destroyer),              -1, ()) \
    E(10, WaypointReached,       2, (unit, waypoint),                  -1, ()) \
    E(11, VehicleDriveEnded,     1, (vehicle),                         -1, ()) \
    E(12, UnitArrived,           1, (unit),                            -1, ()) \
    E(13, UnitHealed,            1, (unit),                            -1, ()) \
    E(14, Reserved14,            0, (),                                -1, ()) \
    E(15, SwitchChanged,         2, (switchId, value),                 -1, ()) \
    E(16, RadioUsed,             5, (target, x, y, z, near),           -1, ()) \
    E(17, DesignatorUsed,        1, (target),                          -1, ()) \
    E(18, SpawnZoneEntered,      2, (zone, distance),                  -1, ()) \
    E(19, CompleteLevel,         0, (),                                -1, ()) \
    E(20, MovieEnded,            0, (),                                -1, ()) \
    E(21, ContextActionUsed,     2, (unit, kind),                      -1, ()) \
    E(22, ContextActionOffered,  2, (unit, kind),                      -1, ()) \
    E(23, DoorChanged,           3, (door, state, operatorUnit),       -1, ()) \
    E(24, LevelTimerExpired,     1, (timer),                           -1, ()) \
    E(25, ExplosivePlanted,      5, (unit, item, x, y, z),             -1, ()) \
    E(26, ExplosiveWentOff,      3, (x, y, z),                         -1, ()) \
    E(27, TargetHit,             2, (target, hitter),                  -1, ()) \
    E(28, VehicleBoarded,        2, (unit, vehicle),                   -1, ()) \
    E(29, VehicleLeft,           2, (unit, vehicle),                   -1, ()) \
    E(30, VehicleSeatTaken,      3, (unit, vehicle, seat),             -1, ()) \
    E(31, ItemActionDone,        2, (unit, item),                      -1, ()) \
    E(32, VehicleCollided,       2, (vehicle, other),                  -1, ()) \
    E(33, Reserved33,            0, (),                                -1, ()) \
    E(34, Reserved34,            0, (),                                -1, ()) \
    E(35, SpeechEnded,           2, (unit, ended),                     -1, ()) \
    E(36, ApproachReached,       3, (unit, other, answer),              2, (0)) \
    E(37, Sighting,              4, (seen, seer, answer, disguise),     2, (0)) \
    E(38, SightingSecond,        4, (seen, seer, answer, disguise),     2, (0)) \
    E(39, Reserved39,            0, (),                                -1, ()) \
    E(40, Reserved40,            0, (),                                -1, ()) \
    E(41, Reserved41,            0, (),                                -1, ()) \
    E(42, ContextActionQuery,    2, (unit, answer),                     1, (0)) \
    E(43, C4UseQuery,            2, (unit, answer),                     1, (0)) \
    E(44, DropQuery,             3, (unit, item, answer),               2, (0)) \
    E(45, PickUpQuery,           3, (unit, item, answer),               2, (0)) \
    E(46, Reserved46,            0, (),                                -1, ()) \
    E(47, LeaveVehicleQuery,     3, (unit, vehicle, answer),            2, (1)) \
    E(48, TakeoverQuery,         1, (answer),                           0, (0)) \
    E(49, Reserved49,            0, (),                                -1, ()) \
    E(50, SpeechQueueEnded,      2, (queue, stopped),                  -1, ()) \
    E(51, Reserved51,            0, (),                                -1, ()) \
    E(52, AlarmNoise,            2, (unit, noise),                     -1, ()) \
    E(53, SearchOver,            1, (unit),                            -1, ()) \
    E(54, IdCheckJudged,         3, (checked, checker, accepted),      -1, ()) \
    E(55, IdleAtPost,            1, (unit),                            -1, ()) \
    E(56, Reserved56,            0, (),                                -1, ()) \
    E(57, Reserved57,            0, (),                                -1, ()) \
    E(58, AssaultEnded,          1, (unit),                            -1, ()) \
    E(59, SurrenderQuery,        3, (unit, action, answer),             1, (124, 1)) \
    E(60, UnitSurrendered,       1, (unit),                            -1, ()) \
    E(61, AlarmTimeoutQuery,     2, (unit, answer),                     1, (-1)) \
    E(62, PlayerFirstSeen,       1, (unit),                            -1, ()) \
    E(63, AnimationFinished,     2, (unit, value),                     -1, ()) \
    E(64, TimedActionCancelled,  1, (unit),                            -1, ()) \
    E(65, DisguiseQuery,         2, (unit, answer),                     1, (0)) \
    E(66, UnitSpawned,           2, (unit, waypoint),                  -1, ()) \
    E(67, UnitRetired,           1, (unit),                            -1, ()) \
    E(68, IdCheckStartQuery,     3, (checked, checker, answer),         2, (0)) \
    E(69, ScreenOpened,          1, (open),                            -1, ()) \
    E(70, BigObjectTaken,        1, (object),                          -1, ()) \
    E(71, BigObjectReleased,     1, (object),                          -1, ()) \
    E(72, PocketPickStarted,     1, (victim),                          -1, ()) \
    E(73, PocketPicked,          2, (victim, item),                    -1, ()) \
    E(74, UnitWoke,              1, (unit),                            -1, ()) \
    E(75, UnitFellAsleep,        1, (unit),                            -1, ()) \
    E(76, UnitHurt,              3, (unit, attacker, firstHurt),       -1, ()) \
    E(77, LevelRestored,         0, (),                                -1, ()) \
    E(78, OffenceQuery,          2, (soldier, answer),                  1, (0)) \
    E(79, InvestigateStopped,    1, (unit),                            -1, ()) \
    E(80, KnockedOutOfVehicle,   1, (unit),                            -1, ()) \
    E(81, PlayerBoardsVehicle,   1, (vehicle),                         -1, ()) \
    E(82, BuildingDamaged,       2, (building, attacker),              -1, ()) \
    E(83, DistractionQuery,      1, (answer),                           0, (0)) \
    E(84, DogSeized,             2, (soldier, dog),                    -1, ()) \
    E(85, UnitLifeZero,          2, (unit, damager),                   -1, ()) \
    E(86, PapersShown,           0, (),                                -1, ())

// One more than the highest code, as the codes run from 0 to 86 without a gap; an array of this
// size can be indexed by the code, and a code is in range when it is at least 0 and below 87. The
// number is written by hand and not counted from the list, so a code added at the end has to raise
// it as well. Reserved codes count too, because they keep their places.
constexpr int kLevelEventCount = 87;

// One struct per code: EvSighting::code, EvSighting::answer and so on, for block[EvSighting::seer].
#define OW_LEVEL_EVENT_STRUCT(code_, name_, count_, words_, first_, presets_) \
    struct Ev##name_ {                                                     \
        static constexpr int code = code_;                                 \
        static constexpr int wordCount = count_;                           \
        static constexpr int firstAnswer = first_;                         \
        enum Word : int { OW_UNPAREN words_ };                             \
    };
// Expands the list into one struct per code. ItemDropped, for example, becomes EvItemDropped with
// code 4, wordCount 2, firstAnswer -1 and the enumerators unit = 0 and item = 1. Enumerators count
// up from 0, so the order of the names in the list is the order of the words in the block, and
// swapping two names silently swaps what every level reads. The enum is unscoped so that a name
// can index the block without a cast. An event without words gets an empty enum, which is legal.
// The pre-sets are not used by this expansion.
OW_LEVEL_EVENTS(OW_LEVEL_EVENT_STRUCT)
#undef OW_LEVEL_EVENT_STRUCT

// Code 20's block: the movie and scene that ended and the movie's name (the level compares names,
// the movie record's layout stays the game's).
struct LevelMovieEndBlock {
    // The same kind of pointer that rows 617 and 618 return, so a level that kept such a result
    // can compare it directly. On a 64-bit build the block is three pointers, 24 bytes, and
    // block[0] read as an int would give only half of this member; go through
    // LevelMovieEndFromBlock instead.
    OwMovie* movie;
    // Of use to a level as an identity only: it can be compared, or passed on to rows 588 and 589
    // together with movie, but a scene's name cannot be read from it because the type is
    // incomplete.
    OwMovieScene* scene;
    // Compare the characters, for instance with strcmp: == on two char pointers compares
    // addresses, and equal names held in the game and in the module have different ones. The block
    // is valid only during the event, so a level that needs the name later should copy the text
    // and not the pointer.
    const char* name;
};
// Views the block of code 20 as its real type without copying anything, so the result is only good
// until the handler returns. Call it after the code has been checked: with any other code the
// block is an array of 32-bit words, or holds none at all, and reading pointers from it gives
// nonsense. EvMovieEnded::wordCount is 0, so code that copies or logs a block by its word count
// sees nothing of this event and needs a case of its own for it.
inline const LevelMovieEndBlock* LevelMovieEndFromBlock(const int* block) {
    // The cast changes the type of the pointer and no data. It is valid because the sender passed
    // the address of a LevelMovieEndBlock to begin with, so this goes back to the original type. A
    // plain int array in its place would be wrong even with the right bytes, since it is only
    // guaranteed 4-byte alignment and the pointers need 8.
    return reinterpret_cast<const LevelMovieEndBlock*>(block);
}

// The float a block word carries, and the word that carries a float.
inline float LevelBlockFloat(const int* block, int word) {
    // Left without a start value because the copy below fills all of its bytes.
    float value;
    // Moves the bits and does not convert the number: a word of 1065353216 (0x3F800000) comes back
    // as 1.0, while a cast to float would give 1065353216.0. memcpy is used because reading an int
    // through a float pointer breaks the aliasing rules, and compilers turn a copy of this size
    // into a simple move. word counts 32-bit words, not bytes, and is not checked against the
    // block; use the enumerators, such as EvRadioUsed::x, which is 1.
    std::memcpy(&value, &block[word], sizeof value);
    return value;
}
// The exact inverse of LevelBlockFloat, for putting a float into a block word: 1.0f gives
// 1065353216 and -2.0f gives -1073741824 (0xC0000000). The result is a bit pattern and no amount,
// so it must not be added to or compared as a number. Equality differs as well: 0.0f gives 0 and
// -0.0f gives 0x80000000, although the two floats compare equal.
inline int LevelFloatWord(float value) {
    int word;
    // The length is that of the destination in both helpers, so neither can write past its local
    // variable. Both rely on int and float having the same size, 4 bytes on the platforms this
    // header is written for; a wider int would make this copy read beyond the float.
    std::memcpy(&word, &value, sizeof word);
    return word;
}
// The largest int32_t, 2147483647, and so a positive number. The usual tests for a missing id, < 0
// or == -1, let it through, although -1 is the value many rows answer for "none". Compare the
// target word with this constant before giving it to a row as an id.
constexpr int kLevelEventNoTarget = 0x7FFFFFFF;

// ---- The script-function table -----------------------------------------------------------------
// X(row, name, result, (parameters), failure value, guard, family, building issue, mark)
//   failure value: what the row answers when the id it is given names nothing of its kind (or, for
//     a row without an id, in a world without objects); kOut: the row zeroes and answers its out
//     vector; kZeroVector: it answers a vector of zeros.
//   guard: G does nothing for an id that names nothing of its kind, U needs an existing object
//     (the game still does nothing for one that is not), N takes no object id.
//   family: the family of rows the row belongs to (owlevel rows --owner FAMILY).
//   mark: where the level scripts or the movie events read the row differently, or how an
//     argument the row leaves open was decided; empty for none.
// Rows taking (...) do nothing with any arguments.
#define OW_GAME_FUNC_ROWS(X) \
    X(  0, AnimLoadToSlot, int32_t, (const char* slotName, const char* fileName), 0, N, anim, 72, "") \
    X(  1, SoundLoadBank, OwSoundBank*, (const char* fileName), 0, N, sound, 67, "") \
    X(  2, SoundLoadMusicBank, OwSoundBank*, (const char* fileName), 0, N, sound, 67, "") \
    X(  3, SoundGetId, uint32_t, (const char* name), 0, N, sound, 67, "") \
    X(  4, SoundGetIdAny, uint32_t, (const char* name), 0, N, sound, 67, "") \
    X(  5, LoadEnvironment, int32_t, (const char* fileName), 0, N, environment, 44, "") \
    X(  6, LocaleSetLevelFile, void, (const char* fileName), 0, N, clock, 67, "") \
    X(  7, AnimLoadStandardSet, void, (), 0, N, anim, 72, "") \
    X(  8, AnimLoadPistolAimSet, void, (), 0, N, anim, 72, "") \
    X(  9, AnimLoadRifleSet, void, (), 0, N, anim, 72, "") \
    X( 10, AnimLoadRifleStealthSet, void, (), 0, N, anim, 72, "") \
    X( 11, AnimLoadLawSet, void, (), 0, N, anim, 72, "") \
    X( 12, AnimLoadGrenadeSet, void, (), 0, N, anim, 72, "") \
    X( 13, AnimLoadSmgSet, void, (), 0, N, anim, 72, "") \
    X( 14, AnimLoadBikeSet, void, (), 0, N, anim, 72, "") \
    X( 15, AnimLoadPickpocketSet, void, (), 0, N, anim, 72, "") \
    X( 16, AnimLoadDogSet, void, (), 0, N, anim, 72, "") \
    X( 17, AnimLoadRabbitSet, void, (), 0, N, anim, 72, "") \
    X( 18, AnimLoadChickenSet, void, (), 0, N, anim, 72, "") \
    X( 19, AnimLoadGoatSet, void, (), 0, N, anim, 72, "") \
    X( 20, AnimLoadSheepSet, void, (), 0, N, anim, 72, "") \
    X( 21, AnimLoadHorseSet, void, (), 0, N, anim, 72, "") \
    X( 22, AnimLoadRatSet, void, (), 0, N, anim, 72, "") \
    X( 23, AnimLoadShowPassSet, void, (), 0, N, anim, 72, "") \
    X( 24, AnimLoadPushPullSet, void, (), 0, N, anim, 72, "") \
    X( 25, AnimLoadWireCuttersSet, void, (), 0, N, anim, 72, "") \
    X( 26, AnimLoadLadderSet, void, (), 0, N, anim, 72, "") \
    X( 27, AnimLoadTowerFallSet, void, (), 0, N, anim, 72, "") \
    X( 28, AnimLoadBarterSet, void, (), 0, N, anim, 72, "") \
    X( 29, AnimLoadDistractionFightSet, void, (), 0, N, anim, 72, "") \
    X( 30, AnimLoadLockpickSet, void, (), 0, N, anim, 72, "") \
    X( 31, AnimLoadVehicleSet, void, (), 0, N, anim, 72, "") \
    X( 32, AnimLoadSleepingSet, void, (), 0, N, anim, 72, "") \
    X( 33, AnimLoadSittingSet, void, (), 0, N, anim, 72, "") \
    X( 34, AnimLoadAAGunSet, void, (), 0, N, anim, 72, "") \
    X( 35, AnimLoadIdleSet, void, (), 0, N, anim, 72, "") \
    X( 36, ScriptFuncsInit, void, (), 0, N, contract, 17, "") \
    X( 37, ScriptFuncsShutdown, void, (), 0, N, contract, 17, "") \
    X( 38, GameGetRestoreFlag, int32_t, (), 0, N, contract, 17, "") \
    X( 39, VecClear, float*, (float* vector), kOut, N, contract, 17, "") \
    X( 40, SoundEnvOn, void, (int32_t sound), 0, N, sound, 67, "") \
    X( 41, SoundEnvOff, void, (int32_t sound), 0, N, sound, 67, "") \
    X( 42, SoundEnvSetValue, void, (int32_t sound, int32_t value), 0, N, sound, 67, "") \
    X( 43, SoundEnvIsOn, int32_t, (int32_t sound), 0, N, sound, 67, "") \
    X( 44, SoundPlay, int32_t, (OwSoundBank* bank, int32_t soundEvent), 0, N, sound, 67, "") \
    X( 45, SoundStartEmitter, uint32_t, (OwSoundBank* bank, int32_t soundEvent, const float* position, float range), 0, N, sound, 67, "") \
    X( 46, SoundReleaseEmitter, void, (uint32_t* emitter), 0, N, sound, 67, \
      "levels: the handle by value, left for the caller to clear; here its address, cleared by the row") \
    X( 47, SoundPlaySample, int32_t, (uint32_t sampleId), 0, N, sound, 67, "") \
    X( 48, SoundStartSampleEmitter, uint32_t, (uint32_t sampleId), 0, N, sound, 67, "") \
    X( 49, SoundReleaseEmitter2, void, (uint32_t* emitter), 0, N, sound, 67, \
      "movies: the handle by value; here its address, cleared by the row") \
    X( 50, SoundPlayMusicSampleA, void, (uint32_t sampleId), 0, N, sound, 67, "") \
    X( 51, SoundPlayMusicSampleB, void, (uint32_t sampleId), 0, N, sound, 67, "") \
    X( 52, SoundStopMusic, void, (), 0, N, sound, 67, "") \
    X( 53, SoundStopMusic2, void, (), 0, N, sound, 67, "") \
    X( 54, SoundPlayMusic, int32_t, (OwSoundBank* bank, int32_t soundEvent, int32_t mode), 0, N, sound, 67, "") \
    X( 55, SoundPlayDesc, int32_t, (OwSoundBank* bank, int32_t soundEvent, float x, float y, float z, float range), 0, N, sound, 67, "") \
    X( 56, SoundPlayAt, int32_t, (OwSoundBank* bank, int32_t soundEvent, const float* position, float range), 0, N, sound, 67, "") \
    X( 57, SoundSequenceClear, void, (), 0, N, sound, 67, "") \
    X( 58, SoundSequenceAdd, int32_t, (OwSoundBank* bank, int32_t soundEvent, int32_t positioned, const float* position), 0, N, sound, 67, \
      "decided: the entry's 32-bit sound word and 16-bit second word are the sound manager's bank and event id, in the layout its sequence player reads") \
    X( 59, SoundSequencePlay, int32_t, (), 0, N, sound, 67, "") \
    X( 60, UnitSay, void, (int32_t unit, int32_t speechId, OwSoundBank* bank, float range, OwKeyAnim* face), 0, G, speech, 73, "") \
    X( 61, UnitSayFlat, void, (int32_t unit, int32_t speechId, OwSoundBank* bank, OwKeyAnim* face), 0, G, speech, 73, "") \
    X( 62, UnitStopSpeech, void, (int32_t unit), 0, G, speech, 73, "") \
    X( 63, SpeechQueueCreate, int32_t, (), -1, N, speech, 73, \
      "levels: 0 also when no queue is free; here -1") \
    X( 64, SpeechQueueAddUnitLine, void, (int32_t queue, int32_t unit, int32_t speechId, OwSoundBank* bank, float range, int32_t value, int32_t mode), 0, G, speech, 73, "") \
    X( 65, SpeechQueuePlay, void, (int32_t queue), 0, N, speech, 73, "") \
    X( 66, SpeechQueueStop, void, (int32_t queue), 0, N, speech, 73, "") \
    X( 67, SoundGetInterfaceBank, OwSoundBank*, (), 0, N, sound, 67, "") \
    X( 68, SoundSetMusicIntensity, void, (float value), 0, N, sound, 67, "") \
    X( 69, SoundSetMuted, void, (int32_t flag), 0, N, sound, 67, \
      "levels: holds the music intensity (no decay) rather than muting the sound manager") \
    X( 70, UnitSayDefault, void, (int32_t unit, int32_t speechId, OwSoundBank* bank, float range), 0, G, speech, 73, "") \
    X( 71, UnitSayFlatDefault, void, (int32_t unit, int32_t speechId, OwSoundBank* bank), 0, G, speech, 73, "") \
    X( 72, UnitSpeak, void, (int32_t unit, int32_t speechId, OwSoundBank* bank, float range, OwKeyAnim* face), 0, G, speech, 73, "") \
    X( 73, UnitSpeakFlat, void, (int32_t unit, int32_t speechId, OwSoundBank* bank, OwKeyAnim* face), 0, G, speech, 73, "") \
    X( 74, ScriptNop74, void, (), 0, N, clock, 67, "") \
    X( 75, ScriptReturnZero, int32_t, (), 0, N, clock, 67, "") \
    X( 76, SetTimeLimitFlag, void, (OwSoundBank* value), 0, N, clock, 67, \
      "levels: an int game word; they pass their speech bank, so the value is pointer-sized here") \
    X( 77, SkySetTimeOfDay, void, (float hours), 0, N, clock, 67, "") \
    X( 78, SkySetTimeRate, void, (float rate), 0, N, clock, 67, "") \
    X( 79, ClockSetTimeScale, void, (float scale), 0, N, clock, 67, "") \
    X( 80, WeatherStop, void, (), 0, N, clock, 67, "") \
    X( 81, WeatherStartSlow, void, (float intensity), 0, N, clock, 67, "") \
    X( 82, WeatherStartFast, void, (float intensity), 0, N, clock, 67, "") \
    X( 83, WeatherSetIntensity, void, (float intensity), 0, N, clock, 67, "") \
    X( 84, WeatherFadeIntensity, void, (float target, uint32_t duration), 0, N, clock, 67, "") \
    X( 85, ScriptNop85, void, (), 0, N, clock, 67, "") \
    X( 86, ScriptNop86, void, (), 0, N, clock, 67, "") \
    X( 87, ScriptNop87, void, (), 0, N, clock, 67, "") \
    X( 88, EnvFadeFogA, void, (uint32_t distance, float duration), 0, N, clock, 67, "") \
    X( 89, EnvFadeFogB, void, (uint32_t distance, float duration), 0, N, clock, 67, "") \
    X( 90, EnvSetFogRange, void, (float nearDistance, float farDistance), 0, N, clock, 67, "") \
    X( 91, EnvSetFog, void, (OwFog* fog), 0, N, clock, 67, "") \
    X( 92, GetGameTime, uint32_t, (), 0, N, clock, 67, "") \
    X( 93, GetGameTimeSeconds, uint32_t, (), 0, N, clock, 67, "") \
    X( 94, GetGameFrameTime, float, (), 0, N, clock, 67, "") \
    X( 95, TimeSince, float, (uint32_t* storedTime), 0, N, clock, 67, "") \
    X( 96, GetFrameTime, float, (), 0, N, clock, 67, "") \
    X( 97, GameSetTimeScale, void, (float scale), 0, N, clock, 67, "") \
    X( 98, PlayerCameraSetTarget, void, (int32_t hlo), 0, G, camera, 70, "") \
    X( 99, CameraMoveBy, void, (float dx, float dy, float dz), 0, N, camera, 67, "") \
    X(100, CameraStartShake, void, (float amplitude, float hold, float decay, int32_t camera), 0, N, camera, 67, "") \
    X(101, CameraStartShakeB, void, (float amplitude, float hold, int32_t camera), 0, N, camera, 67, "") \
    X(102, CameraStopShake, void, (int32_t camera), 0, N, camera, 67, "") \
    X(103, CameraStartShakeC, void, (float amplitude, float hold, int32_t camera), 0, N, camera, 67, "") \
    X(104, CameraSetEffectValue, void, (float amplitude, int32_t camera), 0, N, camera, 67, "") \
    X(105, CameraIsShaking, int32_t, (int32_t camera), 0, N, camera, 67, "") \
    X(106, CameraResetAll, void, (), 0, N, camera, 67, "") \
    X(107, CameraReset, void, (int32_t camera), 0, N, camera, 67, "") \
    X(108, CameraSetActive, void, (int32_t camera), 0, N, camera, 67, "") \
    X(109, CameraSetActiveCallback, void, (OwTimerItem* item), 0, N, camera, 67, "") \
    X(110, CameraSetActiveAfter, OwTimerItem*, (int32_t camera, float delay), 0, N, camera, 67, "") \
    X(111, TimerAdd, OwTimerItem*, (OwTimerCallback callback, float delay), 0, N, camera, 67, "") \
    X(112, ScriptNop112, void, (), 0, N, camera, 67, "") \
    X(113, ScriptNop113, void, (), 0, N, camera, 67, "") \
    X(114, SetCameraMode, void, (int32_t value), 0, N, camera, 67, "") \
    X(115, UnitSetField, void, (int32_t unit, int32_t value), 0, G, camera, 67, "") \
    X(116, SetCameraFlag, int32_t, (int32_t flag), 0, N, camera, 67, "") \
    X(117, PlayerCameraReset, void, (float x, float y, float z, float lookX, float lookY, float lookZ), 0, N, camera, 70, \
      "levels: one target argument; the level scripts that call it pass six floats, which are this prototype") \
    X(118, PlayerCameraMode8, void, (), 0, N, camera, 70, "") \
    X(119, DoorMove, void, (int32_t door, float amount), 0, G, door, 74, "") \
    X(120, DoorSetFlags, OwHLO*, (int32_t door, int32_t clearMask, int32_t setMask), 0, G, door, 74, "") \
    X(121, DoorClose, int32_t, (int32_t door, int32_t parameter), 0, G, door, 74, "") \
    X(122, DoorOpen, int32_t, (int32_t door), 0, G, door, 74, "") \
    X(123, DoorLock, int32_t, (int32_t door), 0, G, door, 74, "") \
    X(124, DoorUnlock, int32_t, (int32_t door), 0, G, door, 74, "") \
    X(125, DoorIsOpen, int32_t, (int32_t door), 0, G, door, 74, "") \
    X(126, DoorGetMode, int32_t, (int32_t door), 0, G, door, 74, "") \
    X(127, DoorSetMode, OwHLO*, (int32_t door, int32_t value), 0, G, door, 74, "") \
    X(128, MissionAddPair, void, (int32_t a, int32_t b), 0, N, mission, 67, "") \
    X(129, MissionAddTriple, void, (int32_t a, int32_t b, int32_t c), 0, N, mission, 67, "") \
    X(130, HLOSetModelValue, void, (int32_t hlo, float value), 0, U, mission, 67, "") \
    X(131, HLOSetModelFlag, void, (int32_t hlo), 0, U, mission, 67, "") \
    X(132, HLOPlayModelAnim, void, (int32_t hlo, OwAnim* anim, int32_t frame), 0, U, mission, 67, "") \
    X(133, LevelAnimsKept, int32_t, (), 0, N, contract, 17, "") \
    X(134, MissionGetEndState, int32_t, (), 0, N, mission, 67, "") \
    X(135, MissionEnd, void, (int32_t result, int32_t delayed), 0, N, mission, 67, "") \
    X(136, MissionSetNameId, void, (uint32_t nameId), 0, N, mission, 67, "") \
    X(137, MissionAddMapOverlay, int32_t, (const char* overlay), -1, N, mission, 67, \
      "decided: the overlay's name alone, as the row is written; the mission's own add also takes a waypoint, which the family issue supplies") \
    X(138, MissionAddObjective, int32_t, (uint32_t textId, int32_t region, int32_t secondRegion, int32_t overlay, int32_t valueA, float valueB), 255, N, mission, 44, \
      "levels: an int last word in the service list; their calls pass a float (0.0, 90.0)") \
    X(139, MissionAddObjectiveNote, void, (int32_t key, uint32_t textId), 0, N, mission, 44, "") \
    X(140, MissionShowObjective, void, (int32_t key, int32_t notify), 0, N, mission, 44, "") \
    X(141, MissionHideObjective, void, (int32_t key), 0, N, mission, 67, "") \
    X(142, MissionCompleteObjective, void, (int32_t key), 0, N, mission, 67, "") \
    X(143, MissionUncompleteObjective, void, (int32_t key), 0, N, mission, 67, "") \
    X(144, MissionCheckObjective, int32_t, (int32_t key, int32_t shown, int32_t completed), 0, N, mission, 67, "") \
    X(145, MissionSetObjectiveValue, void, (int32_t key, int32_t value), 0, N, mission, 67, "") \
    X(146, MissionSetObjectiveUnit, OwHLO*, (int32_t key, int32_t unit), 0, G, mission, 67, "") \
    X(147, MissionSetObjectiveRegion, OwRegion*, (int32_t key, int32_t region), 0, N, mission, 67, "") \
    X(148, MissionLoadMapImages, void, (const char* fileName), 0, N, mission, 67, "") \
    X(149, MissionSetExitRegion, int32_t, (int32_t region, int32_t object, float value), 0, N, mission, 67, \
      "levels: the map's general view (region, sprite index, angle), answering the sprite index; the family issue takes that reading with this prototype") \
    X(150, MissionAddMapMarker, int32_t, (int32_t waypoint, int32_t value), -1, N, mission, 67, "") \
    X(151, MissionAddDistraction, int32_t, (int32_t id, const char* label, int32_t waypoint, int32_t flag), -1, N, mission, 67, "") \
    X(152, MissionAddDistractionUnit, void, (int32_t distraction, int32_t unit), 0, G, mission, 67, \
      "levels: answers the unit's object") \
    X(153, MissionSetDistractionActive, void, (int32_t distraction, int32_t on), 0, N, mission, 67, "") \
    X(154, UnitFollowHLO, void, (int32_t unit, int32_t hlo, int32_t value), 0, G, mission, 67, "") \
    X(155, DogIsReady, int32_t, (int32_t hlo), 0, G, mission, 67, "") \
    X(156, TimerAddWithObject, OwTimerItem*, (OwTimerCallback callback, int32_t word0, int32_t word1, float delay), 0, N, mission, 67, "") \
    X(157, TimerSendLevelEvent, void, (OwTimerItem* item), 0, N, mission, 67, "") \
    X(158, LevelTimerStart, OwTimerItem*, (int32_t timerId, float delay, uint32_t interval, uint32_t duration), 0, N, mission, 67, "") \
    X(159, TimerRemoveFor, void, (int32_t value), 0, N, mission, 67, "") \
    X(160, RegionSetKindOff, void, (int32_t region, int32_t kind), 0, N, mission, 67, \
      "levels: sets a clearance class and clears a check flag, answering the region") \
    X(161, RegionSetKindOn, void, (int32_t region, int32_t kind), 0, N, mission, 67, \
      "levels: sets a clearance class and the check flag, answering the region") \
    X(162, RegionSetValueOn, void, (int32_t region, int32_t value), 0, N, mission, 67, \
      "levels: sets the second clearance value and the check flag, answering the region") \
    X(163, UnitTakeItemTask, void, (int32_t item, int32_t checker, int32_t holder), 0, G, mission, 67, \
      "levels: the second unit gets the task and the third one's identity check is cleared") \
    X(164, SetDisguiseThreshold, void, (int32_t uniformClass), 0, N, mission, 67, "") \
    X(165, GetDisguiseThreshold, int32_t, (), 0, N, mission, 67, "") \
    X(166, MissionSetState, void, (int32_t state), 0, N, mission, 67, "") \
    X(167, UnitStopFollowInMission, void, (int32_t unit), 0, G, mission, 67, "") \
    X(168, SwitchSetState, int32_t, (int32_t switchIndex, int32_t on), 0, N, world, 73, "") \
    X(169, RegionAddEffect, void, (int32_t region, uint32_t lifetime, int32_t count, int32_t kind), 0, N, world, 73, "") \
    X(170, HLOEnableModel, int32_t, (int32_t hlo), 0, U, world, 73, "") \
    X(171, HLODisableModel, void, (int32_t hlo), 0, U, world, 73, "") \
    X(172, BoidsPutInRegion, void, (int32_t region, int32_t birdCount, int32_t state), 0, N, world, 73, \
      "levels: (flock key, region, state)") \
    X(173, BoidsStartle, void, (int32_t region, const float* position, int32_t unit, float radius), 0, N, world, 73, \
      "levels: the first word is a flock key; only a soldier makes the noise") \
    X(174, SetEffectParams, void, (float red, float green, float blue, float alpha), 0, N, world, 73, "") \
    X(175, BlastAtWaypoint, int32_t, (int32_t waypoint, float radius, float strength, int32_t kind), -1, N, world, 73, "") \
    X(176, BlastAtPosition, int32_t, (const float* position, float radius, float strength, int32_t kind), -1, N, world, 73, "") \
    X(177, BlastAtWaypointByUnit, int32_t, (int32_t waypoint, int32_t hlo, float radius, float strength, int32_t kind), 0, G, world, 73, \
      "levels: kind 5 names the unit as the blast's source rather than its spared object") \
    X(178, BlastAtWaypointOnModel, int32_t, (int32_t waypoint, int32_t hlo, float radius, float strength, uint32_t flags), 0, G, world, 73, "") \
    X(179, EnvInstanceEnable, int32_t, (OwEnvInstance* instance), 0, N, world, 73, "") \
    X(180, EnvInstanceDisable, const char*, (OwEnvInstance* instance), 0, N, world, 73, "") \
    X(181, LightsAllocateEffects, void, (int32_t light), 0, N, world, 73, "") \
    X(182, LightSwitchOn, void, (int32_t light), 0, N, world, 73, "") \
    X(183, LightSwitchOff, void, (int32_t light), 0, N, world, 73, "") \
    X(184, LightSetSwitchedOn, void, (int32_t light, int32_t on), 0, N, world, 73, "") \
    X(185, LightSetColour, void, (int32_t light, float red, float green, float blue, int32_t unused), 0, N, world, 73, \
      "levels: answers the device's result") \
    X(186, LightSetDiffuse, void, (int32_t light, float red, float green, float blue, float time), 0, N, world, 73, \
      "levels: answers the device's result") \
    X(187, LightAddEffect, void, (int32_t light, float a, float b, float c, int32_t keepColours, uint32_t firstColour, uint32_t secondColour), 0, N, world, 73, \
      "decided: a, b and c are the colour effect's floats") \
    X(188, LightStopEffect, void, (int32_t light), 0, N, world, 73, "") \
    X(189, LightRestoreColours, int32_t, (int32_t light), 0, N, world, 73, "") \
    X(190, LightSetSecondSwitch, void, (int32_t light, int32_t mode, int32_t value), 0, N, world, 73, "") \
    X(191, LightSwapSecondSwitch, int32_t, (int32_t light, int32_t on), 0, N, world, 73, "") \
    X(192, EmitterRestart, int32_t, (int32_t emitter), 0, N, world, 73, "") \
    X(193, EmitterStop, void, (int32_t emitter, int32_t removeParticles), 0, N, world, 73, "") \
    X(194, EmitterKeepRunning, void, (int32_t emitter), 0, N, world, 73, \
      "levels: the flag makes the emitter count as out of view") \
    X(195, ParticleSpawnAt, uint32_t, (const float* position, const float* velocity, int32_t kind, float energy, uint32_t colour, float size, float endSize, uint32_t lifetime), 0, N, world, 73, "") \
    X(196, SwarmsDeactivateAll, void, (), 0, N, world, 73, "") \
    X(197, FeatureSetSlide, void, (int32_t feature, const float* start, const float* end, float radius, float word, OwSoundBank* bank, int32_t soundEvent, int32_t mode, int32_t placeAtStart), 0, G, world, 73, "") \
    X(198, FeatureSetMode, void, (int32_t feature, int32_t mode), 0, G, world, 73, \
      "levels: answers the object") \
    X(199, FeatureTurnToWaypoint, void, (int32_t feature, int32_t waypoint, uint32_t duration), 0, G, world, 73, \
      "movies: a unit aiming at the waypoint over the time") \
    X(200, RandomInt, int32_t, (int32_t lo, int32_t hi), -1, N, world, 73, "") \
    X(201, RandomFloat, float, (float lo, float hi), 0, N, world, 73, "") \
    X(202, SetWorldRendering, void, (int32_t value), 0, N, world, 73, "") \
    X(203, FeatureDynamicsPush, void, (int32_t feature, const float* force, const float* offset), 0, G, world, 73, "") \
    X(204, FeatureDynamicsEnable, void, (int32_t feature), 0, G, world, 73, "") \
    X(205, FeatureDynamicsDisable, void, (int32_t feature), 0, G, world, 73, \
      "movies: restarts a frozen body (the row switches the body off)") \
    X(206, FeatureDynamicsGetState, int32_t, (int32_t feature), 0, G, world, 73, "") \
    X(207, VehicleDynamicsEnable, void, (int32_t vehicle), 0, G, world, 73, "") \
    X(208, VehicleDynamicsDisable, void, (int32_t vehicle), 0, G, world, 73, "") \
    X(209, UnitKnockSideways, void, (int32_t unit, int32_t side, float force), 0, U, world, 73, "") \
    X(210, UnitRayHitsFlaggedInstance, int32_t, (int32_t unit, float distance), 0, U, world, 73, \
      "levels: movement modes 2 and 3 are kneeling and crawling") \
    X(211, HLOGetModel, void, (int32_t hlo, OwEnvInstance** outInstance), 0, U, world, 73, "") \
    X(212, EffectFireAt, int32_t, (int32_t hlo, float yaw, float pitch, float* position, OwSoundBank* bank, int32_t soundEvent), 0, U, world, 73, "") \
    X(213, RouteAddLink, void, (int32_t markerA, int32_t markerB), 0, N, route, 69, "") \
    X(214, RouteRemoveLink, void, (int32_t markerA, int32_t markerB), 0, N, route, 69, "") \
    X(215, WaypointGetPosition, float*, (float* out, int32_t waypoint), 0, N, route, 69, "") \
    X(216, WaypointGetDirection, float*, (float* out, int32_t waypoint), 0, N, route, 69, "") \
    X(217, WaypointSetNext, void, (int32_t waypoint, int32_t next), 0, N, route, 69, "") \
    X(218, WaypointGetNext, int32_t, (int32_t waypoint), -1, N, route, 69, "") \
    X(219, WaypointSetValue, void, (int32_t waypoint, uint32_t waitTime), 0, N, route, 69, "") \
    X(220, AnyUnitNearWaypoint, int32_t, (int32_t waypoint, int32_t player, float radius), 0, N, route, 69, "") \
    X(221, AnyGruntNearWaypoint, int32_t, (int32_t waypoint, int32_t player, float radius), 0, N, route, 69, "") \
    X(222, RouteConnect, void, (int32_t markerA, int32_t markerB, int32_t twoWay, int32_t kind, float value), 0, N, route, 69, "") \
    X(223, RouteDisconnect, int32_t, (int32_t markerA, int32_t markerB, int32_t twoWay), 0, N, route, 69, "") \
    X(224, RouteRepathAfterCuts, void, (), 0, N, route, 69, "") \
    X(225, RouteIsConnected, int32_t, (int32_t markerA, int32_t markerB), 0, N, route, 69, "") \
    X(226, ScriptDebugPrint, void, (const char* text), 0, N, route, 69, "") \
    X(227, TerminalSwapValue, int32_t, (int32_t value), 0, N, route, 69, "") \
    X(228, ScriptIsKeyDown, int32_t, (int32_t key), 0, N, route, 69, "") \
    X(229, ScriptIsKeyPressed, int32_t, (int32_t key), 0, N, route, 69, "") \
    X(230, ScriptIsKeyReleased, int32_t, (int32_t key), 0, N, route, 69, "") \
    X(231, InputIsControlPressed, int32_t, (int32_t control), 0, N, route, 69, "") \
    X(232, InputIsControlHeld, int32_t, (int32_t control), 0, N, route, 69, "") \
    X(233, IsDebugOutputOn, int32_t, (), 0, N, route, 69, "") \
    X(234, GameResumeCallback, void, (OwTimerItem* item), 0, N, screen, 67, "") \
    X(235, GamePauseFor, void, (uint32_t duration), 0, N, screen, 67, "") \
    X(236, TimeIsRunning, int32_t, (), 0, N, route, 69, \
      "levels: 1 while the game clock stands still; the family issue answers so") \
    X(237, ScreenTextAdd, int32_t, (const char* text, float x, float y, int32_t placement, float scale, float red, float green, float blue), 0, N, screen, 67, "") \
    X(238, HudShowMessageTimed, void, (uint32_t textId, uint32_t duration), 0, N, screen, 67, "") \
    X(239, HudClearMessage, void, (), 0, N, screen, 67, "") \
    X(240, HudShowMessage, void, (uint32_t textId), 0, N, screen, 67, "") \
    X(241, HudShowHint, void, (uint32_t textId), 0, N, screen, 67, "") \
    X(242, HudCloseMessage, void, (), 0, N, screen, 67, "") \
    X(243, HudShowMessageFormatted, void, (uint32_t textId, int32_t always, ...), 0, N, screen, 67, "") \
    X(244, LocaleGetCodeString, const char16_t*, (int32_t code), 0, N, screen, 67, \
      "levels: pass a second word, which no prototype takes") \
    X(245, MovieAddScreenRect, void, (int32_t id, const float* rectangle, float value), 0, N, screen, 67, \
      "movies: an overlay sprite, its rectangle in screen fractions and its time in seconds") \
    X(246, SpawnResetCounters, int32_t, (), 0, N, spawnzone, 68, "") \
    X(247, HudStartTimer, void, (uint32_t duration), 0, N, screen, 67, "") \
    X(248, HudShowTimer, void, (int32_t on), 0, N, screen, 67, "") \
    X(249, HudShowPanelA, void, (int32_t on), 0, N, screen, 67, "") \
    X(250, HudShowPanelB, void, (int32_t on), 0, N, screen, 67, "") \
    X(251, HudShowPanelC, void, (int32_t on), 0, N, screen, 67, "") \
    X(252, HudShowPanelD, void, (int32_t on), 0, N, screen, 67, "") \
    X(253, AppendDebugText, void, (const char* format, ...), 0, N, debugtext, 66, "") \
    X(254, CloneLevelInformation, LevelInformation*, (const LevelInformation* information), 0, N, spawnzone, 68, "") \
    X(255, ReleaseLevelInformation, void, (), 0, N, spawnzone, 68, "") \
    X(256, SpawnSetLevelInformation, void, (const LevelInformation* information), 0, N, spawnzone, 68, "") \
    X(257, CountBusyGrunts, int32_t, (), 0, N, spawnzone, 68, "") \
    X(258, CountLivingGrunts, int32_t, (), 0, N, spawnzone, 68, "") \
    X(259, InitSpawnSystem, int32_t, (int32_t zoneCount, int32_t distanceMode), 0, N, spawnzone, 68, "") \
    X(260, SpawnSetCap, void, (int32_t cap), 0, N, spawnzone, 68, "") \
    X(261, SpawnGetCap, int32_t, (), 0, N, spawnzone, 68, "") \
    X(262, SpawnSetParamA, void, (int32_t value), 0, N, spawnzone, 68, "") \
    X(263, SpawnSetParamB, void, (int32_t value), 0, N, spawnzone, 68, "") \
    X(264, SpawnSetParamC, void, (int32_t value), 0, N, spawnzone, 68, "") \
    X(265, SpawnSetZone, void, (int32_t zone, float x, float y, float z, int32_t minFree, int32_t group, int32_t uses), 0, N, spawnzone, 68, "") \
    X(266, SpawnGetZone, OwSpawnZone*, (int32_t zone), 0, N, spawnzone, 68, "") \
    X(267, SpawnEnableZone, void, (int32_t zone, int32_t force), 0, N, spawnzone, 68, "") \
    X(268, SpawnSetZoneUsed, void, (int32_t zone, int32_t used), 0, N, spawnzone, 68, "") \
    X(269, SpawnResetZones, void, (), 0, N, spawnzone, 68, "") \
    X(270, SpawnSetLiveCount, void, (int32_t count), 0, N, spawnzone, 68, "") \
    X(271, SpawnGetFreeSlots, int32_t, (), 16, N, spawnzone, 68, "") \
    X(272, SpawnGetZoneGroup, void, (int32_t group, LevelUnitEntry** outEntries, int32_t* outCount), 0, N, spawnzone, 68, "") \
    X(273, SpawnFindUnitEntry, LevelUnitEntry*, (OwHLO* object), 0, N, spawnzone, 68, "") \
    X(274, SpawnSetUnitActive, void, (int32_t unit, int32_t active), 0, N, spawnzone, 68, "") \
    X(275, SpawnSetHLOActive, void, (OwHLO* object, int32_t active), 0, N, spawnzone, 68, "") \
    X(276, SpawnCountActive, int32_t, (int32_t group), 0, N, spawnzone, 68, "") \
    X(277, SpawnApplyUnitList, void, (const LevelUnitEntry* list, int32_t count), 0, N, spawnzone, 68, "") \
    X(278, SpawnSyncUnitList, void, (const LevelUnitEntry* list, int32_t count), 0, N, spawnzone, 68, "") \
    X(279, SpawnUpdateZones, void, (), 0, N, spawnzone, 68, "") \
    X(280, ShutdownSpawnSystem, void, (), 0, N, spawnzone, 68, "") \
    X(281, HLOIsUnit, int32_t, (int32_t hlo), 0, G, object, 74, "") \
    X(282, HLOIsActive, int32_t, (int32_t hlo), 0, G, object, 74, "") \
    X(283, HLOActivate, void, (int32_t hlo), 0, G, object, 74, "") \
    X(284, HLODeactivate, void, (int32_t hlo), 0, G, object, 74, "") \
    X(285, UnitRespawn, void, (int32_t unit, int32_t zone), 0, G, unitorder, 74, "") \
    X(286, HLOSetPlayer, int32_t, (int32_t hlo, int32_t player), 0, G, object, 74, "") \
    X(287, HLOGetPlayer, int32_t, (int32_t hlo), 255, G, object, 74, "") \
    X(288, UnitSetCanDieOn, void, (int32_t unit), 0, G, unitlife, 74, "") \
    X(289, UnitSetCanDieOff, void, (int32_t unit), 0, G, unitlife, 74, "") \
    X(290, HLOGetPosition, float*, (float* out, int32_t hlo), kOut, G, object, 74, "") \
    X(291, HLOGetRotation, float*, (float* out, int32_t hlo), kOut, G, object, 74, "") \
    X(292, UnitHasNoWaypoint, int32_t, (int32_t unit), 0, G, unitorder, 74, "") \
    X(293, UnitKill, int32_t, (int32_t hlo), 0, G, unitlife, 74, "") \
    X(294, UnitIsDead, int32_t, (int32_t hlo), 1, G, unitlife, 74, "") \
    X(295, UnitIsOutOfAction, int32_t, (int32_t unit), 1, G, unitlife, 74, "") \
    X(296, HLOIsHit, int32_t, (int32_t hlo), 0, G, object, 74, "") \
    X(297, UnitGetWaypoint, int32_t, (int32_t unit), -1, G, unitorder, 74, "") \
    X(298, UnitSetWaypoint, void, (int32_t unit, int32_t waypoint), 0, G, unitorder, 74, "") \
    X(299, UnitSetWaypointEx, void, (int32_t unit, int32_t waypoint, int32_t replan), 0, G, unitorder, 74, "") \
    X(300, UnitRestartIdle, void, (int32_t unit), 0, G, unitorder, 74, "") \
    X(301, UnitSetAIState, void, (int32_t unit, int32_t action), 0, G, unitorder, 74, "") \
    X(302, UnitGetAIState, int32_t, (int32_t unit), 13, G, unitorder, 74, "") \
    X(303, UnitSetLinkedUnit, OwHLO*, (int32_t unit, int32_t enemy), 0, G, unittarget, 74, "") \
    X(304, UnitGetLinkedUnit, OwHLO*, (int32_t unit), 0, G, unittarget, 74, "") \
    X(305, UnitGetValue, uint32_t, (int32_t unit), 0, G, unittarget, 74, "") \
    X(306, UnitSetFollowLeader, void, (int32_t unit, int32_t leader), 0, G, unittarget, 74, "") \
    X(307, UnitMoveTo, int32_t, (int32_t unit, float x, float y, float z), 0, G, unitorder, 74, "") \
    X(308, UnitTarget, int32_t, (int32_t unit, int32_t target), 0, G, unittarget, 74, "") \
    X(309, UnitNearWaypoint, int32_t, (int32_t unit, int32_t waypoint, float radius), 0, G, query, 69, "") \
    X(310, UnitDistanceToWaypoint, int32_t, (int32_t unit, int32_t waypoint, float* outDistance), 0, G, query, 69, "") \
    X(311, UnitFacesWaypoint, int32_t, (int32_t unit, int32_t waypoint, float angle), 0, G, query, 69, "") \
    X(312, UnitsWithinRange, int32_t, (int32_t unitA, int32_t unitB, float radius, int32_t activeOnly), 0, G, query, 69, "") \
    X(313, UnitsDistance, int32_t, (int32_t unitA, int32_t unitB, float* outDistance, int32_t activeOnly), 0, G, query, 69, "") \
    X(314, HLOPositionQuery, int32_t, (int32_t hlo, const float* position, float radius), 0, G, query, 69, "") \
    X(315, UnitIsFacing, int32_t, (int32_t unitA, int32_t unitB, float angle), 0, G, query, 69, "") \
    X(316, UnitMakeNoise, int32_t, (int32_t unit, int32_t soundEvent, float radius, int32_t kind, float x, float y, float z), 0, G, unittarget, 74, "") \
    X(317, HLOIsGrunt, int32_t, (int32_t hlo), 0, G, object, 74, "") \
    X(318, UnitInRegion, int32_t, (int32_t unit, int32_t region), 0, G, query, 69, "") \
    X(319, UnitGetHealth, float, (int32_t unit), 0, G, unitlife, 74, "") \
    X(320, UnitGetHealthLevel, float, (int32_t unit), 0, G, unitlife, 74, "") \
    X(321, UnitDamage, void, (int32_t unit, float amount), 0, G, unitlife, 74, "") \
    X(322, UnitSetStatValue, OwHLO*, (int32_t unit, float range), 0, G, unitlife, 74, "") \
    X(323, UnitResetStatValue, OwHLO*, (int32_t unit), 0, G, unitlife, 74, "") \
    X(324, UnitCanSee, int32_t, (int32_t observer, int32_t target, int32_t value1, int32_t value2), 0, G, query, 69, "") \
    X(325, UnitSetFlag, OwHLO*, (int32_t unit, int32_t on), 0, U, unittarget, 74, "") \
    X(326, HLOSetFlag8, OwHLO*, (int32_t hlo), 0, G, object, 74, "") \
    X(327, HLOClearFlag8, OwHLO*, (int32_t hlo), 0, G, object, 74, "") \
    X(328, UnitSetWord, OwHLO*, (int32_t unit, int32_t value), 0, U, behaviour, 69, "") \
    X(329, HLOGetType, int32_t, (int32_t hlo), -1, U, object, 74, "") \
    X(330, HLOGetManagerValue, int32_t, (), 0, N, object, 74, "") \
    X(331, UnitTeleportToWaypoint, void, (int32_t unit, int32_t waypoint), 0, U, unitorder, 74, "") \
    X(332, UnitSetRotationFromWaypoint, void, (int32_t unit, int32_t waypoint), 0, U, unitorder, 74, "") \
    X(333, UnitSetRotationIfUnit, int32_t, (int32_t unit, int32_t waypoint), 0, U, unitorder, 74, "") \
    X(334, HLOModelSetTransform, int32_t, (int32_t hlo, float x, float y, float z), 0, U, object, 74, "") \
    X(335, HLOModelApply, int32_t, (int32_t hlo, const float* rotation), 0, U, object, 74, "") \
    X(336, HLOGetPositionAndModel, void, (int32_t hlo, float* outPosition, OwEnvInstance** outInstance), 0, U, object, 74, "") \
    X(337, HLOReplaceModel, void, (int32_t hlo, const float* position, OwEnvInstance* parent), 0, U, object, 74, "") \
    X(338, UnitEnableDamage, OwHLO*, (int32_t unit), 0, U, unitlife, 74, "") \
    X(339, UnitDisableDamage, OwHLO*, (int32_t unit), 0, U, unitlife, 74, "") \
    X(340, UnitSetScriptFlagOn, OwHLO*, (int32_t unit), 0, U, behaviour, 69, "") \
    X(341, UnitSetScriptFlagOff, OwHLO*, (int32_t unit), 0, U, behaviour, 69, "") \
    X(342, UnitLookAt, void, (int32_t unit, int32_t target), 0, U, unitorder, 74, "") \
    X(343, UnitTurnToFace, void, (int32_t unit, const float* position), 0, U, unitorder, 74, "") \
    X(344, UnitAttack, void, (int32_t unit, int32_t target), 0, U, unittarget, 74, "") \
    X(345, HLOGetKey, int32_t, (int32_t hlo), -1, U, object, 74, "") \
    X(346, UnitApplyValue, void, (int32_t unit, float amount), 0, G, unitlife, 74, \
      "levels: an int value in the service list; their calls pass floats (1000.0)") \
    X(347, DetectionMonitorEnable, void, (int32_t on), 0, N, unittarget, 74, "") \
    X(348, SetAlarmLevel, void, (int32_t level, int32_t force), 0, N, unittarget, 74, "") \
    X(349, DetectionMonitorIsEnabled, int32_t, (), 0, N, unittarget, 74, "") \
    X(350, GetAlarmLevel, int32_t, (), 0, N, unittarget, 74, "") \
    X(351, GruntsCancelAlarm, void, (), 0, N, unittarget, 74, "") \
    X(352, UnitEnableBehaviour, void, (int32_t unit, int32_t type), 0, G, behaviour, 69, "") \
    X(353, UnitDisableBehaviour, void, (int32_t unit, int32_t type), 0, G, behaviour, 69, "") \
    X(354, UnitSetBehaviourPriority, void, (int32_t unit, int32_t type, int32_t priority), 0, G, behaviour, 69, "") \
    X(355, UnitSetHomePosition, void, (int32_t unit, float x, float y, float z), 0, G, unitorder, 74, "") \
    X(356, UnitSetHomeWaypoint, void, (int32_t unit, int32_t waypoint), 0, U, unitorder, 74, "") \
    X(357, UnitSetIdleValue, void, (int32_t unit, int32_t value), 0, G, behaviour, 69, "") \
    X(358, UnitSetAssaultPoint, void, (int32_t unit, int32_t index, const float* position), 0, G, behaviour, 69, "") \
    X(359, UnitGetVector, float*, (float* out, int32_t unit), kOut, G, unitorder, 74, "") \
    X(360, GruntStopAction, void, (int32_t unit), 0, U, unitorder, 74, "") \
    X(361, UnitCheckIdInRegion, void, (int32_t unit, int32_t region, const IdCheckLines* lines), 0, G, behaviour, 69, "") \
    X(362, UnitRemoveCheckIdRegion, void, (int32_t unit, int32_t region), 0, G, behaviour, 69, "") \
    X(363, UnitSetCheckIdItem, void, (int32_t unit, int32_t item), 0, G, behaviour, 69, "") \
    X(364, UnitClearCheckIdItem, void, (int32_t unit, int32_t item), 0, G, behaviour, 69, "") \
    X(365, UnitSetCheckIdMode, void, (int32_t unit, int32_t mode), 0, G, behaviour, 69, \
      "levels: the check's done word (1 = the check does not start)") \
    X(366, UnitSetCheckIdValue, void, (int32_t unit, int32_t value), 0, G, behaviour, 69, "") \
    X(367, DogSearchRegion, void, (int32_t unit, int32_t region), 0, G, behaviour, 69, "") \
    X(368, DogStopSearch, void, (int32_t unit, int32_t region), 0, G, behaviour, 69, "") \
    X(369, UnitSetDistractedFlag, OwHLO*, (int32_t unit, int32_t value), 0, G, behaviour, 69, "") \
    X(370, UnitGetDistractedFlag, int32_t, (int32_t unit), 0, G, behaviour, 69, "") \
    X(371, HLOSetDamageable, OwHLO*, (int32_t hlo, int32_t on), 0, G, object, 74, "") \
    X(372, UnitResumeWaypoints, int32_t, (int32_t unit), 0, G, unitorder, 74, "") \
    X(373, UnitFollow, void, (int32_t unit, int32_t target), 0, G, behaviour, 69, "") \
    X(374, UnitStopFollow, void, (int32_t unit), 0, G, behaviour, 69, "") \
    X(375, UnitWaitHere, void, (int32_t unit, int32_t mode), 0, G, behaviour, 69, "") \
    X(376, UnitGetWaitMode, int32_t, (int32_t unit), 2, G, behaviour, 69, "") \
    X(377, UnitClearThreats, void, (int32_t unit), 0, U, unittarget, 74, "") \
    X(378, UnitSetScriptValueA, void, (int32_t unit, int32_t value), 0, U, unittarget, 74, "") \
    X(379, UnitSetScriptValueB, void, (int32_t unit, int32_t value), 0, U, unittarget, 74, "") \
    X(380, UnitGetScriptValueB, int32_t, (int32_t unit), 0, U, unittarget, 74, "") \
    X(381, UnitSetWordIfUnit, void, (int32_t unit, int32_t value), 0, G, unittarget, 74, "") \
    X(382, UnitStartDistracted, void, (int32_t unit, int32_t priority), 0, G, behaviour, 69, "") \
    X(383, UnitEndDistracted, void, (int32_t unit), 0, G, behaviour, 69, "") \
    X(384, UnitGetCurrentBehaviour, int32_t, (int32_t unit), 0, G, behaviour, 69, "") \
    X(385, UnitSetFlagA, int32_t, (int32_t unit, int32_t on), 0, G, behaviour, 69, "") \
    X(386, CountActiveUnits, int32_t, (), 0, N, spawnpoint, 68, "") \
    X(387, UnitTimeInState, uint32_t, (int32_t unit), 0, G, query, 69, "") \
    X(388, UnitHasSeenTarget, int32_t, (int32_t unit, int32_t other), 0, G, unittarget, 74, "") \
    X(389, BuildingDestroy, void, (int32_t hlo), 0, G, unitlife, 74, "") \
    X(390, UnitRequestActionQuiet, void, (int32_t unit, int32_t request), 0, G, unitorder, 74, "") \
    X(391, UnitSetEscortTarget, void, (int32_t unit, int32_t target), 0, G, unittarget, 74, "") \
    X(392, UnitClearEscortTarget, void, (int32_t unit), 0, G, unittarget, 74, "") \
    X(393, UnitPlaceFacingPoint, void, (int32_t unit, const float* point, const float* rotation, float distance), 0, G, unitorder, 74, "") \
    X(394, UnitSetFlagB, OwHLO*, (int32_t unit, int32_t on), 0, G, behaviour, 69, "") \
    X(395, GruntHasAmmo, int32_t, (int32_t unit), 1, G, query, 69, "") \
    X(396, UnitSetTargetable, OwHLO*, (int32_t unit, int32_t on), 0, G, behaviour, 69, "") \
    X(397, HLOSetFrozen, int32_t, (int32_t hlo, int32_t on), 0, G, object, 74, "") \
    X(398, HLOSetFlag10000, OwHLO*, (int32_t hlo), 0, G, behaviour, 69, "") \
    X(399, UnitSetMinAlertness, void, (int32_t unit, int32_t level), 0, G, unittarget, 74, "") \
    X(400, UnitSetAlertness, void, (int32_t unit, int32_t level), 0, G, unittarget, 74, "") \
    X(401, UnitGetAlertness, int32_t, (int32_t unit), 1, G, unittarget, 74, "") \
    X(402, UnitRaiseAlertness, void, (int32_t unit), 0, G, unittarget, 74, "") \
    X(403, UnitLowerAlertness, void, (int32_t unit), 0, G, unittarget, 74, "") \
    X(404, HLOSetFlag20, OwHLO*, (int32_t hlo), 0, G, behaviour, 69, "") \
    X(405, UnitSetDistractedMode2, void, (int32_t unit), 0, G, behaviour, 69, "") \
    X(406, UnitSetDistractedMode3, void, (int32_t unit), 0, G, behaviour, 69, "") \
    X(407, UnitSetDistractedMode1, void, (int32_t unit), 0, G, behaviour, 69, "") \
    X(408, UnitIsMovementMode1, int32_t, (int32_t unit), 0, G, behaviour, 69, "") \
    X(409, UnitSetDistractedMode0, void, (int32_t unit), 0, G, behaviour, 69, "") \
    X(410, UnitIsMovementMode0, int32_t, (int32_t unit), 0, G, behaviour, 69, "") \
    X(411, GruntIsEngaged, int32_t, (int32_t unit), 0, U, unitlife, 74, "") \
    X(412, UnitSetRunMode, void, (int32_t unit), 0, G, behaviour, 69, \
      "movies and levels: a crawl switch (their mode numbers differ); the row sets run (3)") \
    X(413, UnitIsRunMode, int32_t, (int32_t unit), 0, G, behaviour, 69, \
      "movies and levels: their mode 3 is crawling; the row answers for run (3)") \
    X(414, UnitSetWalkMode, void, (int32_t unit), 0, G, behaviour, 69, \
      "movies and levels: a kneel switch (their mode 2); the row sets walk (2)") \
    X(415, UnitSetKneelMode, void, (int32_t unit), 0, G, behaviour, 69, \
      "movies and levels: takes a pose (their mode 1); the row sets kneel (1)") \
    X(416, UnitSetCrawlMode, int32_t, (int32_t unit), 0, G, behaviour, 69, \
      "movies: leaves the pose; the row sets crawl (0) and answers the previous mode") \
    X(417, UnitSetCanMove, void, (int32_t unit, int32_t on), 0, G, unitorder, 74, "") \
    X(418, UnitSetFlagD, OwHLO*, (int32_t unit, int32_t on), 0, G, behaviour, 69, "") \
    X(419, GruntResetPair, void, (int32_t unit), 0, U, unitorder, 74, "") \
    X(420, UnitTurnToFaceWaypoint, void, (int32_t unit, int32_t waypoint), 0, G, unitorder, 74, "") \
    X(421, UnitAddExperience, OwHLO*, (int32_t unit, int32_t points), 0, G, unitlife, 74, "") \
    X(422, UnitSetExperienceLevel, OwHLO*, (int32_t unit, int32_t level), 0, G, unitlife, 74, "") \
    X(423, UnitRaiseExperienceLevel, OwHLO*, (int32_t unit, int32_t level), 0, G, unitlife, 74, "") \
    X(424, UnitGetExperienceLevel, int32_t, (int32_t unit), 0, G, unitlife, 74, "") \
    X(425, UnitGetMovementState, int32_t, (int32_t unit), -1, U, unitorder, 74, "") \
    X(426, UnitHasMovementStateAnim, int32_t, (int32_t unit), 0, G, unitorder, 74, "") \
    X(427, UnitPlaceAtWaypoint, void, (int32_t unit, int32_t waypoint), 0, G, unitorder, 74, "") \
    X(428, UnitSetCarriedObject, void, (int32_t unit, int32_t flags, int32_t advance), 0, G, item, 69, "") \
    X(429, GruntUseItemByKey, int32_t, (int32_t unit, int32_t item), 0, U, item, 69, "") \
    X(430, GruntWearsItem, int32_t, (int32_t unit, int32_t item), 0, U, item, 69, "") \
    X(431, GruntGetUniformValue, int32_t, (int32_t unit), 1, U, item, 69, "") \
    X(432, UnitSetWordB, OwHLO*, (int32_t unit, float value), 0, G, behaviour, 69, "") \
    X(433, GruntBoardVehicle, int32_t, (int32_t unit, int32_t vehicle), 0, U, vehicle, 69, "") \
    X(434, UnitGetCurrentItemKey, int32_t, (int32_t unit), -1, U, item, 69, "") \
    X(435, SpawnFindZoneGroup, int32_t, (uint32_t area), -1, N, spawnpoint, 68, "") \
    X(436, HLOGetGroundInstance, OwEnvInstance*, (int32_t hlo), 0, U, object, 74, "") \
    X(437, UnitPlaceAtWaypointAndForget, int32_t, (int32_t hlo, int32_t waypoint), 0, U, unitorder, 74, "") \
    X(438, GruntPlaceAt, void, (int32_t unit, const float* position, const float* rotation), 0, U, unitorder, 74, "") \
    X(439, UnitRequestActionOrIdle, int32_t, (int32_t unit, int32_t on, int32_t request), 0, U, unitorder, 74, "") \
    X(440, UnitsFaceEachOther, void, (int32_t unitA, int32_t unitB, int32_t apply), 0, G, query, 69, "") \
    X(441, GruntSelectItemByName, void, (int32_t unit, const char* name), 0, U, item, 69, "") \
    X(442, GruntTakeItem, int32_t, (int32_t unit, const char* name), 0, U, item, 69, "") \
    X(443, GruntDropItem, int32_t, (int32_t unit, const char* name), 0, U, item, 69, "") \
    X(444, GruntDropItemByKey, int32_t, (int32_t unit, int32_t item), 0, U, item, 69, \
      "levels: some pass a third word, which no prototype takes") \
    X(445, GruntDropCurrentItem, int32_t, (int32_t unit), 0, U, item, 69, "") \
    X(446, GruntSetCurrentItem, OwHLO*, (int32_t unit, int32_t item), 0, U, item, 69, "") \
    X(447, GruntMountNearestLadder, void, (int32_t unit), 0, U, vehicle, 69, "") \
    X(448, UnitActionIfReady, int32_t, (int32_t unit), 0, U, vehicle, 69, "") \
    X(449, UnitQueryA, int32_t, (int32_t unit), 0, U, vehicle, 69, "") \
    X(450, UnitQueryB, int32_t, (int32_t unit), 0, U, vehicle, 69, "") \
    X(451, GruntPutAwayItem, void, (int32_t unit), 0, U, item, 69, "") \
    X(452, GruntResetItemState, void, (int32_t unit), 0, U, item, 69, "") \
    X(453, DetectionMonitorSetFlag, void, (), 0, N, unittarget, 74, "") \
    X(454, DetectionMonitorClearFlag, void, (), 0, N, unittarget, 74, "") \
    X(455, GruntGiveItem, int32_t, (int32_t unit, int32_t item), 0, U, item, 69, "") \
    X(456, GruntRemoveItemById, int32_t, (int32_t unit, int32_t item), 0, U, item, 69, "") \
    X(457, GruntRemoveItemByIdFlag, int32_t, (int32_t unit, int32_t item), 0, U, item, 69, "") \
    X(458, GruntHasItem, int32_t, (int32_t unit, int32_t item), 0, U, item, 69, "") \
    X(459, GruntIsHolding, int32_t, (int32_t unit, int32_t item), 0, U, item, 69, "") \
    X(460, GruntSelectItemByKey, int32_t, (int32_t unit, int32_t item), 0, U, item, 69, "") \
    X(461, UnitSetWordC, OwHLO*, (int32_t unit, int32_t value), 0, G, behaviour, 69, "") \
    X(462, UnitAttackFor, void, (int32_t unit, int32_t target, int32_t joint), 0, U, unittarget, 74, "") \
    X(463, UnitAttackWaypoint, void, (int32_t unit, int32_t waypoint), 0, G, unittarget, 74, "") \
    X(464, UnitAttackPoint, void, (int32_t unit, const float* position), 0, G, unittarget, 74, "") \
    X(465, UnitKillWithAction, int32_t, (int32_t unit, int32_t action), 0, U, unitlife, 74, "") \
    X(466, UnitFaceUnit, void, (int32_t unit, int32_t target, int32_t point), 0, U, unitorder, 74, "") \
    X(467, UnitSetHeadRotation, void, (int32_t unit, float x, float y, float z), 0, U, unitorder, 74, "") \
    X(468, GruntMakeItemNoise, int32_t, (int32_t unit), 0, U, query, 69, \
      "movies: the soldier's weapon-reload step without the sound and noise") \
    X(469, GruntLeap, void, (int32_t unit, float distance, float height), 0, U, unitorder, 74, "") \
    X(470, UnitInViewCone, int32_t, (int32_t unitA, int32_t unitB, int32_t value, float range, int32_t value2, int32_t mutual), 0, G, query, 69, "") \
    X(471, UnitSetFlagE, OwHLO*, (int32_t unit, int32_t on), 0, G, behaviour, 69, "") \
    X(472, HLOSetFlag8Value, OwHLO*, (int32_t hlo, int32_t on), 0, G, object, 74, "") \
    X(473, UnitSetTarget, void, (int32_t unit, int32_t target), 0, G, unittarget, 74, "") \
    X(474, UnitClearTarget, void, (int32_t unit), 0, G, unittarget, 74, "") \
    X(475, UnitRequestAction, int32_t, (int32_t unit, int32_t request), 0, G, unitorder, 74, "") \
    X(476, UnitStateHasAnimInSet, int32_t, (int32_t unit, int32_t set), 0, G, unitorder, 74, \
      "levels: whether the action-transition table takes the action in the unit's state") \
    X(477, GruntApplyUpperBodyRule, int32_t, (int32_t unit, int32_t event), 0, G, unitorder, 74, "") \
    X(478, GruntSetMovementState, void, (int32_t unit, int32_t state), 0, G, unitorder, 74, "") \
    X(479, UnitPlaceAtWaypointB, void, (int32_t unit, int32_t waypoint), 0, G, unitorder, 74, "") \
    X(480, GruntSelectItemAt, int32_t, (int32_t unit, int32_t slot), 0, U, item, 69, "") \
    X(481, UnitIsSpeaking, int32_t, (int32_t unit), 1, G, query, 69, "") \
    X(482, GruntBoardVehicleSeat, int32_t, (int32_t unit, int32_t vehicle, int32_t seat), 0, U, vehicle, 69, "") \
    X(483, GruntIsInVehicle, int32_t, (int32_t unit), 0, U, vehicle, 69, "") \
    X(484, GruntExitVehicle, void, (int32_t unit), 0, U, vehicle, 69, "") \
    X(485, GruntVehicleAction, void, (int32_t unit, int32_t value), 0, U, vehicle, 69, "") \
    X(486, UnitLeapWithShout, void, (int32_t unit, float speed), 0, U, unitorder, 74, "") \
    X(487, GruntIsCaptured, int32_t, (int32_t unit), 0, U, unitlife, 74, "") \
    X(488, GruntIsHeld, int32_t, (int32_t unit), 0, U, unitlife, 74, "") \
    X(489, GruntHiddenInRegion, int32_t, (int32_t unit, int32_t region, float tolerance), 0, G, query, 69, \
      "levels: movement modes 2 and 3 are kneeling and crawling") \
    X(490, UnitStoreWaypointData, void, (int32_t unit), 0, U, unitorder, 74, "") \
    X(491, GruntStepToWaypoint, void, (int32_t unit, int32_t waypoint), 0, U, unitorder, 74, \
      "levels: answers the step's result (1 on arrival)") \
    X(492, GruntStepToPosition, void, (int32_t unit, const float* position, const float* direction, float distance), 0, U, unitorder, 74, \
      "levels: a yaw float and the step's result in the service list; their calls pass a waypoint's direction") \
    X(493, UnitSetFlagF, OwHLO*, (int32_t unit, int32_t on), 0, U, behaviour, 69, "") \
    X(494, GruntReleaseCarried, void, (int32_t unit, int32_t object), 0, U, unitlife, 74, "") \
    X(495, GruntSetBlend, void, (int32_t unit, float value), 0, U, face, 73, "") \
    X(496, SetGlobalValueA, void, (int32_t value), 0, N, face, 73, "") \
    X(497, UnitSetFlagG, OwHLO*, (int32_t unit, int32_t on), 0, U, behaviour, 69, "") \
    X(498, GruntRagDollPush, int32_t, (int32_t unit), 0, U, unitorder, 74, "") \
    X(499, VehicleDestroy, void, (int32_t vehicle), 0, G, unitlife, 74, "") \
    X(500, ScriptNop500, void, (...), 0, N, face, 73, "") \
    X(501, UnitSetPartner, OwHLO*, (int32_t unit, int32_t other, int32_t value), 0, G, vehicle, 69, "") \
    X(502, UnitToggle, void, (int32_t vehicle, int32_t on), 0, U, vehicle, 69, "") \
    X(503, UnitSetFlagH, OwHLO*, (int32_t unit, int32_t on), 0, U, behaviour, 69, "") \
    X(504, AllUnitsSetFlag, void, (int32_t on), 0, N, vehicle, 69, "") \
    X(505, UnitsCheckPair, int32_t, (int32_t vehicle, int32_t unit, int32_t seat, int32_t value), 0, U, vehicle, 69, "") \
    X(506, VehicleSetConvoy, OwHLO*, (int32_t vehicle, int32_t ahead, int32_t behind, float gap), 0, U, vehicle, 69, "") \
    X(507, VehicleSetValue, void, (int32_t vehicle, float value), 0, U, vehicle, 69, "") \
    X(508, VehicleSetDynamicsValue, void, (int32_t vehicle, float value), 0, U, vehicle, 69, "") \
    X(509, VehicleSetThrottle, void, (int32_t vehicle, float percent), 0, U, vehicle, 69, "") \
    X(510, UnitCameraEffect, void, (int32_t unit, float strength, float time), 0, U, vehicle, 69, \
      "movies: the third argument is a camera") \
    X(511, VehiclePlaceAtWaypoint, void, (int32_t vehicle, int32_t waypoint, int32_t mode), 0, U, vehicle, 69, "") \
    X(512, VehiclePlaceAt, void, (int32_t vehicle, const float* position, const float* rotation, int32_t mode), 0, U, vehicle, 69, "") \
    X(513, VehicleSetDriving, OwHLO*, (int32_t vehicle, int32_t drive), 0, G, vehicle, 69, "") \
    X(514, VehicleHasActiveDriver, int32_t, (int32_t vehicle), 0, U, vehicle, 69, "") \
    X(515, VehicleSetSpeed, void, (int32_t vehicle, float speed), 0, U, vehicle, 69, "") \
    X(516, VehicleSetOptionA, OwHLO*, (int32_t vehicle, int32_t value), 0, U, vehicle, 69, "") \
    X(517, VehicleSetOptionB, OwHLO*, (int32_t vehicle, float value), 0, U, vehicle, 69, \
      "decided a float: the levels pass an interval in milliseconds (250.0)") \
    X(518, VehicleSetOptionC, OwHLO*, (int32_t vehicle, int32_t value), 0, U, vehicle, 69, "") \
    X(519, VehicleCommand, int32_t, (int32_t vehicle, int32_t value), 0, U, vehicle, 69, "") \
    X(520, VehicleGetSpeed, float, (int32_t vehicle), 0, U, vehicle, 69, "") \
    X(521, GruntVehicleUpdate, void, (int32_t unit), 0, U, vehicle, 69, "") \
    X(522, VehicleSetParamA, OwHLO*, (int32_t vehicle, float value), 0, G, vehicle, 69, "") \
    X(523, VehicleSetParamB, OwHLO*, (int32_t vehicle, float value), 0, G, vehicle, 69, "") \
    X(524, VehicleSetParamC, OwHLO*, (int32_t vehicle, float value), 0, G, vehicle, 69, "") \
    X(525, VehicleGetParamA, float, (int32_t vehicle), 0, G, vehicle, 69, "") \
    X(526, VehicleGetParamB, float, (int32_t vehicle), 0, G, vehicle, 69, "") \
    X(527, VehicleGetParamC, float, (int32_t vehicle), 0, G, vehicle, 69, "") \
    X(528, HLOModelReset, void, (int32_t hlo, const float* position), 0, G, object, 74, "") \
    X(529, UnitFireWeapon, int32_t, (int32_t unit), 0, G, item, 69, "") \
    X(530, UnitFireAtPosition, int32_t, (int32_t unit, const float* position), 0, G, item, 69, "") \
    X(531, UnitFireAtUnit, int32_t, (int32_t unit, int32_t target), 0, G, item, 69, "") \
    X(532, ScriptNop532, void, (...), 0, N, face, 73, "") \
    X(533, ItemAddClips, OwHLO*, (int32_t item, int32_t clips), 0, G, item, 69, "") \
    X(534, MissionRememberItem, int32_t, (int32_t unit, int32_t item), 0, N, item, 69, "") \
    X(535, MissionGiveRememberedItem, int32_t, (int32_t unit, int32_t item), 0, N, item, 69, "") \
    X(536, EffectBurstAt, OwProjectile*, (const float* position), 0, N, spawnpoint, 68, "") \
    X(537, ParticleAddFlash, OwParticle*, (const float* position, float size, uint32_t duration), 0, N, spawnpoint, 68, "") \
    X(538, AllUnitsSetAlertness, void, (int32_t level), 0, N, unittarget, 74, "") \
    X(539, GetPlayerSideDamage, int32_t, (), 1, N, movie, 75, "") \
    X(540, PlayerUnitInRegion, int32_t, (int32_t region), 0, N, query, 69, "") \
    X(541, PlayerNearUnit, int32_t, (int32_t unit, float radius), 0, N, query, 69, "") \
    X(542, PlayerGetUnitKey, int32_t, (), -1, N, query, 69, "") \
    X(543, PlayerInRegion, int32_t, (int32_t region), 0, N, query, 69, "") \
    X(544, PlayerTeleport, int32_t, (const float* position), 0, N, query, 69, "") \
    X(545, PlayerTeleportToWaypoint, int32_t, (int32_t waypoint), 0, N, query, 69, "") \
    X(546, RegionMoveContents, void, (int32_t regionA, int32_t regionB), 0, N, query, 69, "") \
    X(547, GetPlayerSide, int32_t, (), 255, N, object, 74, "") \
    X(548, AnyGruntNearPosition, int32_t, (const float* position, int32_t player, float radius), 0, N, query, 69, "") \
    X(549, PlayerUnitsSetAlertness, void, (int32_t player, int32_t level), 0, N, unittarget, 74, "") \
    X(550, SidesMakeFriendly, void, (int32_t sideA, int32_t sideB), 0, N, object, 74, \
      "levels: call the written value 0 enemies; the row's values stand") \
    X(551, SideMakeFriendlyOneWay, void, (int32_t sideA, int32_t sideB), 0, N, object, 74, \
      "levels: call the written value 0 enemies and answer side A; the row's values stand") \
    X(552, SidesMakeHostile, void, (int32_t sideA, int32_t sideB), 0, N, object, 74, \
      "levels: call the written value 1 allied; the row's values stand") \
    X(553, PlayerCameraIsMode4, int32_t, (), 0, N, player, 75, "") \
    X(554, PlayerCameraLeaveMode16, void, (), 0, N, player, 75, "") \
    X(555, PlayerIsNotBusy, int32_t, (), 1, N, player, 75, "") \
    X(556, PlayerSetControl, int32_t, (int32_t on), 0, N, player, 75, "") \
    X(557, PlayerSetScriptMode, int32_t, (int32_t on), 0, N, player, 75, "") \
    X(558, PlayerSetScriptModeB, int32_t, (int32_t on), 0, N, player, 75, "") \
    X(559, PlayerSetUnit, int32_t, (int32_t unit), 0, N, player, 75, "") \
    X(560, PlayerSideDamageOn, void, (), 0, N, movie, 75, \
      "movies and levels: a game-wide play-running word set to 1") \
    X(561, PlayerSideDamageOnB, void, (), 0, N, movie, 75, \
      "movies and levels: a game-wide play-running word set to 1") \
    X(562, DetectionMonitorSetAttackTime, void, (uint32_t time), 0, N, unittarget, 74, "") \
    X(563, SidesAreHostile, int32_t, (int32_t sideA, int32_t sideB), 0, N, object, 74, "") \
    X(564, HLOGetById, OwHLO*, (int32_t hlo), 0, N, object, 74, "") \
    X(565, PlayerStartTimedAction, int32_t, (int32_t unused, int32_t count, OwSoundBank* bank, int32_t soundEvent, int32_t rule, int32_t unitState, float duration), 0, N, player, 75, "") \
    X(566, PlayerTimedActionDone, int32_t, (), 0, N, player, 75, \
      "levels: pass an unused unit id, which no prototype takes") \
    X(567, PlayerSetOptionWord, void, (int32_t value), 0, N, player, 75, "") \
    X(568, PlayerGiveItem, int32_t, (int32_t item), 0, N, item, 69, "") \
    X(569, PlayerRequestMovementMode, int32_t, (int32_t mode), 0, N, player, 75, "") \
    X(570, PlayersClearWord, void, (), 0, N, player, 75, "") \
    X(571, ScreenNoiseOn, int32_t, (), 0, N, player, 75, "") \
    X(572, ScreenNoiseOff, int32_t, (), 0, N, player, 75, "") \
    X(573, ScreenFlash, int32_t, (float duration, int32_t red, int32_t green, int32_t blue), 0, N, player, 75, "") \
    X(574, ScreenFadeIn, void, (float duration, int32_t red, int32_t green, int32_t blue), 0, N, player, 75, "") \
    X(575, ScreenFadeOut, int32_t, (float duration, int32_t red, int32_t green, int32_t blue), 0, N, player, 75, "") \
    X(576, HLOModelShow, void, (OwHLO* object), 0, N, object, 74, "") \
    X(577, AnimLoad, OwAnim*, (const char* fileName), 0, N, face, 73, "") \
    X(578, AnimUnload, void, (OwAnim* anim), 0, N, face, 73, "") \
    X(579, UnitPlayCustomAnim, int32_t, (int32_t unit, OwAnim* anim), 0, U, unitorder, 74, "") \
    X(580, ScriptReturnZero580, int32_t, (), 0, N, face, 73, "") \
    X(581, ScriptNop581, void, (...), 0, N, face, 73, "") \
    X(582, MovieRemoveTimer, int32_t, (OwMovie* movie), 0, N, movie, 75, "") \
    X(583, MovieSkipCheck, int32_t, (), 0, N, movie, 75, "") \
    X(584, MovieActorShowCallback, int32_t, (OwHLO* actor), 0, N, movie, 75, "") \
    X(585, MovieStartCallback, int32_t, (), 0, N, movie, 75, "") \
    X(586, MovieAbortCleanup, int32_t, (), 0, N, movie, 75, "") \
    X(587, MovieActorEndCallback, int32_t, (OwMovieActor* actor), 0, N, movie, 75, "") \
    X(588, MovieEnd, int32_t, (OwMovie* movie, OwMovieScene* scene), 0, N, movie, 75, "") \
    X(589, MovieEndCallback, void, (OwMovie* movie, OwMovieScene* scene), 0, N, movie, 75, "") \
    X(590, MovieCheckVersion, void, (int32_t version), 0, N, movie, 75, "") \
    X(591, MovieGetVersion, int32_t, (), -1, N, movie, 75, "") \
    X(592, UnitClearAttackOrder, void, (int32_t unit), 0, U, unittarget, 74, "") \
    X(593, UnitPlayCustomAnimOnce, void, (int32_t unit, OwAnim* anim), 0, U, unitorder, 74, "") \
    X(594, ScriptNop594, void, (...), 0, N, face, 73, "") \
    X(595, ScriptNop595, void, (...), 0, N, face, 73, "") \
    X(596, TextSetLocalised, int32_t, (uint32_t stringId, int32_t item), 0, N, face, 73, "") \
    X(597, PlayerAttachToUnit, int32_t, (int32_t unit), 0, N, player, 75, "") \
    X(598, PlayerDetachFromUnit, void, (int32_t unit), 0, N, player, 75, "") \
    X(599, PlayerCameraLeaveMode4, void, (), 0, N, player, 75, "") \
    X(600, PlayerCameraEnterMode4, int32_t, (), 0, N, player, 75, "") \
    X(601, PlayerSetViewWord, void, (int32_t value), 0, N, player, 75, "") \
    X(602, CameraPlayPlayerPath, int32_t, (float path), 0, N, player, 75, \
      "decided: the path is a time in milliseconds, as the movies' pan-to-game event passes it") \
    X(603, AnimTableSetValue, void, (int32_t slot), 0, N, face, 73, "") \
    X(604, TextSetPosition, int32_t, (int32_t item, float x, float y, float z), 0, N, face, 73, "") \
    X(605, UnitEngage, void, (int32_t unit, int32_t target), 0, U, unittarget, 74, "") \
    X(606, UnitDisengage, void, (int32_t unit), 0, U, unittarget, 74, "") \
    X(607, WorldPointInside, int32_t, (const float* position), 0, N, query, 69, "") \
    X(608, WorldRayHit, int32_t, (const float* from, const float* to, float* out), 0, N, query, 69, "") \
    X(609, UnitOnScreen, int32_t, (int32_t unit, float angle), 0, G, query, 69, "") \
    X(610, GruntGetVehicle, int32_t, (int32_t unit), -1, N, vehicle, 69, "") \
    X(611, GruntIsDriving, int32_t, (int32_t unit, int32_t vehicle), 0, G, vehicle, 69, "") \
    X(612, VehicleGetDriver, int32_t, (int32_t vehicle), -1, G, vehicle, 69, "") \
    X(613, WeaponSetValueA, void, (int32_t hlo, int32_t index, int32_t value), 0, G, item, 69, \
      "decided: a byte field of the weapon statistics record, chosen by the family issue") \
    X(614, WeaponSetValueB, void, (int32_t hlo, int32_t index, int32_t value), 0, G, item, 69, \
      "decided: a 32-bit field of the weapon statistics record, chosen by the family issue") \
    X(615, LevelIntroMoviePlaying, int32_t, (), 0, N, movie, 75, "") \
    X(616, MovieReloadAll, int32_t, (), 0, N, movie, 75, "") \
    X(617, MovieAdd, OwMovie*, (const char* fileName, const char* buffer), 0, N, movie, 75, \
      "movies: the second argument is the movie's name") \
    X(618, MovieFind, OwMovie*, (const char* name), 0, N, movie, 75, "") \
    X(619, TriggerEMovie, int32_t, (const char* name, int32_t value), 0, N, movie, 75, \
      "movies and levels: a non-zero value replaces the movie's flags") \
    X(620, TriggerEMovieScene, int32_t, (const char* name, const char* scene, int32_t value), 0, N, movie, 75, "") \
    X(621, MovieRewind, int32_t, (const char* name), 0, N, movie, 75, "") \
    X(622, ScriptAnglesToDirection, void, (const float* angles, float* out), 0, N, face, 73, "") \
    X(623, VecRotate, void, (const float* in, float angle, float* out), 0, N, face, 73, "") \
    X(624, ScriptFastSin, float, (float angle), 0, N, face, 73, "") \
    X(625, PlayerUpdatePlantExplosive, void, (), 0, N, player, 75, "") \
    X(626, ScriptDebugPrintf, void, (const char* format, ...), 0, N, face, 73, "") \
    X(627, UnitPickWaypointInRange, int32_t, (int32_t unit, float radius, const int32_t* waypoints), -1, G, unitorder, 74, "") \
    X(628, EffectTableAdd, int32_t, (int32_t waypoint, int32_t value1, int32_t value2, int32_t value3), 0, N, spawnpoint, 68, \
      "levels: an impact line (from waypoint, to waypoint, duration, count)") \
    X(629, EffectTableRepeat, void, (int32_t value1, int32_t value2, int32_t value3), 0, N, spawnpoint, 68, \
      "levels: under the impact line the first value is a waypoint, not a time") \
    X(630, SpawnPointAdd, OwSpawnPoint*, (int32_t waypoint, int32_t kind), 0, N, spawnpoint, 68, "") \
    X(631, SpawnPointAddUnit, int32_t, (int32_t unit, int32_t kind), 0, G, spawnpoint, 68, "") \
    X(632, SpawnPointRemove, void, (int32_t waypoint), 0, N, spawnpoint, 68, "") \
    X(633, SpawnPointRemoveUnit, int32_t, (int32_t unit), 0, G, spawnpoint, 68, "") \
    X(634, SpawnPointSetup, int32_t, (int32_t waypoint, int32_t targetCount, int32_t placeMode, int32_t kind), 0, N, spawnpoint, 68, "") \
    X(635, SpawnPointReset, int32_t, (int32_t waypoint, int32_t retireMode), 0, N, spawnpoint, 68, "") \
    X(636, SpawnPointSetValue, void, (int32_t waypoint, int32_t kind), 0, N, spawnpoint, 68, "") \
    X(637, SpawnPointSetWordA, void, (int32_t waypoint, int32_t count), 0, N, spawnpoint, 68, "") \
    X(638, SpawnPointSetPair, void, (int32_t waypoint, int32_t orderKind, int32_t orderValue), 0, N, spawnpoint, 68, "") \
    X(639, SpawnPointSetWordC, void, (int32_t waypoint, int32_t placeMode), 0, N, spawnpoint, 68, "") \
    X(640, SpawnPointSetWordD, void, (int32_t waypoint, int32_t retireMode), 0, N, spawnpoint, 68, "") \
    X(641, SpawnPointSetMaxLive, int32_t, (int32_t count), 16, N, spawnpoint, 68, "") \
    X(642, SpawnPointSetUnitValue, int32_t, (int32_t unit, int32_t kind), 0, G, spawnpoint, 68, "") \
    X(643, SpawnPointGetLiveCount, int32_t, (int32_t waypoint), 0, N, spawnpoint, 68, "") \
    X(644, CountActiveUnitsB, int32_t, (), 0, N, spawnpoint, 68, "") \
    X(645, SoundStopAllAndReset, int32_t, (), 0, N, movie, 75, "") \
    X(646, UnitSetModeWord2, int32_t, (int32_t unit), 0, G, behaviour, 69, "") \
    X(647, UnitSetModeWord3, int32_t, (int32_t unit), 0, G, behaviour, 69, "") \
    X(648, LadderSetEnabled, int32_t, (int32_t hlo, int32_t on), 0, N, vehicle, 69, "") \
    X(649, SwarmCreateInRegion, int32_t, (SwarmDescriptor* descriptor, int32_t region), -1, N, spawnpoint, 68, "") \
    X(650, SwarmSetValue, void, (int32_t slot, int32_t value), 0, N, spawnpoint, 68, "") \
    X(651, SwarmCommand, int32_t, (int32_t slot, int32_t value), 0, N, spawnpoint, 68, "") \
    X(652, CritterCreateGroup, int32_t, (int32_t species, int32_t count, int32_t region, float range), -1, N, spawnpoint, 68, "") \
    X(653, CritterGroupSetA, void, (int32_t group, int32_t value), 0, N, spawnpoint, 68, "") \
    X(654, CritterGroupSetB, void, (int32_t group, int32_t value), 0, N, spawnpoint, 68, "") \
    X(655, CritterGroupSetRange, void, (int32_t group, float range), 0, N, spawnpoint, 68, "") \
    X(656, HudOpenBox, int32_t, (), 0, N, face, 73, "") \
    X(657, SeatAdd, int32_t, (int32_t seat), 0, N, vehicle, 69, "") \
    X(658, SeatRemove, int32_t, (int32_t seat), 0, N, vehicle, 69, "") \
    X(659, SeatSitDown, int32_t, (int32_t seat, int32_t unit, int32_t mode), 0, N, vehicle, 69, "") \
    X(660, SeatStandUp, int32_t, (int32_t unit, int32_t force), 0, N, vehicle, 69, "") \
    X(661, UnitIsSeated, int32_t, (int32_t unit), 0, N, vehicle, 69, "") \
    X(662, FaceAnimsLoadDefaults, OwKeyAnim*, (), 0, N, face, 73, "") \
    X(663, FaceTalkSetTable, void, (FaceTalkEntry* table), 0, N, face, 73, "") \
    X(664, KeyAnimLoad, OwKeyAnim*, (const char* fileName), 0, N, face, 73, "") \
    X(665, GruntSetFaceAnimByIndex, void, (int32_t unit, int32_t index), 0, U, face, 73, "") \
    X(666, GruntSetFaceAnim, void, (int32_t unit, OwKeyAnim* keyAnim), 0, U, face, 73, "") \
    X(667, CameraGetViewRay, const float*, (), kZeroVector, N, player, 75, "") \
    X(668, ClockSetHands, void, (int32_t feature, uint32_t hours, uint32_t minutes), 0, N, face, 73, "") \
    X(669, ClockGetHands, void, (int32_t feature, int32_t* outHours, int32_t* outMinutes), 0, N, face, 73, "") \
    X(670, MissionSetFlag, void, (int32_t value), 0, N, face, 73, "") \
    X(671, FeatureSetPartRotation, void, (int32_t feature, const float* rotation, const char* partName), 0, G, face, 73, "") \
    X(672, PlayerSetControlSuspended, void, (int32_t value), 0, N, player, 75, "") \
    X(673, HudSetValue, void, (int32_t value), 0, N, face, 73, "") \
    X(674, TextureManagerSet, void, (int32_t value), 0, N, face, 73, "") \
    X(675, UnitIsInStateGroupA, int32_t, (int32_t unit), 0, G, unitorder, 74, "") \
    X(676, UnitIsInStateGroupB, int32_t, (int32_t unit), 0, G, unitorder, 74, "") \
    X(677, PlayerGetContextActionsEnabled, int32_t, (), 0, N, player, 75, "") \
    X(678, PlayerSetContextActionsEnabled, void, (int32_t value), 0, N, player, 75, "") \
    X(679, ItemSetVisible, void, (int32_t item, int32_t on), 0, G, object, 74, "") \
    X(680, UnitSetScriptMode, OwHLO*, (int32_t unit, int32_t on), 0, G, unitlife, 74, \
      "levels: the word is the soldier's route-following switch") \
    X(681, UnitHasFlag26, int32_t, (int32_t unit), 0, G, unitlife, 74, "") \
    X(682, GameQuery, int32_t, (int32_t unused, const float* position), 0, N, face, 73, "") \
    X(683, AnimLoadTable, void, (const AnimTableEntry* table), 0, N, face, 73, "") \
    X(684, CameraGetPointer, OwCamera*, (int32_t index), 0, N, player, 75, "") \
    X(685, CameraSetPosition, void, (OwCamera* camera, const float* position), 0, N, player, 75, "") \
    X(686, CameraGetPosition, const float*, (OwCamera* camera), kZeroVector, N, player, 75, "") \
    X(687, CameraSetSecondVector, int32_t, (OwCamera* camera, const float* vector), 0, N, player, 75, "") \
    X(688, CameraGetSecondVector, const float*, (OwCamera* camera), kZeroVector, N, player, 75, "") \
    X(689, SetLanguageSoundMode, int32_t, (int32_t mode), 0, N, face, 73, "") \
    X(690, GetLanguageMode, int32_t, (), 0, N, face, 73, "") \
    X(691, UnitSetHat, void, (int32_t unit, const char* objectName), 0, U, face, 73, "") \
    X(692, UnitSetBackpack, void, (int32_t unit, const char* objectName), 0, U, face, 73, "") \
    X(693, DogCallOff, void, (int32_t handler), 0, U, unittarget, 74, "") \
    X(694, HLOModelHasFlag2, int32_t, (int32_t hlo), 0, G, object, 74, "") \
    X(695, HLOModelSetFlag2, void, (int32_t hlo, int32_t on), 0, G, object, 74, "") \
    X(696, EnvSetFogLayer, void, (int32_t layer, float a, float b, float c, float d, float e, float f), 0, N, face, 73, \
      "decided: all six values are floats (b, c, e and f are untyped as written and have no caller)") \
    X(697, UnitSetInvestigateValue, void, (int32_t unit, int32_t value), 0, G, behaviour, 69, "")

// Names the level scripts and the movie events give some rows: A(alias, row).
#define OW_GAME_FUNC_ALIASES(A) \
    A(MusicSetIntensity, SoundSetMusicIntensity) \
    A(MusicHoldIntensity, SoundSetMuted) \
    A(SetGameWord, SetTimeLimitFlag) \
    A(GetFrameTimeSeconds, GetGameFrameTime) \
    A(PlayerCameraFollowUnit, PlayerCameraSetTarget) \
    A(MissionSetMapView, MissionSetExitRegion) \
    A(LightSetEffectFlag, LightSwapSecondSwitch) \
    A(EmitterFreeze, EmitterKeepRunning) \
    A(FeatureSetPushTrack, FeatureSetSlide) \
    A(UnitSetCombatMode, FeatureSetMode) \
    A(UnitLowStanceCheck, UnitRayHitsFlaggedInstance) \
    A(InputIsActionPressed, InputIsControlPressed) \
    A(InputIsActionHeld, InputIsControlHeld) \
    A(TimeIsStopped, TimeIsRunning) \
    A(UnitMakeNoiseAt, UnitMakeNoise) \
    A(UnitSetCheckIdDone, UnitSetCheckIdMode) \
    A(UnitPlaceAtHeading, UnitPlaceFacingPoint) \
    A(UnitGoKneel, UnitSetWalkMode) \
    A(UnitTakePose, UnitSetKneelMode) \
    A(GruntWearsUniform, GruntWearsItem) \
    A(UnitCanTakeAction, UnitStateHasAnimInSet) \
    A(GruntStopPushing, GruntReleaseCarried) \
    A(GruntPushRagDoll, GruntRagDollPush) \
    A(SidesSetEnemies, SidesMakeFriendly) \
    A(SideSetEnemyOneWay, SideMakeFriendlyOneWay) \
    A(SidesSetAllied, SidesMakeHostile) \
    A(SetMovieSystemFlag, PlayerSideDamageOn) \
    A(SetMovieSystemFlagB, PlayerSideDamageOnB) \
    A(UnitResetCounter, UnitClearAttackOrder) \
    A(PlayerLockViewToggle, PlayerSetViewWord) \
    A(PlayerUpdateAI, PlayerUpdatePlantExplosive) \
    A(SpawnPointSetFollowUp, SpawnPointSetPair) \
    A(SpawnPointSetSearchMode, SpawnPointSetWordC) \
    A(SpawnPointSetRetireMode, SpawnPointSetWordD) \
    A(SpawnUnitSetGroup, SpawnPointSetUnitValue) \
    A(CritterGroupSetGoMode, CritterGroupSetA) \
    A(CritterGroupSetWaypoint, CritterGroupSetB) \
    A(PlayerGetScriptWord, PlayerGetContextActionsEnabled) \
    A(PlayerSetScriptWord, PlayerSetContextActionsEnabled) \
    A(UnitSetRouteFollowing, UnitSetScriptMode) \
    A(UnitIsPushing, UnitHasFlag26) \
    A(OverlaySpriteAdd, MovieAddScreenRect) \
    A(UnitAimAtWaypoint, FeatureTurnToWaypoint) \
    A(FeatureDynamicsUnfreeze, FeatureDynamicsDisable) \
    A(UnitGoCrawl, UnitSetRunMode) \
    A(UnitLeavePose, UnitSetCrawlMode) \
    A(GruntMountLadder, GruntMountNearestLadder) \
    A(GruntQuery, GruntMakeItemNoise)

// The last row is 697, so this is one more than the highest row number. In a 64-bit module the
// table takes 698 * 8 = 5584 bytes. A row added at the end leaves the offsets of all earlier ones
// alone, and a module built before still finds its rows where it expects them; a row put in the
// middle shifts all that follow. The assertions below fail when the list and this number disagree.
constexpr int kGameFuncsRows = 698;

// The module's level table: six entries in this order.
struct LevelFuncs {
    // Runs inside LevelSetup, before the game has received the level table. The module must
    // already have kept the GameFuncs pointer by then, because any row that LevelInit calls goes
    // through it; with the order turned round the first such call would use a pointer that has not
    // been set.
    void (*LevelInit)();                        // called by the module's own set-up only
    // Gets no elapsed time as an argument. A level that moves or counts something has to ask the
    // table, for instance row 92 for the game time or row 94 for the length of the frame, and keep
    // its own state between calls in variables of the module, as the entry has no context pointer
    // either.
    void (*LevelUpdate)();                      // once per in-game frame
    // Two results travel separately: the return value says whether the event was handled, and an
    // answer goes into the block. For code 44 a level writes block[EvDropQuery::answer] and then
    // returns 1; returning the answer itself would mix the two up. Only the words that the code
    // names may be touched, so check code before reading anything: code 0, for instance, has no
    // words. The block is gone after the call, so values needed later are copied out.
    int (*LevelOnEvent)(int code, int* block);  // 1 when the level handled the event
    // Gets no size, so the function itself has to stay within kLevelSaveBlockSize. Writing 24
    // bytes means returning dst + 24. Using memcpy for each value avoids any assumption about how
    // dst is aligned. Pointers from the game or the module do not belong in the block, because an
    // address from one run means nothing in the next; store ids, indices and numbers.
    char* (*LevelSave)(char* dst);              // returns the position behind its block
    // Has to read the values in the order and with the sizes that LevelSave used, and to return
    // the matching position: if saving wrote 24 bytes, loading returns src + 24. A value added to
    // one of the two functions and not to the other shifts all values behind it. Since null means
    // refusal, a level does best to read into temporaries and check them first, so that a refused
    // block leaves its variables as they were.
    const char* (*LevelLoad)(const char* src);  // returns the position behind its block; null refuses it
    // Because the game does not ask for it, returning a larger number gains no space: the limit
    // for a level remains kLevelSaveBlockSize. It still has to be filled in properly, as it is one
    // of the six entries of the table.
    int (*LevelSaveSize)();                     // the most its block takes (the game never asks)
};

// A plain record of function pointers, one for each row, called as gameFuncs->UnitKill(unit). The
// aliases are member templates and take no space, so the layout is that of the rows alone; a data
// member or a virtual function added here would change it. An alias differs from its row in one
// respect: it deduces argument types first, so a literal 0 for a pointer, which the row accepts,
// becomes an int and no longer converts. Write nullptr, for example for the bank of
// FeatureSetPushTrack. An alias also has no slot, so a new row function is bound under the row's
// name.
struct GameFuncs {
// Turns a row into a member: row 1 becomes OwSoundBank* (*SoundLoadBank)(const char* fileName).
// The parameter list can stand where it does because the row already carries it in parentheses,
// which also keep its commas from splitting the macro argument. The dots swallow the failure
// value, guard, family, building issue and mark, which the struct has no use for, so the same list
// can serve other expansions that need them.
#define OW_GAME_FUNC_MEMBER(row, name, result, parameters, ...) result(*name) parameters;
    // Members are declared in the order of the lines in the list, and it is this order, not the
    // number written in each row, that fixes the layout. The row number is discarded here and
    // comes into play only in the offset check further down. Parameter names survive in the
    // declaration as documentation but are no part of the type.
    OW_GAME_FUNC_ROWS(OW_GAME_FUNC_MEMBER)
#undef OW_GAME_FUNC_MEMBER

    // The other names of a row call it with the same arguments.
#define OW_GAME_FUNC_ALIAS(alias, row)                  \
    template <typename... Args>                         \
    auto alias(Args... args) const {                    \
        return row(args...);                            \
    }
    OW_GAME_FUNC_ALIASES(OW_GAME_FUNC_ALIAS)
#undef OW_GAME_FUNC_ALIAS
};

// Fails the build when a row is added or removed without a change to kGameFuncsRows, and also when
// something else that takes space enters the struct. Both sides use the size of a pointer, so the
// check holds for any pointer width. It says nothing about order: two rows that have changed
// places give the same size, which is why each offset is checked as well.
static_assert(sizeof(GameFuncs) == kGameFuncsRows * sizeof(void*));
// Compares the place a member really has with the number its row claims: row 60 must lie at byte
// 480 when pointers are 8 bytes. The row number and name are turned into text for the message, so
// a failure reads like "row 60 UnitSay moved" and points to the line at fault. offsetof is allowed
// because the struct stays a standard-layout type, with public members only and nothing virtual.
#define OW_GAME_FUNC_OFFSET(row, name, ...) \
    static_assert(offsetof(GameFuncs, name) == (row) * sizeof(void*), "row " #row " " #name " moved");
// One assertion per row, which catches what the size check cannot: rows in the wrong order, a
// number used twice or one skipped. After a row is inserted in the middle, every later row fails,
// so the first message is the one to look at. The prototypes are not covered. A parameter changed
// from int32_t to float leaves all offsets as they are and passes here, yet a module built with
// the old declaration would call the row with its argument in the wrong place.
OW_GAME_FUNC_ROWS(OW_GAME_FUNC_OFFSET)
#undef OW_GAME_FUNC_OFFSET

// The module's one export.
using LevelSetupFunc = LevelFuncs* (*)(GameFuncs* gameFuncs);
// extern "C" keeps the name unmangled, so it can be looked up as plain LevelSetup, and the default
// visibility exports it even when a module is built with hidden symbols. Neither carries the
// signature along: the pointer found by name has to be cast to LevelSetupFunc, and a definition
// that differs from it goes unnoticed. The LevelFuncs it returns is used after the call has ended,
// so it has to be a static object of the module and never a local one. The module keeps only the
// pointer to the game's table, so that table must outlive every call the module makes.
extern "C" __attribute__((visibility("default"))) LevelFuncs* LevelSetup(GameFuncs* gameFuncs);

// The block a level keeps in a save.
constexpr int kLevelSaveBlockSize = 800;
