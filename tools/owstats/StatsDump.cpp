/*
 * Loads the game's statistics tables from a folder with the game's own readers, then prints the
 * loaded records as text or checks them for gaps. The three entry points share no object:
 * LoadFolder fills the global tables, and Dump and Warnings read those same globals, so LoadFolder
 * has to run first. A dump passes each table through one template, which prints a count line and
 * hands every record to a body that writes its fields through Printer. Links between records
 * appear as the target's name, so two dumps can be compared as plain text.
 */
#include "StatsDump.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "Core/DebugMessage.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "shell/GameDataTables.h"
#include "world/SwitchStats.h"

namespace statsdump {

namespace {

// Folds only A to Z and leaves every other byte alone, so the result does not depend on the
// locale: "Weaps.TXT" becomes "weaps.txt".
std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// The folder's file of that name, found without regard to case; empty when none.
std::string FindFile(const std::string& folder, const std::string& name)
{
    // With the error code overload, a folder that cannot be opened gives an empty range instead of
    // an exception, and the function falls through to the empty result.
    std::error_code code;
    for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
        // Returns the path as spelled on disk, which a case-sensitive file system needs for
        // opening it. If two names differ only in case, the first one the directory listing yields
        // wins.
        if (entry.is_regular_file() && Lower(entry.path().filename().string()) == Lower(name)) return entry.path().string();
    }
    return "";
}

bool ReadWhole(const std::string& path, std::string* text)
{
    // Binary mode keeps the CR LF line ends as they stand, so the readers get the exact bytes and
    // the true length.
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream bytes;
    // An empty file inserts nothing and leaves text empty, yet the function still returns true;
    // false is kept for a file that does not open.
    bytes << file.rdbuf();
    *text = bytes.str();
    return true;
}

// Message sink for LoadFolder: user is the address of the string vector registered with it, and
// each line is copied into that vector.
void Collect(const char* line, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(line); }

// Field-by-field lines of the dump.
class Printer {
public:
    // Keeps only the pointer, so the string must outlive the printer; lines are appended to
    // whatever it already holds.
    explicit Printer(std::string* out) : m_out(out) {}
    // The attribute lets the compiler check arguments against the format. It counts the hidden
    // this as argument 1, hence 2 for the format and 3 for the first value.
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        // One line holds at most 511 characters; vsnprintf cuts the rest and still ends the
        // string.
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        *m_out += buffer;
        *m_out += '\n';
    }
    // Takes long long so that one method serves the narrower integer fields of the records without
    // a cast at each call.
    void Int(const char* name, long long value) { Line("  %s %lld", name, value); }
    // %g prints six significant digits, so a float loaded from 0.1 shows as 0.1 and not as
    // 0.100000001.
    void Float(const char* name, float value) { Line("  %s %g", name, static_cast<double>(value)); }
    void Floats(const char* name, const float* values, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i) {
            char number[32];
            // The blank goes before each number but the first, so 0, 1.5 and -2 join to "0 1.5 -2"
            // with nothing trailing.
            std::snprintf(number, sizeof number, "%s%g", i ? " " : "", static_cast<double>(values[i]));
            text += number;
        }
        Line("  %s %s", name, text.c_str());
    }
    // The quotes make an empty name visible as "". The value goes straight to %s and must not be
    // null; Link is the method that accepts null.
    void Text(const char* name, const char* value) { Line("  %s \"%s\"", name, value); }
    // Pads to eight digits, so 0x1A2B prints as 0x00001A2B and hashes line up between records.
    void Hash(const char* name, uint32_t value) { Line("  %s 0x%08X", name, value); }
    void Link(const char* name, const char* target) { Line("  %s %s", name, target ? target : "-"); }
    // Prints the number in every case and adds the vocabulary's word in brackets when there is
    // one, so a value without a word still shows, as in "kind 7".
    void Word(const char* name, int32_t value, const char* vocabulary)
    {
        const char* word = StatWordOf(GetStatVocabulary(vocabulary), value);
        Line("  %s %d%s%s%s", name, value, word ? " (" : "", word ? word : "", word ? ")" : "");
    }
    // Prints the part shared by records built on StatHead. The record's name is left out because
    // the caller has already put it on the "[index] name" line.
    void Head(const StatHead& head)
    {
        Word("type", head.type, "stattypes");
        Text("modelName", head.modelName);
        Text("altModelName", head.altModelName);
    }

private:
    std::string* m_out;
};

// An empty filter selects every table; otherwise the whole file name must match, extension
// included, in any case.
bool Wanted(const std::string& only, const char* file) { return only.empty() || Lower(only) == Lower(file); }

// Body is called as body(index, record) for each record in table order. An unwanted table prints
// nothing, not even its count line.
template <class Record, class Body>
void Table(Printer& p, const std::string& only, const char* file, const StatTable<Record>& table, Body body)
{
    if (!Wanted(only, file)) return;
    p.Line("%s %d records", file, table.count);
    // The printed index starts at 0 and is the record's place in the array, so it can be matched
    // with index fields such as a human's face.
    for (int32_t i = 0; i < table.count; ++i) body(i, table.records[i]);
}

// Common start of weapon and item records; DumpWeapon and DumpItem call it before their own
// fields.
void DumpInventory(Printer& p, const InventoryStat& s)
{
    p.Head(s);
    p.Hash("nameHash", s.nameHash);
    p.Int("interfaceImage", s.interfaceImage);
    p.Int("itemFlag", s.itemFlag);
}

// Values come from the loaded record, after the readers' conversions, so a number here can differ
// from the text in the table file.
void DumpWeapon(Printer& p, const WeaponStat& w)
{
    DumpInventory(p, w);
    p.Float("fireInterval", w.fireInterval);
    p.Int("damage", w.damage);
    p.Int("roundsPerMagazine", w.roundsPerMagazine);
    p.Hash("holdNodeHash", w.holdNodeHash);
    p.Word("weaponClass", w.weaponClass, "weaponclasses");
    p.Int("column9", w.column9);
    p.Int("numRoundsPerBurst", w.numRoundsPerBurst);
    p.Float("column12", w.column12);
    p.Int("numBullets", w.numBullets);
    p.Int("numExplosions", w.numExplosions);
    p.Int("maxMagazines", w.maxMagazines);
    p.Float("reloadTime", w.reloadTime);
    p.Float("explosionRadius", w.explosionRadius);
    p.Int("explosiveDamage", w.explosiveDamage);
    p.Float("column19", w.column19);
    p.Int("incenDamage", w.incenDamage);
    p.Float("column21", w.column21);
    p.Float("projectileSpeed", w.projectileSpeed);
    p.Word("fireOnMove", w.fireOnMove, "fireonmove");
    p.Int("column26", w.column26);
    p.Int("column27", w.column27);
    p.Int("column28", w.column28);
    p.Int("surfaceToAir", w.surfaceToAir);
    p.Word("movementModel", w.movementModel, "movementmodels");
    p.Float("column24", w.column24);
    p.Float("muzzleSize", w.muzzleSize);
    p.Float("muzzle2Size", w.muzzle2Size);
    p.Float("ejectSize", w.ejectSize);
    p.Float("flashSize", w.flashSize);
    p.Hash("secondNodeHash", w.secondNodeHash);
    p.Text("impactTexture", w.impactTextureName);
    p.Text("projectileModel", w.projectileModel.name);
    p.Text("modelB", w.modelB.name);
    p.Text("modelC", w.modelC.name);
    p.Text("muzzleFlashModel", w.muzzleFlashModel.name);
    p.Text("modelE", w.modelE.name);
    p.Text("ejectModel", w.ejectModel.name);
    p.Text("modelG", w.modelG.name);
    p.Int("column43", w.column43);
    p.Float("spread", w.spread);
    p.Int("fireModes", w.fireModes);
    p.Int("fuseTime", w.fuseTime);
    p.Int("fieldOfView", w.fieldOfView);
    p.Int("minFOV", w.minFOV);
    p.Float("recoil", w.recoil);
    p.Int("recoilDirection", w.recoilDirection);
    // The names pair with w.anims by position, so their order must follow the slots. A name too
    // many does not compile, but if kWeaponAnimSlots grows without new names, the last entries are
    // null and reach Text, which does not accept null.
    static const char* const kAnims[kWeaponAnimSlots] = {
        "aimBlendAnim", "aimAnim", "reloadAnim", "useAnim", "kneelAimBlendAnim", "kneelAimAnim", "kneelReloadAnim",
        "proneAimBlendAnim", "proneAimAnim", "proneReloadAnim", "proneUseAnim"};
    for (int slot = 0; slot < kWeaponAnimSlots; ++slot) p.Text(kAnims[slot], w.anims[slot].name);
    p.Text("soundBank", w.soundBank);
    p.Float("noiseRadius", w.noiseRadius);
    p.Float("handlingNoiseRadius", w.handlingNoiseRadius);
    p.Float("attackRange", w.attackRange);
    p.Float("trailWidth", w.trailWidth);
    p.Int("searchlight", w.searchlight);
}

void DumpItem(Printer& p, const ItemStat& s)
{
    DumpInventory(p, s);
    p.Float("useTime", s.useTime);
    p.Float("itemValue", s.itemValue);
    p.Int("damage", s.damage);
    p.Line("  carryPose %d %d", s.carryPose[0], s.carryPose[1]);
    p.Int("roundsPerPack", s.roundsPerPack);
    p.Hash("holdNodeHash", s.holdNodeHash);
    // The record holds a pointer to the weapon itself, so the dump shows its name, or "-" for an
    // item with no weapon.
    p.Link("ammoForWeapon", s.ammoForWeapon ? s.ammoForWeapon->name : nullptr);
}

// Takes no StatHead, unlike the human and animal dumps. Humans refer to these records through
// baseStat, and DumpHuman prints just the name, so look the values up under HStat.txt.
void DumpBaseHuman(Printer& p, const BaseHumanStat& b)
{
    p.Int("maxLife", b.maxLife);
    p.Int("column3", b.column3);
    p.Int("column4", b.column4);
    p.Int("column6", b.column6);
    p.Int("column5", b.column5);
    p.Int("viewAngle", b.viewAngle);
    p.Float("sightRange", b.sightRange);
    p.Int("column9", b.column9);
    p.Float("column10", b.column10);
    p.Float("column11", b.column11);
    p.Float("column12", b.column12);
    p.Float("column13", b.column13);
    p.Int("verticalViewAngle", b.verticalViewAngle);
    p.Float("hearing", b.hearing);
    p.Int("column16", b.column16);
    p.Float("aimError", b.aimError);
    p.Int("aimErrorTime", b.aimErrorTime);
    p.Int("notTargetable", b.notTargetable);
    p.Float("stamina", b.stamina);
    p.Float("strength", b.strength);
    p.Float("recovery", b.recovery);
}

// Vehicles refer to these records through baseStat in the same way; the values are printed once
// here and not repeated for each vehicle.
void DumpBaseVehicle(Printer& p, const BaseVehicleStat& b)
{
    p.Int("maxLife", b.maxLife);
    p.Int("frontArmour", b.frontArmour);
    p.Int("sideArmour", b.sideArmour);
    p.Int("rearArmour", b.rearArmour);
    p.Int("yawArc0", b.yawArc0);
    p.Float("sightRange", b.sightRange);
    p.Int("yawArc1", b.yawArc1);
    p.Float("column9", b.column9);
    p.Int("column10", b.column10);
    p.Int("column11", b.column11);
    p.Int("crewSize", b.crewSize);
    p.Link("propulsion", b.propulsion ? b.propulsion->name : nullptr);
    p.Float("column14", b.column14);
    p.Float("maxSpeed", b.maxSpeed);
    p.Float("column16", b.column16);
    p.Line("  pitchLimits0 %d %d", b.pitchLimits0[0], b.pitchLimits0[1]);
    p.Line("  pitchLimits1 %d %d", b.pitchLimits1[0], b.pitchLimits1[1]);
    p.Floats("cameraOffset", b.cameraOffset, 3);
    p.Floats("cameraTarget", b.cameraTarget, 3);
    p.Float("column27", b.column27);
    p.Float("column29", b.column29);
    p.Float("column28", b.column28);
    p.Float("column30", b.column30);
}

void DumpHuman(Printer& p, const HumanStat& h)
{
    p.Head(h);
    p.Link("firstName", h.firstName ? h.firstName->text : nullptr);
    p.Link("surname", h.surname ? h.surname->text : nullptr);
    p.Link("baseStat", h.baseStat ? h.baseStat->name : nullptr);
    p.Word("characterType", h.characterType, "charactertypes");
    p.Int("killValue", h.killValue);
    p.Word("experienceLevel", h.experienceLevel, "experience");
    p.Int("portraitImage", h.portraitImage);
    p.Int("skills", h.skills);
    p.Line("  skillLevels %d %d %d %d", h.skillLevels[0], h.skillLevels[1], h.skillLevels[2], h.skillLevels[3]);
    p.Int("itemSlots", h.itemSlots);
    for (int slot = 0; slot < kStatItemSlots; ++slot) {
        // Empty slots are skipped but the slot number is kept, so items in slots 0 and 2 print as
        // startItems[0] and startItems[2].
        if (h.startItems[slot]) p.Line("  startItems[%d] %s %d", slot, h.startItems[slot]->name, h.startItemCounts[slot]);
    }
    p.Text("soundBank", h.soundBank);
    // The index is tested against both ends before the face table is read. With 5 faces, 0 to 4
    // give a name, while -1 or 5 give "-" beside the raw number.
    const char* face = h.face >= 0 && h.face < g_faceStats.count ? g_faceStats.records[h.face].faceName : nullptr;
    p.Line("  face %d (%s)", h.face, face ? face : "-");
    p.Word("unitAIType", h.unitAIType, "unitaitypes");
    p.Float("speed", h.speed);
}

// An animal carries its life, sight and hearing values itself, where a human reaches them through
// baseStat, so they are printed in full here.
void DumpAnimal(Printer& p, const AnimalStat& a)
{
    p.Head(a);
    p.Int("killValue", a.killValue);
    p.Word("experienceLevel", a.experienceLevel, "experience");
    p.Int("portraitImage", a.portraitImage);
    p.Int("maxLife", a.maxLife);
    p.Int("column5", a.column5);
    p.Int("column6", a.column6);
    p.Int("column8", a.column8);
    p.Int("column7", a.column7);
    p.Int("viewAngle", a.viewAngle);
    p.Float("sightRange", a.sightRange);
    p.Int("verticalViewAngle", a.verticalViewAngle);
    p.Float("hearing", a.hearing);
    p.Float("conspicuity", a.conspicuity);
    p.Float("column12", a.column12);
    p.Float("column13", a.column13);
    p.Float("column14", a.column14);
    p.Float("column22", a.column22);
    p.Int("column23", a.column23);
    p.Int("notTargetable", a.notTargetable);
    p.Text("soundBank", a.soundBank);
}

void DumpVehicle(Printer& p, const VehicleStat& v)
{
    p.Head(v);
    p.Link("baseStat", v.baseStat ? v.baseStat->name : nullptr);
    p.Int("interfaceImage", v.interfaceImage);
    p.Int("killValue", v.killValue);
    p.Float("soundRange", v.soundRange);
    p.Int("weaponSlots", v.weaponSlots);
    for (int slot = 0; slot < kStatItemSlots; ++slot) {
        if (v.weapons[slot]) p.Line("  weapons[%d] %s %d", slot, v.weapons[slot]->name, v.weaponCounts[slot]);
    }
    // Unlike the weapon slots, every seat is printed even when its hashes are 0. The first hash is
    // the seat node, the second the exit node.
    for (int seat = 0; seat < kStatCrewSeats; ++seat) {
        p.Line("  seat[%d] 0x%08X 0x%08X", seat, v.seatNodeHashes[seat], v.exitNodeHashes[seat]);
    }
    p.Int("column25", v.column25);
    p.Int("column26", v.column26);
}

}  // namespace

LoadResult LoadFolder(const std::string& folder)
{
    LoadResult result;
    // The tables are globals that outlive a call, so the previous load is shut down before the
    // first reader runs.
    statsShutDown();
    // From here on, debug messages are added to result.reports. The sink holds the address of a
    // local object, so it must be removed before the function returns.
    SetDebugMessageSink(&Collect, &result.reports);
    // Reading follows the order of kGameDataTables, not that of the folder. Records point into
    // other tables, as an item does to its weapon, so a change of order can affect those links.
    for (const GameDataTable& table : kGameDataTables) {
        const std::string path = FindFile(folder, table.fileName);
        std::string text;
        // A table whose file is missing or cannot be opened is passed over without a message and
        // does not count as a failure; failedTable stays as it was.
        if (path.empty() || !ReadWhole(path, &text)) continue;
        const uint32_t length = static_cast<uint32_t>(text.size());
        // The switch table has its own loader, which takes a start and an end pointer, where
        // RunStatReader takes a start and a length. Both point into text, which lives until the
        // end of this pass.
        const int read = table.argument == 19 ? loadSwitchStats(text.c_str(), text.c_str() + length, table.argument)
                                              : RunStatReader(table.reader, text.c_str(), length, table.argument);
        // A reader returning 0 ends the load: later tables are not read, but the reports and
        // counts gathered so far are still returned.
        if (!read) {
            result.failedTable = table.fileName;
            break;
        }
    }
    // Reached after a failed table too, since the loop leaves by break and not by return.
    SetDebugMessageSink(nullptr, nullptr);
    // Formats one entry as file name, blank and number, such as "Doors.txt 12".
    auto count = [&](const char* file, int32_t records) {
        result.counts.push_back(std::string(file) + " " + std::to_string(records));
    };
    // ExMods.txt has no entry in this list, because its table is a fixed array of
    // kExperienceLevelCount rows and has no record count.
    count("Uniform.txt", g_uniformStats.count);
    count("Faces.txt", g_faceStats.count);
    count("Weaps.txt", g_weaponStats.count);
    count("Inven.txt", g_itemStats.count);
    count("Props.txt", g_propulsionStats.count);
    count("HStat.txt", g_baseHumanStats.count);
    count("VStat.txt", g_baseVehicleStats.count);
    count("fNames.txt", g_firstNames.count);
    count("sNames.txt", g_surnames.count);
    count("intIDs.txt", g_interfaceIDs.count);
    count("Units.txt", g_humanStats.count);
    count("Animal.txt", g_animalStats.count);
    count("Vehicle.txt", g_vehicleStats.count);
    count("featStat.txt", g_objectStats.count);
    count("Structs.txt", g_structureStats.count);
    count("Feats.txt", g_featureStats.count);
    count("Doors.txt", g_doorStats.count);
    count("Targets.txt", g_targetStats.count);
    count("Switches.txt", GetSwitchStatsCount());
    return result;
}

// Prints the tables now in the globals. Every section is behind the filter, so a name that matches
// no section gives an empty string.
std::string Dump(const std::string& only)
{
    std::string out;
    Printer p(&out);
    Table(p, only, "Uniform.txt", g_uniformStats, [&](int i, const UniformStat& u) {
        p.Line("[%d] %s", i, u.UniformTypeName);
        p.Text("MeshName", u.MeshName);
        p.Text("TextureName", u.TextureName);
        p.Int("uniformClass", u.uniformClass);
        p.Text("HatName", u.HatName);
    });
    Table(p, only, "Faces.txt", g_faceStats, [&](int i, const FaceStat& f) {
        p.Line("[%d] %s", i, f.faceName);
        p.Text("bodyName", f.bodyName);
    });
    Table(p, only, "Weaps.txt", g_weaponStats, [&](int i, const WeaponStat& w) {
        p.Line("[%d] %s", i, w.name);
        DumpWeapon(p, w);
    });
    // These pointers are globals beside the weapon table, not records of it, so they need their
    // own filter test to appear only with the weapons. "-" marks one that is null.
    if (Wanted(only, "Weaps.txt")) {
        p.Line("remembered FIST %s, GRENADE LAUNCHER %s, GRENADE LAUNCH/RIFLE %s", g_fistStat ? g_fistStat->name : "-",
               g_grenadeLauncherStat ? g_grenadeLauncherStat->name : "-",
               g_grenadeRifleStat ? g_grenadeRifleStat->name : "-");
    }
    Table(p, only, "Inven.txt", g_itemStats, [&](int i, const ItemStat& s) {
        p.Line("[%d] %s", i, s.name);
        DumpItem(p, s);
    });
    Table(p, only, "Props.txt", g_propulsionStats, [&](int i, const PropulsionStat& s) {
        p.Line("[%d] %s", i, s.name);
        p.Word("kind", s.kind, "propulsion");
        p.Text("soundBank", s.soundBank);
    });
    Table(p, only, "HStat.txt", g_baseHumanStats, [&](int i, const BaseHumanStat& b) {
        p.Line("[%d] %s", i, b.name);
        DumpBaseHuman(p, b);
    });
    Table(p, only, "VStat.txt", g_baseVehicleStats, [&](int i, const BaseVehicleStat& b) {
        p.Line("[%d] %s", i, b.name);
        DumpBaseVehicle(p, b);
    });
    // Both name tables hold NameEntry records, so one body serves them; the hash goes on the same
    // line as the text.
    auto names = [&](int i, const NameEntry& n) { p.Line("[%d] %s 0x%08X", i, n.text, n.hash); };
    Table(p, only, "fNames.txt", g_firstNames, names);
    Table(p, only, "sNames.txt", g_surnames, names);
    // The records are bare 16-bit numbers without a name, so each takes a single line.
    Table(p, only, "intIDs.txt", g_interfaceIDs, [&](int i, const int16_t& id) { p.Line("[%d] %d", i, id); });
    Table(p, only, "Units.txt", g_humanStats, [&](int i, const HumanStat& h) {
        p.Line("[%d] %s", i, h.name);
        DumpHuman(p, h);
    });
    Table(p, only, "Animal.txt", g_animalStats, [&](int i, const AnimalStat& a) {
        p.Line("[%d] %s", i, a.name);
        DumpAnimal(p, a);
    });
    Table(p, only, "Vehicle.txt", g_vehicleStats, [&](int i, const VehicleStat& v) {
        p.Line("[%d] %s", i, v.name);
        DumpVehicle(p, v);
    });
    Table(p, only, "featStat.txt", g_objectStats, [&](int i, const ObjectStat& o) {
        p.Line("[%d] %s", i, o.name);
        p.Int("life", o.life);
        p.Int("column3", o.column3);
        p.Float("blastRadius", o.blastRadius);
        p.Int("blastDamage", o.blastDamage);
    });
    Table(p, only, "Structs.txt", g_structureStats, [&](int i, const StructureStat& s) {
        p.Line("[%d] %s", i, s.name);
        p.Head(s);
        p.Link("objectStat", s.objectStat ? s.objectStat->name : nullptr);
        p.Int("column5", s.column5);
    });
    Table(p, only, "Feats.txt", g_featureStats, [&](int i, const FeatureStat& f) {
        p.Line("[%d] %s", i, f.name);
        p.Head(f);
        p.Link("objectStat", f.objectStat ? f.objectStat->name : nullptr);
        p.Int("killValue", f.killValue);
        p.Word("featureType", f.featureType, "featuretypes");
        p.Int("column7", f.column7);
    });
    Table(p, only, "Doors.txt", g_doorStats, [&](int i, const DoorStat& d) {
        p.Line("[%d] %s", i, d.name);
        p.Head(d);
        p.Floats("OpenOffset", d.OpenOffset, 3);
        p.Floats("OpenRotationDelta", d.OpenRotationDelta, 3);
        p.Int("InitialDoorFlags", d.InitialDoorFlags);
        p.Int("OpenTime", d.OpenTime);
        p.Floats("pivotOffset", d.pivotOffset, 3);
        p.Text("soundBank", d.soundBank);
        p.Int("column16", d.column16);
    });
    Table(p, only, "Targets.txt", g_targetStats, [&](int i, const TargetStat& t) {
        p.Line("[%d] %s", i, t.name);
        p.Head(t);
        p.Floats("moveOffset", t.moveOffset, 3);
        p.Floats("turnOffset", t.turnOffset, 3);
        p.Int("column10", t.column10);
        p.Int("moveTime", t.moveTime);
        p.Floats("vectorC", t.vectorC, 3);
    });
    // The experience table is a plain array and not a StatTable, so it cannot go through Table.
    // All its rows are printed, including those no file row has filled.
    if (Wanted(only, "ExMods.txt")) {
        p.Line("ExMods.txt %d levels", kExperienceLevelCount);
        for (int level = 0; level < kExperienceLevelCount; ++level) {
            // The row number is also the vocabulary value of the level, which is how a row gets
            // its word; "?" stands for a level without one.
            const char* word = StatWordOf(GetStatVocabulary("experience"), level);
            p.Line("[%d] %s", level, word ? word : "?");
            p.Floats("values", g_experienceTable[level], kExperienceValues);
        }
    }
    return out;
}

// Checks the records already loaded, so call it after LoadFolder with the same folder; the folder
// is searched here just for model files. Experience warnings come first, model warnings after
// them.
std::vector<std::string> Warnings(const std::string& folder)
{
    std::vector<std::string> warnings;
    // Experience levels without a row: every value they modify would be 0.
    auto noRow = [](int32_t level) {
        // One value other than 0 is enough to count as a row. A row written with nothing but zeros
        // cannot be told from a missing one and is reported too.
        for (int i = 0; i < kExperienceValues; ++i) {
            if (g_experienceTable[level][i] != 0.0f) return false;
        }
        return true;
    };
    auto level = [&](const char* kind, const char* name, int32_t value) {
        // The range tests must stand before noRow, which uses the level as an index. A level
        // outside the table gives no warning.
        if (value < 0 || value >= kExperienceLevelCount || !noRow(value)) return;
        const char* word = StatWordOf(GetStatVocabulary("experience"), value);
        warnings.push_back(std::string(kind) + " " + name + ": experience level " + (word ? word : "?") +
                           " has no ExMods.txt row, so every value it modifies is 0");
    };
    // Not reduced to one message per level: ten humans on the same empty level give ten warnings,
    // each with its own name.
    for (const HumanStat& h : g_humanStats) level("human", h.name, h.experienceLevel);
    for (const AnimalStat& a : g_animalStats) level("animal", a.name, a.experienceLevel);

    // Model files the folder holds, by name without extension.
    std::set<std::string> models;
    std::error_code code;
    // Searches subfolders too, while FindFile looks only in the folder itself. The error code form
    // avoids exceptions; the first error ends the walk and the names found up to then are kept.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, code);
         !code && it != std::filesystem::recursive_directory_iterator(); it.increment(code)) {
        // Extension and name are both folded to lower case, so "Models/Tree.EVO" is stored as
        // "tree".
        if (it->is_regular_file() && Lower(it->path().extension().string()) == ".evo")
            models.insert(Lower(it->path().stem().string()));
    }
    // Shared by all the checks below, so a missing model is reported once in total, not once per
    // table.
    std::set<std::string> reported;
    auto model = [&](const char* owner, const char* name) {
        // A null or empty name means the record has no model there, which is not worth a warning.
        if (!name || !name[0]) return;
        // Folder and extension are dropped and case is folded, so "Tree.evo" and "tree" give the
        // same key as the file's entry in models.
        const std::string key = Lower(std::filesystem::path(name).stem().string());
        // The insert runs only for a model that was not found, and its second is false when the
        // key was there before. If two weapons name the same missing model, only the first is
        // reported as owner.
        if (models.count(key) || !reported.insert(key).second) return;
        warnings.push_back(std::string(owner) + ": no data file provides the model " + name);
    };
    auto head = [&](const StatHead& s) {
        model(s.name, s.modelName);
        // For records of type STAT_UNIFORM, altModelName is not looked up among the model files.
        if (s.type != STAT_UNIFORM) model(s.name, s.altModelName);
    };
    // The order of these loops decides which owner a shared missing model is reported under:
    // weapons come first, uniforms last.
    for (const WeaponStat& w : g_weaponStats) {
        head(w);
        // A weapon has seven models beyond those of its head. Pointers are listed to avoid copying
        // the slots; a new model slot has to be added here to be checked.
        for (const WeaponModel* slot : {&w.projectileModel, &w.modelB, &w.modelC, &w.muzzleFlashModel, &w.modelE,
                                        &w.ejectModel, &w.modelG})
            model(w.name, slot->name);
    }
    for (const ItemStat& s : g_itemStats) head(s);
    for (const HumanStat& s : g_humanStats) head(s);
    for (const AnimalStat& s : g_animalStats) head(s);
    for (const VehicleStat& s : g_vehicleStats) head(s);
    for (const StructureStat& s : g_structureStats) head(s);
    for (const FeatureStat& s : g_featureStats) head(s);
    for (const DoorStat& s : g_doorStats) head(s);
    for (const TargetStat& s : g_targetStats) head(s);
    // A uniform record does not go through head; of its names only HatName is looked up as a
    // model, not MeshName or TextureName.
    for (const UniformStat& u : g_uniformStats) model(u.UniformTypeName, u.HatName);
    return warnings;
}

}  // namespace statsdump
