// The demo level saved in the middle of play, with its guards thinking and walking their rounds
// and its dogs running theirs, loaded into a fresh start of the level and saved again: the two
// records differ only where the load itself gives the unit something new, each such word named;
// and the loaded game goes on as the one that was never interrupted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Core/ByteStream.h"
#include "ai/nav/MoveInfo.h"
#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "objects/HLO.h"
#include "objects/HLOFactory.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOManager.h"
#include "objects/Unit.h"
#include "player/LevelTable.h"
#include "player/LocalPlayer.h"
#include "player/SpawnSystem.h"
#include "shell/Game.h"
#include "shell/LevelStart.h"
#include "shell/SaveState.h"
#include "shell/Shell.h"
#include "world/EnvInstance.h"

namespace demomidplaysavetest {

// Where a word of the save falls: the object record and its field.
struct Place {
    int32_t type = -1;
    int32_t id = -1;
    size_t record = 0;    // where the record begins
    size_t within = 0;    // the word's offset in it
    std::string field;    // the field's name; empty in the common part or past the named fields
    char format = 'i';
};

class DemoMidPlaySaveTest : public demolevelfiles::DemoLevelWindowTest {
protected:
    static constexpr int kWindow = 250;
    // The instance's state flags in the objects' common record.
    static constexpr size_t kInstanceStateFlagsAt = 52;
    static constexpr int kSlack = 250;
    // Each unit's behaviours and events, in order, from the event log's lines (frames left out).
    using Histories = std::map<int32_t, std::vector<std::string>>;
    static std::string Joined(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines) text += "  " + line + "\n";
        return text;
    }
    static Histories UnitHistories(const std::string& log)
    {
        Histories histories;
        std::istringstream lines(log);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string frame, kind, what, name;
            int32_t unit = -1;
            words >> frame >> kind >> what;
            if (kind == "ai" && what == "behaviour" && (words >> what >> unit >> name)) {
                histories[unit].push_back(what + " " + name);
            } else if (kind == "event" && (what == "6" || what == "10" || what == "12" || what == "55" || what == "62") &&
                       (words >> unit)) {
                std::string rest;
                std::getline(words, rest);
                histories[unit].push_back("event " + what + rest);
            }
        }
        return histories;
    }

    static void RunFrames(int count) { demolevelfiles::RunSteppedFrames(count, 20); }
    static std::vector<uint8_t> Save()
    {
        EXPECT_EQ(writeSaveFile(0, nullptr, g_pGame), 1);
        return std::vector<uint8_t>(g_pGame->saveBuffer, g_pGame->saveBuffer + g_pGame->saveBufferSize);
    }
    // Loads the save in the game's buffer into a fresh start of the demo level.
    static bool LoadIntoAFreshStart()
    {
        levelShutDown();
        if (readSaveFile(nullptr, g_pGame) != 1) return false;
        StartNamedLevel();
        return g_gameState == GS_INGAME;
    }

    // The record and field of a word (the objects follow the level's block, which the demo
    // level writes at its full size, and the spawn block); type -1 outside the objects.
    static Place Locate(const std::vector<uint8_t>& image, size_t at)
    {
        ByteReader header(image.data(), image.size());
        const SaveHeader counts = ReadSaveHeaderFields(header);
        Place place;
        const LevelFuncs* module = g_pLevelTable;
        const int level = module != nullptr && module->LevelSaveSize != nullptr ? module->LevelSaveSize() : 0;
        size_t record = kSaveChainOffset + static_cast<size_t>(level) + static_cast<size_t>(SpawnPointTable::kSaveSize);
        for (int32_t type : kSavedHLOTypes) {
            const size_t size = HLORecordSize(type);
            for (uint32_t k = 0; k < counts.hloCounts.perType[type]; ++k, record += size) {
                if (at < record || at >= record + size) continue;
                place.type = type;
                place.record = record;
                place.within = at - record;
                std::memcpy(&place.id, &image[record], 4);
                if (place.within < kHLOCommonSize) {
                    // The position, rotation and scale are floats.
                    if (place.within >= 60 && place.within < 96) place.format = 'f';
                    return place;
                }
                const HLOKindEntry* kind = GetHLOKind(type);
                const size_t field = (place.within - kHLOCommonSize) / 4;
                if (kind != nullptr && field < static_cast<size_t>(kind->saveFieldCount)) {
                    place.field = kind->saveFields[field].name;
                    place.format = kind->saveFields[field].format;
                }
                return place;
            }
        }
        return place;
    }
    // A unit field of the record, by name, as an integer word.
    static int32_t UnitWord(const std::vector<uint8_t>& image, const Place& place, const char* name)
    {
        int32_t count = 0;
        const HLOSaveField* fields = CHLOUnit::SaveFields(&count);
        for (int32_t f = 0; f < count; ++f) {
            if (std::strcmp(fields[f].name, name) != 0) continue;
            int32_t word;
            std::memcpy(&word, &image[place.record + kHLOCommonSize + 4 * static_cast<size_t>(f)], 4);
            return word;
        }
        return -1;
    }
    static std::string Word(const std::vector<uint8_t>& image, size_t at, char format)
    {
        int32_t word;
        float value;
        std::memcpy(&word, &image[at], 4);
        std::memcpy(&value, &image[at], 4);
        char text[32];
        if (format == 'f') std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        else if (format == 'x') std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(word));
        else std::snprintf(text, sizeof text, "%d", static_cast<int>(word));
        return text;
    }

    // Why the load may give a word of the second save another value, or null when it may not.
    static const char* Reason(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second, const Place& place)
    {
        const bool unit = place.type == HLOT_SOLDIER || place.type == HLOT_ANIMAL || place.type == HLOT_VEHICLE;
        if (place.type >= 0 && place.field.empty() && place.within >= 72 && place.within < 84) {
            // The angles are read back from the instance's matrix, which the load built from them.
            float a, b;
            std::memcpy(&a, &first[place.record + place.within], 4);
            std::memcpy(&b, &second[place.record + place.within], 4);
            return std::fabs(a - b) < 0.01f ? "angle read back from the matrix" : nullptr;
        }
        if (place.type >= 0 && place.field.empty() && place.within == kInstanceStateFlagsAt) {
            // The instance is hung again at its place, and the between-zones bit follows the list
            // that puts it in (a body straddling a doorway may be saved in it and hung out of it).
            uint32_t a, b;
            std::memcpy(&a, &first[place.record + place.within], 4);
            std::memcpy(&b, &second[place.record + place.within], 4);
            return (a ^ b) == INSTS_BETWEENZONES ? "between-zones bit as hung again" : nullptr;
        }
        if (!unit || place.field.empty()) return nullptr;
        // A soldier saved dead (the player shot down while his fall still played) lies dead again.
        if (place.type == HLOT_SOLDIER && place.field == "MovementState") {
            int32_t state;
            float life;
            std::memcpy(&state, &second[place.record + place.within], 4);
            const int32_t lifeBits = UnitWord(first, place, "Life");
            std::memcpy(&life, &lifeBits, 4);
            if (state == kStateDead && life == 0.0f) return "saved dead, laid dead again";
        }
        // A unit without a route is saved mid-way through its nearest-marker scan, whose cursors
        // are not in the record: the load starts the scan again (only its phase bits differ).
        if (place.field == "MoveStatus") {
            uint32_t a, b;
            std::memcpy(&a, &first[place.record + place.within], 4);
            std::memcpy(&b, &second[place.record + place.within], 4);
            if (MoveRouteStatusOf(a) == MOVE_HAS_NO_ROUTE && ((a ^ b) & ~uint32_t{MOVEF_SCAN_PHASE}) == 0 &&
                (b & MOVEF_SCAN_PHASE) == 0)
                return "marker scan started again";
        }
        // The route's markers are not in the record: the route a load rebuilds is a direct one, on
        // its first point.
        if (place.field == "RoutePoint") return "route markers not saved";
        // A unit on its way (following, scanning, queuing) is ordered there again from where it
        // stands, with a fresh route state: where the walk starts, its direction and length, the
        // route state's words and the nearest marker are the new order's. The order's destination
        // also clears the near-destination flag, which the unit's next movement frame sets again
        // while it stands within arrival distance.
        const int32_t action = UnitWord(first, place, "MoveState");
        if (action != FOLLOW_ROUTE && action != ROUTE_SCANNING && action != QUEUING) return nullptr;
        static const std::set<std::string> reordered = {
            "MoveStatus",     "NearestMarker",  "MoveStartX",     "MoveStartY",    "MoveStartZ",
            "MoveDirectionX", "MoveDirectionY", "MoveDirectionZ", "StartDistance",
        };
        if (reordered.count(place.field) != 0) return "ordered again at the load";
        if (place.field == "NearDestination" && UnitWord(first, place, "NearDestination") == 1 &&
            UnitWord(second, place, "NearDestination") == 0)
            return "cleared by the new order";
        // The new order may leave the unit in another of those actions; only then is the action
        // stamped anew (with the fresh start's clock, which the load sets back afterwards).
        const bool actionChanged = UnitWord(second, place, "MoveState") != action;
        if (actionChanged && (place.field == "MoveState" || place.field == "ActionTime"))
            return "ordered again into another action";
        return nullptr;
    }

    // Each word in which the two saves differ, named, with the reason the load gives it; the
    // words without one are marked.
    static std::string Differences(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second,
                                   int* unexplained, int* reordered)
    {
        *unexplained = 0;
        if (first.size() != second.size()) {
            ++*unexplained;
            return "sizes differ";
        }
        std::ostringstream out;
        for (size_t at = kSaveChainOffset; at + 4 <= first.size(); at += 4) {
            if (std::memcmp(&first[at], &second[at], 4) == 0) continue;
            const Place place = Locate(first, at);
            const char* reason = Reason(first, second, place);
            if (reason == nullptr) ++*unexplained;
            if (reason != nullptr && std::strcmp(reason, "ordered again at the load") == 0) ++*reordered;
            out << "  " << (place.type >= 0 ? HLOTypeName(place.type) : "offset") << " "
                << (place.type >= 0 ? place.id : static_cast<int32_t>(at)) << " "
                << (place.field.empty() ? "+" + std::to_string(place.within) : place.field) << ": "
                << Word(first, at, place.format) << " -> " << Word(second, at, place.format) << " ("
                << (reason != nullptr ? reason : "NOT GIVEN BY THE LOAD") << ")\n";
        }
        return out.str();
    }
};

// Saved at points of a plain run of the demo level (guards on their rounds, at their posts and
// held by the script's distraction, the dogs on theirs; later the fight in which the idle player is
// shot down, once the reinforcement out of room C has seen him), loaded into a fresh level start and
// saved again: every word that differs is one the load gives (the patrols' walks ordered again,
// the route markers that are not saved, an angle read back from its matrix), none is lost.
TEST_F(DemoMidPlaySaveTest, ASaveLoadedIntoAFreshStartSavesAgainAllItWasGiven)
{
    // The saves of one run, then each loaded in turn.
    StartDemoGame();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    std::vector<std::pair<int, std::vector<uint8_t>>> saves;
    int ran = 0;
    for (const int frames : {150, 300, 540, 900, 1200}) {
        RunFrames(frames - ran);
        ran = frames;
        saves.emplace_back(frames, Save());
    }
    int reordered = 0;
    for (const auto& [frames, first] : saves) {
        SCOPED_TRACE(frames);
        std::copy(first.begin(), first.end(), g_pGame->saveBuffer);
        ASSERT_TRUE(LoadIntoAFreshStart()) << GetLevelStartFailure();
        int unexplained = 0;
        const std::string differences = Differences(first, Save(), &unexplained, &reordered);
        EXPECT_EQ(unexplained, 0) << differences;
    }
    levelShutDown();
    EXPECT_GT(reordered, 0) << "some unit was saved on its way";
}

// The loaded game and the one never interrupted, run on from a save: each unit's brain goes
// through the same behaviours and the unit sends the level the same events (waypoints and routes
// reached, idling at its post, sightings), in the same order. What either game did in a window
// after the save the other did too, in that order, within the window and a while more: the load
// orders a unit on its way again from where it stands, and the time a unit has been stuck is not
// in its record (a stuck guard is freed later), so the frames may differ. The demo level keeps no
// block of its own: after a load its timer's script starts again from the first tick, so the save
// is made after its last tick, and the games are compared before the replayed script comes to the
// patrol guard's distraction (its seventh tick). (In the middle of a fight the shifted frames
// change what a guard notices first, a shot heard or the player seen, and the histories part.)
TEST_F(DemoMidPlaySaveTest, TheLoadedGameGoesOnAsTheUninterruptedOne)
{
    LogEvents();
    // Both games over the window and the while more; the histories of the window and of the whole.
    auto runOn = [this](Histories& window, Histories& whole) {
        const size_t from = LoggedLines().size();
        RunFrames(kWindow);
        const size_t mid = LoggedLines().size();
        RunFrames(kSlack);
        const std::string log = LoggedLines();
        window = UnitHistories(log.substr(from, mid - from));
        whole = UnitHistories(log.substr(from));
    };
    // Each unit's history in the one's window begins the other's whole run; a unit that was
    // being held up when saved is left out (the time it has been stuck is not in its record, so
    // the loaded one is freed later and its routes end at other times).
    std::set<int32_t> stuck;
    auto begins = [&stuck](const Histories& window, const Histories& whole, const char* what) {
        size_t steps = 0;
        for (const auto& [unit, lines] : window) {
            if (stuck.count(unit) != 0) continue;
            const auto found = whole.find(unit);
            const std::vector<std::string> none;
            const std::vector<std::string>& other = found != whole.end() ? found->second : none;
            const bool begun = other.size() >= lines.size() && std::equal(lines.begin(), lines.end(), other.begin());
            EXPECT_TRUE(begun) << what << ", unit " << unit << ":\n" << Joined(lines) << "the other game:\n"
                               << Joined(other);
            steps += lines.size();
        }
        return steps;
    };
    StartDemoGame();
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure();
    // Nobody targets the idle player: the reinforcement sent out of room C would see him across
    // the yard and start the fight this comparison keeps out of its window.
    static_cast<CHLOUnit*>(g_localPlayers[0].controlledUnit)->UnitStateFlags |= UNITF_NOTTARGETABLE;
    RunFrames(1000);
    for (const int32_t type : {HLOT_SOLDIER, HLOT_ANIMAL})
        for (int side = 0; side < kHLOPlayers; ++side)
            for (CHLO* hlo = g_pHLOManager->GetActiveList(side, type); hlo != nullptr; hlo = hlo->Next)
                if (hlo->IsUnit() && static_cast<CHLOUnit*>(hlo)->StuckTime > 0.0f) stuck.insert(hlo->ID);
    const std::vector<uint8_t> save = Save();
    Histories straight, straightWhole, loaded, loadedWhole;
    runOn(straight, straightWhole);
    std::copy(save.begin(), save.end(), g_pGame->saveBuffer);
    ASSERT_TRUE(LoadIntoAFreshStart()) << GetLevelStartFailure();
    runOn(loaded, loadedWhole);
    const size_t compared = begins(straight, loadedWhole, "uninterrupted");
    begins(loaded, straightWhole, "loaded");
    EXPECT_GT(compared, 0u) << "the units did something";
}

}  // namespace demomidplaysavetest
