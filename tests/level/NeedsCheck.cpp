/*
 * Checks that what a running level refers to by id or name is declared in that level's needs.txt,
 * and loads the level's layout for tests. The harness reports the named ids its game has seen;
 * each is mapped to the need kinds it may match and looked up in the list, and misses become test
 * failures. Both the check and the layout loader take their lists from one cache keyed by path.
 */
#include "tests/level/NeedsCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <map>

#include "tools/owlevel/LevelNeeds.h"

using levelneeds::Needs;
using levelneeds::NeedKind;

namespace {

std::string SourceDir() {
    const char* source = std::getenv("OSTWICK_SOURCE_DIR");
    return source ? source : ".";
}

// Each list is read once for all of a level's tests.
const Needs& NeedsAt(const std::string& path) {
    // Adding to a std::map leaves its other elements in place, so references returned earlier stay
    // valid as more levels are read. A list edited after its first read isn't seen again in the
    // same process.
    static std::map<std::string, Needs> lists;
    auto found = lists.find(path);
    if (found == lists.end()) found = lists.emplace(path, levelneeds::ReadNeedsFile(path)).first;
    return found->second;
}

// Only text is lowercased, so end must be given in lower case: "WALK.PRS" matches ".prs", but
// nothing matches ".PRS".
bool EndsWith(const std::string& text, const char* end) {
    const std::string tail = end;
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = text[text.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

// The kinds of entry an argument of that kind may name. A unit or object argument takes anything
// placed in the world: the game finds both by id among all its objects, and levels hand the unit
// rows pushables (a region test) and items (an objective's target).
std::vector<NeedKind> KindsFor(RowArgKind kind, const std::string& name) {
    switch (kind) {
    case RAK_ITEM: return {NeedKind::ITEM};
    case RAK_VEHICLE: return {NeedKind::VEHICLE};
    case RAK_UNIT:
    case RAK_OBJECT:
        return {NeedKind::UNIT, NeedKind::ITEM,   NeedKind::VEHICLE, NeedKind::OBJECT,
                NeedKind::DOOR, NeedKind::LADDER, NeedKind::CLOCK};
    case RAK_DOOR: return {NeedKind::DOOR};
    case RAK_WAYPOINT: return {NeedKind::WAYPOINT};
    case RAK_REGION: return {NeedKind::REGION};
    case RAK_SEAT: return {NeedKind::SEAT};
    case RAK_SPAWN_POINT: return {NeedKind::SPAWN};
    case RAK_LIGHT: return {NeedKind::LIGHT};
    case RAK_EMITTER: return {NeedKind::EMITTER};
    case RAK_ENV_SOUND: return {NeedKind::ENVSOUND};
    case RAK_CAMERA: return {NeedKind::CAMERA};
    case RAK_TEXT_HASH: return {NeedKind::TEXT};
    case RAK_SOUND: return {NeedKind::SOUND};
    case RAK_MOVIE: return {NeedKind::MOVIE};
    case RAK_FILE:
        if (EndsWith(name, ".prs")) return {NeedKind::ANIM};
        if (EndsWith(name, ".kan")) return {NeedKind::KAN};
        return {NeedKind::FILE};
    // No kinds means the argument isn't checked: UnlistedNeeds counts it as listed.
    default: return {};
    }
}

}  // namespace

std::vector<std::string> UnlistedNeeds(CLevelHarness& harness, const std::string& needsPath) {
    const Needs& needs = NeedsAt(needsPath);
    // Errors from reading the list come first, so a bad list is reported even if every id is
    // found.
    std::vector<std::string> unlisted = needs.errors;
    for (const FakeNamedId& named : harness.Game().NamedIds()) {
        const std::vector<NeedKind> kinds = KindsFor(named.kind, named.name);
        bool listed = kinds.empty();
        // One matching kind is enough, and the lookups stop at the first.
        for (NeedKind kind : kinds) listed = listed || levelneeds::FindNeed(needs, kind, named.id, named.name);
        if (listed) continue;
        std::string what = std::string(RowArgKindName(named.kind)) + " ";
        // A sound shows its id even when it has a name, as in "door 12"; others show the id only
        // when the name is empty.
        if (named.kind == RAK_SOUND) {
            what += (named.name.empty() ? "" : named.name + " ") + std::to_string(named.id);
        } else if (!named.name.empty()) {
            what += "\"" + named.name + "\"";
        } else {
            what += std::to_string(named.id);
        }
        unlisted.push_back("row " + named.row + ": " + what);
    }
    return unlisted;
}

void ExpectNeedsListed(CLevelHarness& harness) {
    const std::string path = SourceDir() + "/levels/" + harness.Name() + "/needs.txt";
    for (const std::string& line : UnlistedNeeds(harness, path)) {
        ADD_FAILURE() << harness.Name() << ": not in " << path << ": " << line;
    }
}

leastworld::Layout ShippedLayout(const std::string& level) {
    const std::string root = SourceDir();
    std::ifstream layoutFile(root + "/data/levels/" + level + "/layout.txt");
    // ADD_FAILURE doesn't stop the test, so the caller goes on with an empty layout.
    if (!layoutFile) {
        ADD_FAILURE() << "no layout of " << level << ": run from the source folder or set OSTWICK_SOURCE_DIR";
        return {};
    }
    std::stringstream layoutText;
    layoutText << layoutFile.rdbuf();
    leastworld::Layout layout =
        leastworld::ReadLayout(layoutText.str(), "layout.txt", NeedsAt(root + "/levels/" + level + "/needs.txt"));
    for (const std::string& error : layout.errors) ADD_FAILURE() << level << ": " << error;
    return layout;
}

// Waypoints and spawn points are searched apart from everything else, so a unit 7 isn't returned
// when waypoint 7 is wanted. The first match wins, null means none, and the result points into
// layout, which must outlive it.
const leastworld::Placed* FindPlaced(const leastworld::Layout& layout, bool waypoint, int64_t id) {
    for (const leastworld::Placed& p : layout.placed) {
        const bool isWaypoint = p.kind == NeedKind::WAYPOINT || p.kind == NeedKind::SPAWN;
        if (p.id == id && isWaypoint == waypoint) return &p;
    }
    return nullptr;
}
