// The HLO manager: keeps every game object of the running level in exactly one list, chosen by its
// player, type and active flag; makes objects through the installed factory; activates and
// deactivates them; runs the per-frame update in a fixed order; finds objects by identifier and
// by script-name hash; gives identifiers; and walks the lists for other subsystems and the save
// chain. Made once at start-up for 4 players and 16 types (g_pHLOManager), purged at every level
// shut-down and deleted at game shut-down. It owns the objects: purging deletes them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ByteWriter;
class CHLO;
struct _HLODEF;

class CHLOManager {
public:
    using Factory = CHLO* (*)(_HLODEF* def);
    // Writes one object's save record; false when the save must fail.
    using SaveCallback = bool (*)(CHLO* hlo, ByteWriter& out);
    // Per type: called once with each non-empty active list head when installed, and every frame
    // with the head of a non-empty active list before that list runs.
    using TypeCallback = void (*)(CHLO* head);
    // A walk's callback: a non-zero answer stops ForEach and is returned.
    using Visitor = std::function<int(CHLO* hlo)>;

    // The highest identifier the look-up array serves.
    static constexpr uint32_t kLookupLimit = 1000;
    // The creation-record pool keeps this many records for reuse.
    static constexpr int kRecordPoolKeep = 4;

    CHLOManager(int players, int types);
    ~CHLOManager();
    CHLOManager(const CHLOManager&) = delete;
    CHLOManager& operator=(const CHLOManager&) = delete;

    void SetFactory(Factory factory) { m_factory = factory; }
    void SetSaveCallback(SaveCallback callback) { m_saveCallback = callback; }
    Factory GetFactory() const { return m_factory; }

    // Deletes every object (active tables first, players and types ascending), clears every head
    // and frees the look-up array. HighestID keeps its value.
    void PurgeHLOs();
    CHLO* GetActiveList(int player, int type) const;
    CHLO* GetInactiveList(int player, int type) const;

    // The factory's object, linked into its list; null (nothing linked) for a player out of range,
    // no factory, or a refused record. An object made inactive is deactivated. The factory writes
    // the record's Type.
    CHLO* CreateHLO(_HLODEF& def);
    void Activate(CHLO* hlo);
    void Deactivate(CHLO* hlo);
    void SetPlayer(CHLO* hlo, int player);
    // While on, an object switched between its lists goes behind the others of its priority
    // instead of before them: a restore, which switches objects in their saved list order, then
    // gives the lists back in that order.
    void SetLinkAtEnd(bool on) { m_linkAtEnd = on; }
    // Brings every object's instance into line with its active flag without moving it in its
    // list: active ones enabled and shown (unless they stay hidden), inactive ones disabled and
    // hidden. The level start runs it once the objects read during the load exist.
    void LevelStartAll();

    // The per-frame update: per player and type, the type's pre-update callback, then every
    // active object's Process in list order, with its moved flag and last position kept. It walks
    // a flat copy of the active lists while no list changes; the first change during the frame
    // hands the rest of the walk to the lists and their cursor.
    void Update();

    // Null for -1 and for unknown identifiers. With the look-up array an identifier within it
    // whose slot is empty or holds another object falls back to the search, so objects made
    // after the array was built are found.
    CHLO* GetHLO(int32_t id) const;
    // The save chain's form: player and type are ignored.
    CHLO* GetHLO(int32_t id, int player, int type) const { return (void)player, (void)type, GetHLO(id); }
    // The linear search alone (players, types, active before inactive).
    CHLO* FindHLO(int32_t id) const;
    int32_t GetNextFreeID() const;
    void AssignIDs();
    // 1 when the array was built, 0 when the highest identifier is above 1000.
    int BuildIDLookupArray();
    bool HasLookupArray() const { return !m_lookup.empty(); }
    uint32_t HighestID = 0;

    int32_t GetIDFromScriptName(uint32_t hash) const;
    CHLO* FindByScriptName(uint32_t hash) const;

    // Active objects of one player (or all, negative), players and types ascending; with
    // includeInactive the inactive lists follow. The next link is read before the callback runs.
    int ForEach(int player, const Visitor& visit, int includeInactive) const;
    void ForEachOfType(int type, const Visitor& visit) const;
    // which: 0x1 the active lists, 0x2 the inactive ones; player -1 all; objects whose instance
    // has a flag of the mask are left out.
    int CountHLOs(int type, int which, int player, uint32_t mask) const;
    void SetTypeCallback(int type, TypeCallback install, TypeCallback preUpdate);
    void MarkAllShapesChanged();

    // The save walk: type 15 first, then 0 to 14; each type for players 0 to 3, active list before
    // inactive; objects whose instance has a flag of the mask are left out. walkType -1 walks
    // every type; a visitor's false stops the walk (false back).
    bool WalkSaved(int walkType, uint32_t mask, const std::function<bool(CHLO*)>& visit) const;
    // Every object of the walk through the save writer; false when a record failed.
    bool SaveHLOs(ByteWriter& out, uint32_t mask) const;

    // A creation record from the pool, reset (never on the stack: it is about 135 KB); taking is
    // nesting-safe. Give every record back.
    _HLODEF* TakeRecord();
    void GiveRecord(_HLODEF* record);

    // An object being deleted: its list, the update cursor and its look-up slot forget it.
    void Forget(CHLO* hlo);

    // Every object, active and inactive.
    int CountAll() const;
    int GetPlayerCount() const { return m_players; }
    int GetTypeCount() const { return m_types; }

private:
    CHLO*& Head(bool active, int player, int type);
    void Link(CHLO* hlo);
    bool Unlink(CHLO* hlo);
    static void ShowActive(CHLO* hlo);
    static void HideInactive(CHLO* hlo);
    void ListsChanging();
    void RebuildUpdateOrder();
    bool RunFromUpdateOrder(int list);
    static void RunOne(CHLO* hlo);

    int m_players;
    int m_types;
    std::vector<CHLO*> m_active;
    std::vector<CHLO*> m_inactive;
    CHLO* m_updateCursor = nullptr;
    // Every active object in the update's order (then kFetchAhead copies of the last), and where
    // each list's run starts in it (one more entry than there are lists). Stale from any change
    // to a list until the next update.
    static constexpr uint32_t kFetchAhead = 8;
    std::vector<CHLO*> m_updateOrder;
    std::vector<uint32_t> m_listStart;
    bool m_orderStale = true;
    // The object whose Process the flat walk is running; null at any other time.
    CHLO* m_walkCurrent = nullptr;
    bool m_linkAtEnd = false;
    std::vector<TypeCallback> m_installCallbacks;
    std::vector<TypeCallback> m_preUpdateCallbacks;
    Factory m_factory = nullptr;
    SaveCallback m_saveCallback = nullptr;
    std::vector<CHLO*> m_lookup;
    std::vector<std::unique_ptr<_HLODEF>> m_freeRecords;
};

// Null outside the game's lifetime.
extern CHLOManager* g_pHLOManager;

// The environment reader's object-factory callback: CreateHLO on the manager (null without one).
CHLO* CreateHLOFromEnvironment(_HLODEF* def);

// A creation record taken from the manager's pool for the time of a scope (a heap record when
// there is no manager).
class HLODefLease {
public:
    HLODefLease();
    ~HLODefLease();
    HLODefLease(const HLODefLease&) = delete;
    HLODefLease& operator=(const HLODefLease&) = delete;
    _HLODEF& operator*() const { return *m_record; }
    _HLODEF* operator->() const { return m_record; }
    _HLODEF* get() const { return m_record; }

private:
    _HLODEF* m_record;
    bool m_pooled;
};
