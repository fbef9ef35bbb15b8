/*
 * Owns the game's objects, keeps them in linked lists and runs the active ones each frame. An
 * object's active flag, player and type choose its list, so a change to one of them has to be
 * framed by Unlink before and Link after. Update walks a flat copy of the active lists while it is
 * current; ListsChanging marks the copy stale and turns a running walk over to the links and
 * m_updateCursor. Identifiers are answered from a table built on demand, with a search of the
 * lists behind it. Creation records are pooled here and borrowed through HLODefLease.
 */
#include "objects/HLOManager.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "objects/HLO.h"
#include "objects/HLODef.h"
#include "world/EnvInstance.h"
#include "world/LadderList.h"

CHLOManager* g_pHLOManager = nullptr;

CHLOManager::CHLOManager(int players, int types)
    : m_players(players > 0 ? players : 0), m_types(types > 0 ? types : 0)
{
    MEM_OWNER("HLOManager", "CHLOManager::CHLOManager");
    // One list per player and type in each table; counts below zero were turned into 0 and give no
    // lists.
    const size_t lists = static_cast<size_t>(m_players) * static_cast<size_t>(m_types);
    m_active.assign(lists, nullptr);
    m_inactive.assign(lists, nullptr);
    m_installCallbacks.assign(static_cast<size_t>(m_types), nullptr);
    m_preUpdateCallbacks.assign(static_cast<size_t>(m_types), nullptr);
}

CHLOManager::~CHLOManager() { PurgeHLOs(); }

CHLO*& CHLOManager::Head(bool active, int player, int type)
{
    std::vector<CHLO*>& table = active ? m_active : m_inactive;
    // Lists of one player lie together: with 3 types, player 2 and type 1 land at 2 * 3 + 1 = 7.
    // Nothing is checked here, so callers must have the player and type in range.
    return table[static_cast<size_t>(player) * static_cast<size_t>(m_types) + static_cast<size_t>(type)];
}

CHLO* CHLOManager::GetActiveList(int player, int type) const
{
    // A player or type out of range reads as an empty list, which lets the walks below go without
    // checks of their own.
    if (player < 0 || player >= m_players || type < 0 || type >= m_types) return nullptr;
    return m_active[static_cast<size_t>(player * m_types + type)];
}

CHLO* CHLOManager::GetInactiveList(int player, int type) const
{
    if (player < 0 || player >= m_players || type < 0 || type >= m_types) return nullptr;
    return m_inactive[static_cast<size_t>(player * m_types + type)];
}

// ---- Lists ----

void CHLOManager::Link(CHLO* hlo)
{
    // Must come before a Next is written, because a running flat walk takes its cursor from the
    // running object's old link.
    ListsChanging();
    CHLO*& head = Head((hlo->Flags & HLOF_ACTIVE) != 0, hlo->Player, hlo->Type);
    // A negative priority goes straight to the head, ahead of the sorted objects. Later objects of
    // priority 0 or more stop at such a head and are put before it.
    if (hlo->Priority < 0 || head == nullptr) {
        hlo->Next = head;
        head = hlo;
        return;
    }
    // Descending priority; among equal priorities the newest comes first (last while linking at
    // the end).
    CHLO** link = &head;
    // Adding a 3 to the list 5, 3, 1 puts it before the old 3, or behind it while m_linkAtEnd is
    // set.
    while (*link != nullptr && (hlo->Priority < (*link)->Priority || (m_linkAtEnd && hlo->Priority == (*link)->Priority)))
        link = &(*link)->Next;
    hlo->Next = *link;
    *link = hlo;
}

// Searches the list that the object's present flag, player and type point to, so these may change
// only afterwards. The removed object keeps its Next; false means it was not in that list.
bool CHLOManager::Unlink(CHLO* hlo)
{
    ListsChanging();
    // An object whose player or type has no list can still get here; without the test Head would
    // index outside the table.
    if (hlo->Player >= m_players || hlo->Type < 0 || hlo->Type >= m_types) return false;
    CHLO** link = &Head((hlo->Flags & HLOF_ACTIVE) != 0, hlo->Player, hlo->Type);
    while (*link != nullptr && *link != hlo) link = &(*link)->Next;
    if (*link == nullptr) return false;
    *link = hlo->Next;
    return true;
}

void CHLOManager::PurgeHLOs()
{
    // Gathered first in the deleting order, so that each deletion finds its lists empty.
    std::vector<CHLO*> doomed;
    for (const std::vector<CHLO*>* table : {&m_active, &m_inactive}) {
        for (CHLO* head : *table) {
            for (CHLO* hlo = head; hlo != nullptr; hlo = hlo->Next) doomed.push_back(hlo);
        }
    }
    // Stops a flat walk from going on through the copy, whose objects are about to be deleted.
    ListsChanging();
    for (CHLO*& head : m_active) head = nullptr;
    for (CHLO*& head : m_inactive) head = nullptr;
    // The lookup table and the cursor would otherwise keep pointers to deleted objects.
    m_lookup.clear();
    m_lookup.shrink_to_fit();
    m_updateCursor = nullptr;
    for (CHLO* hlo : doomed) delete hlo;
}

// ---- Creating and switching ----

CHLO* CHLOManager::CreateHLO(_HLODEF& def)
{
    // Refused before the factory runs, so no object is built that would have no list.
    if (def.Player >= m_players) {
        DebugMessage("objects: a creation record for player %d is refused (players 0 to %d)", def.Player,
                     m_players - 1);
        return nullptr;
    }
    if (m_factory == nullptr) return nullptr;
    CHLO* hlo = m_factory(&def);
    if (hlo == nullptr) return nullptr;
    // The factory decides the type and player of the result, so they are checked on the object
    // itself; Link indexes the table without a check.
    if (hlo->Type < 0 || hlo->Type >= m_types || hlo->Player >= m_players) {
        DebugMessage("objects: an object of type %d for player %d has no list; it is not kept", hlo->Type,
                     hlo->Player);
        delete hlo;
        return nullptr;
    }
    Link(hlo);
    // A made object whose model carries ladder connectors is a ladder characters can climb and
    // levels switch; objects without a model (carried items) have none to offer.
    if (g_pLadderList != nullptr && hlo->Instance != nullptr) g_pLadderList->Register(hlo);
    // The object is already in its inactive list by now. The call takes it out and puts it back,
    // and its real use is to disable and hide the instance.
    if ((hlo->Flags & HLOF_ACTIVE) == 0) Deactivate(hlo);
    return hlo;
}

void CHLOManager::ShowActive(CHLO* hlo)
{
    if (hlo->Instance == nullptr) return;
    hlo->Instance->Enable();
    // An object flagged to stay hidden is enabled all the same, only not shown.
    if ((hlo->Flags & HLOF_STAYHIDDEN) == 0) hlo->Instance->SetVisible(1, 0);
}

void CHLOManager::HideInactive(CHLO* hlo)
{
    if (hlo->Instance == nullptr) return;
    hlo->Instance->Disable();
    hlo->Instance->SetVisible(0, 0);
}

void CHLOManager::Activate(CHLO* hlo)
{
    if (hlo == nullptr) return;
    // Has to precede the flag change, or the search would go through the active list and leave the
    // object linked in the inactive one.
    Unlink(hlo);
    hlo->Flags |= HLOF_ACTIVE;
    // An object attached to a parent instance is not put on the ground.
    if (hlo->ParentInstance == nullptr) hlo->FindGround();
    ShowActive(hlo);
    Link(hlo);
}

void CHLOManager::Deactivate(CHLO* hlo)
{
    if (hlo == nullptr) return;
    ListsChanging();
    // The order of these two steps matters: ListsChanging may just have set the cursor, and only
    // then can it be moved past this object. If A runs in the list A, B, C and deactivates B, the
    // cursor becomes B and then C; otherwise the walk would follow B into the inactive list.
    if (m_updateCursor == hlo) m_updateCursor = hlo->Next;
    Unlink(hlo);
    hlo->Flags &= ~HLOF_ACTIVE;
    HideInactive(hlo);
    Link(hlo);
}

void CHLOManager::SetPlayer(CHLO* hlo, int player)
{
    if (hlo == nullptr) return;
    if (player < 0 || player >= m_players) {
        DebugMessage("objects: object %d cannot go to player %d (players 0 to %d)", hlo->ID, player, m_players - 1);
        return;
    }
    // Same order as in Deactivate: fix the cursor, unlink under the old player, change the player,
    // link under the new one.
    ListsChanging();
    if (m_updateCursor == hlo) m_updateCursor = hlo->Next;
    Unlink(hlo);
    hlo->Player = static_cast<uint8_t>(player);
    Link(hlo);
}

void CHLOManager::LevelStartAll()
{
    // Brings each instance in line with its object's flag without relinking anything. The last
    // argument takes in the inactive objects.
    ForEach(-1, [](CHLO* hlo) {
        if ((hlo->Flags & HLOF_ACTIVE) != 0) {
            if (hlo->ParentInstance == nullptr) hlo->FindGround();
            ShowActive(hlo);
        } else {
            HideInactive(hlo);
        }
        return 0;
    }, 1);
}

// ---- The frame ----

// Inlined into both walks: a call around the virtual call costs the flat walk a fifth.
[[gnu::always_inline]] inline void CHLOManager::RunOne(CHLO* hlo)
{
    // Cleared before Process and set again after it, so the flag speaks of one frame only.
    hlo->Flags &= ~HLOF_MOVED;
    hlo->Process();
    // The object is read again after its Process, so a Process must not delete its own object.
    // Without an instance the moved flag stays off.
    if (hlo->Instance == nullptr) return;
    FVEC3 position;
    hlo->Instance->GetPosition(position);
    const FVEC3& last = hlo->LastPosition;
    const float radius = hlo->MoveRadius;
    bool moved;
    if (radius != 0.0f) {
        const FVEC3 d = Vec3Sub(position, last);
        // Squares are compared to save the root: with a radius of 2, a step of 1.5 gives 2.25
        // against 4 and does not count, a step of 3 gives 9 and does. A radius of 0 counts every
        // change of position.
        moved = Vec3LengthSq(d) > radius * radius;
    } else {
        moved = position.x != last.x || position.y != last.y || position.z != last.z;
    }
    if (moved) hlo->Flags |= HLOF_MOVED;
    // Stored whether or not the object counted as moved, so the radius measures a single frame's
    // step. Two steps of 1.5 in a row stay below a radius of 2 each time.
    hlo->LastPosition = position;
}

void CHLOManager::RebuildUpdateOrder()
{
    MEM_OWNER("HLOManager", "CHLOManager::RebuildUpdateOrder");
    m_updateOrder.clear();
    // One entry more than there are lists, so each list ends where the next one starts: lengths 2,
    // 0 and 3 give 0, 2, 2, 5.
    m_listStart.resize(m_active.size() + 1);
    for (size_t list = 0; list < m_active.size(); ++list) {
        m_listStart[list] = static_cast<uint32_t>(m_updateOrder.size());
        for (CHLO* hlo = m_active[list]; hlo != nullptr; hlo = hlo->Next) m_updateOrder.push_back(hlo);
    }
    // Taken before the padding is added, so the repeated pointers at the end are only fetched and
    // not run.
    m_listStart[m_active.size()] = static_cast<uint32_t>(m_updateOrder.size());
    // The walk fetches ahead without looking where the copy ends.
    if (!m_updateOrder.empty()) m_updateOrder.insert(m_updateOrder.end(), kFetchAhead, m_updateOrder.back());
    m_orderStale = false;
}

// True when the list ran to its end; false when a Process changed a list, which leaves the cursor
// where the walk goes on.
[[gnu::always_inline]] inline bool CHLOManager::RunFromUpdateOrder(int list)
{
    CHLO* const* order = m_updateOrder.data();
    const uint32_t end = m_listStart[static_cast<size_t>(list) + 1];
    for (uint32_t i = m_listStart[static_cast<size_t>(list)]; i < end; ++i) {
        // The objects lie apart in memory: fetching a few ahead (into the next lists too) lets
        // their loads overlap, which a walk along the links cannot do. The second line holds the
        // instance on most allocations.
        const char* ahead = reinterpret_cast<const char*>(order[i + kFetchAhead]);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 64);
        CHLO* hlo = order[i];
        // Tells ListsChanging that a flat walk is under way and which object it is at.
        m_walkCurrent = hlo;
        RunOne(hlo);
        // A null here means a list changed during RunOne. The rest of the copy can no longer be
        // used, and m_updateCursor names the object to go on with.
        if (m_walkCurrent == nullptr) return false;
    }
    // Without this, a list change after the walk would set the cursor from an object that has
    // already run.
    m_walkCurrent = nullptr;
    return true;
}

// Called before anything relinks an object. During the flat walk the copy no longer matches the
// lists: the walk goes on along the links from the cursor it would have read before the running
// object's Process, so every change behaves as it does in a walk along the links.
void CHLOManager::ListsChanging()
{
    m_orderStale = true;
    // Either no flat walk is running or an earlier change in the same Process has already fixed
    // the cursor. A second reading would be wrong, because the running object may have been
    // relinked and its Next may lead elsewhere.
    if (m_walkCurrent == nullptr) return;
    m_updateCursor = m_walkCurrent->Next;
    m_walkCurrent = nullptr;
}

void CHLOManager::Update()
{
    // Frames in which nothing was relinked since the last rebuild reuse the copy as it is.
    if (m_orderStale) RebuildUpdateOrder();
    const int lists = m_players * m_types;
    for (int list = 0; list < lists; ++list) {
        CHLO* hlo = m_active[static_cast<size_t>(list)];
        if (hlo == nullptr) continue;
        // The remainder gives the type back from the list index: with 3 types, list 7 belongs to
        // type 1. The callback runs once per non-empty list and gets only its head.
        if (TypeCallback pre = m_preUpdateCallbacks[static_cast<size_t>(list % m_types)]) {
            pre(hlo);
            // The callback may have changed the list, so the head is read again.
            hlo = m_active[static_cast<size_t>(list)];
        }
        // Once a list has changed, the remaining lists of this frame are walked along the links as
        // well; the copy is rebuilt at the next Update.
        if (!m_orderStale) {
            if (RunFromUpdateOrder(list)) continue;
            hlo = m_updateCursor;
        }
        for (; hlo != nullptr; hlo = m_updateCursor) {
            // Set before the object runs, so that it may leave its list during Process.
            // Deactivate, SetPlayer and Forget push the cursor on when they remove the object it
            // points to.
            m_updateCursor = hlo->Next;
            RunOne(hlo);
        }
        m_updateCursor = nullptr;
    }
}

// ---- Identifiers ----

CHLO* CHLOManager::FindHLO(int32_t id) const
{
    // -1 marks an object without an identifier and may occur many times, so it is not searched
    // for.
    if (id == -1) return nullptr;
    for (int player = 0; player < m_players; ++player) {
        for (int type = 0; type < m_types; ++type) {
            for (CHLO* hlo = GetActiveList(player, type); hlo != nullptr; hlo = hlo->Next)
                if (hlo->ID == id) return hlo;
            for (CHLO* hlo = GetInactiveList(player, type); hlo != nullptr; hlo = hlo->Next)
                if (hlo->ID == id) return hlo;
        }
    }
    return nullptr;
}

CHLO* CHLOManager::GetHLO(int32_t id) const
{
    if (id == -1) return nullptr;
    if (!m_lookup.empty() && id >= 0 && static_cast<uint32_t>(id) < m_lookup.size()) {
        CHLO* slot = m_lookup[static_cast<size_t>(id)];
        // The slot is believed only if its object still has this identifier, as it may have
        // changed since the table was built. Otherwise the lists are searched, which also finds
        // later objects and those flagged to stay out of the table.
        if (slot != nullptr && slot->ID == id) return slot;
    }
    return FindHLO(id);
}

int32_t CHLOManager::GetNextFreeID() const
{
    // With no objects, or none numbered, the answer is 0. Gaps are not filled: identifiers 0 and 4
    // give 5.
    int32_t highest = -1;
    ForEach(-1, [&highest](CHLO* hlo) {
        if (hlo->ID > highest) highest = hlo->ID;
        return 0;
    }, 1);
    return highest + 1;
}

void CHLOManager::AssignIDs()
{
    // Read once and then counted up, so the new numbers stay above those in use: with 0 and 4
    // taken, two unnumbered objects get 5 and 6.
    int32_t next = GetNextFreeID();
    for (int player = 0; player < m_players; ++player) {
        for (int type = 0; type < m_types; ++type) {
            for (CHLO* hlo = GetActiveList(player, type); hlo != nullptr; hlo = hlo->Next)
                if (hlo->ID == -1) hlo->ID = next++;
            for (CHLO* hlo = GetInactiveList(player, type); hlo != nullptr; hlo = hlo->Next)
                if (hlo->ID == -1) hlo->ID = next++;
        }
    }
}

int CHLOManager::BuildIDLookupArray()
{
    m_lookup.clear();
    uint32_t highest = 0;
    auto findHighest = [&highest](CHLO* hlo) {
        // Compared as unsigned: a negative identifier other than -1 becomes a huge number, -2 for
        // instance 4294967294.
        if (hlo->ID != -1 && static_cast<uint32_t>(hlo->ID) > highest) highest = static_cast<uint32_t>(hlo->ID);
        return 0;
    };
    ForEach(-1, findHighest, 1);
    // The table is left empty in this case, and GetHLO falls back to searching the lists.
    if (highest > kLookupLimit) return 0;
    MEM_OWNER("HLOManager", "CHLOManager::BuildIDLookupArray");
    m_lookup.assign(static_cast<size_t>(highest) + 1, nullptr);
    ForEach(-1, [this](CHLO* hlo) {
        if (hlo->ID == -1 || (hlo->Flags & HLOF_NOLOOKUP) != 0) return 0;
        CHLO*& slot = m_lookup[static_cast<size_t>(static_cast<uint32_t>(hlo->ID))];
        // Among objects sharing an identifier the first one visited keeps the slot, and active
        // objects are visited before inactive ones.
        if (slot == nullptr) slot = hlo;
        return 0;
    }, 1);
    HighestID = highest;
    return 1;
}

int32_t CHLOManager::GetIDFromScriptName(uint32_t hash) const
{
    const CHLO* found = nullptr;
    ForEach(-1, [hash, &found](CHLO* hlo) {
        if (hlo->ScriptNameHash != hash) return 0;
        found = hlo;
        return 1;
    }, 1);
    // -1 is the answer both when no name matches and when the matching object has no identifier
    // yet.
    return found != nullptr ? found->ID : -1;
}

CHLO* CHLOManager::FindByScriptName(uint32_t hash) const
{
    for (int player = 0; player < m_players; ++player) {
        for (int type = 0; type < m_types; ++type) {
            for (CHLO* hlo = GetActiveList(player, type); hlo != nullptr; hlo = hlo->Next)
                if (hlo->ScriptNameHash == hash) return hlo;
            for (CHLO* hlo = GetInactiveList(player, type); hlo != nullptr; hlo = hlo->Next)
                if (hlo->ScriptNameHash == hash) return hlo;
        }
    }
    return nullptr;
}

// ---- Walks ----

int CHLOManager::ForEach(int player, const Visitor& visit, int includeInactive) const
{
    const int first = player < 0 ? 0 : player;
    // A player beyond the last gives -1 here, so the loop below has no round to run.
    const int last = player < 0 ? m_players - 1 : (player < m_players ? player : -1);
    for (int pass = 0; pass < (includeInactive != 0 ? 2 : 1); ++pass) {
        for (int p = first; p <= last; ++p) {
            for (int type = 0; type < m_types; ++type) {
                CHLO* hlo = pass == 0 ? GetActiveList(p, type) : GetInactiveList(p, type);
                while (hlo != nullptr) {
                    // Read ahead of the visit so that the visitor may unlink or delete the object
                    // it is given, though not the one after it. A non-zero answer ends the walk
                    // and is passed on to the caller.
                    CHLO* next = hlo->Next;
                    if (const int answer = visit(hlo)) return answer;
                    hlo = next;
                }
            }
        }
    }
    return 0;
}

// Covers active objects only, and the visitor's answer cannot end the walk early.
void CHLOManager::ForEachOfType(int type, const Visitor& visit) const
{
    for (int player = 0; player < m_players; ++player) {
        CHLO* hlo = GetActiveList(player, type);
        while (hlo != nullptr) {
            CHLO* next = hlo->Next;
            visit(hlo);
            hlo = next;
        }
    }
}

int CHLOManager::CountHLOs(int type, int which, int player, uint32_t mask) const
{
    int count = 0;
    for (int p = 0; p < m_players; ++p) {
        if (player >= 0 && p != player) continue;
        for (int pass = 0; pass < 2; ++pass) {
            // The lowest bit of which asks for active objects and the next for inactive ones, so 3
            // counts both.
            if ((which & (pass == 0 ? 0x1 : 0x2)) == 0) continue;
            for (CHLO* hlo = pass == 0 ? GetActiveList(p, type) : GetInactiveList(p, type); hlo != nullptr;
                 hlo = hlo->Next) {
                // The mask leaves objects out by their instance flags; an object without an
                // instance is counted whatever the mask.
                if (hlo->Instance != nullptr && (hlo->Instance->flags & mask) != 0) continue;
                ++count;
            }
        }
    }
    return count;
}

int CHLOManager::CountAll() const
{
    int count = 0;
    ForEach(-1, [&count](CHLO*) {
        ++count;
        return 0;
    }, 1);
    return count;
}

void CHLOManager::SetTypeCallback(int type, TypeCallback install, TypeCallback preUpdate)
{
    if (type < 0 || type >= m_types) return;
    m_installCallbacks[static_cast<size_t>(type)] = install;
    m_preUpdateCallbacks[static_cast<size_t>(type)] = preUpdate;
    if (install == nullptr) return;
    for (int player = 0; player < m_players; ++player) {
        // Lists already filled get the install callback at once, through their head; empty ones
        // are passed over and are not called later from here.
        if (CHLO* head = GetActiveList(player, type)) install(head);
    }
}

void CHLOManager::MarkAllShapesChanged()
{
    ForEach(-1, [](CHLO* hlo) {
        hlo->MarkShapeChanged();
        return 0;
    }, 0);
}

bool CHLOManager::WalkSaved(int walkType, uint32_t mask, const std::function<bool(CHLO*)>& visit) const
{
    for (int step = 0; step < m_types; ++step) {
        // The last type goes first and the others follow in order: 4 types are visited as 3, 0, 1,
        // 2. Whatever reads the records back meets them in this order.
        const int type = step == 0 ? m_types - 1 : step - 1;
        if (walkType >= 0 && type != walkType) continue;
        for (int player = 0; player < m_players; ++player) {
            for (int pass = 0; pass < 2; ++pass) {
                CHLO* hlo = pass == 0 ? GetActiveList(player, type) : GetInactiveList(player, type);
                while (hlo != nullptr) {
                    CHLO* next = hlo->Next;
                    const bool masked = hlo->Instance != nullptr && (hlo->Instance->flags & mask) != 0;
                    // A masked object is skipped and the walk goes on; only a visitor that answers
                    // false ends it.
                    if (!masked && !visit(hlo)) return false;
                    hlo = next;
                }
            }
        }
    }
    return true;
}

bool CHLOManager::SaveHLOs(ByteWriter& out, uint32_t mask) const
{
    if (m_saveCallback == nullptr) return true;
    return WalkSaved(-1, mask, [this, &out](CHLO* hlo) { return m_saveCallback(hlo, out); });
}

// ---- Records ----

_HLODEF* CHLOManager::TakeRecord()
{
    if (m_freeRecords.empty()) {
        MEM_OWNER("HLOManager", "CHLOManager::TakeRecord");
        return new _HLODEF;
    }
    // Ownership leaves the pool before the slot is dropped, since pop_back would otherwise delete
    // the record.
    _HLODEF* record = m_freeRecords.back().release();
    m_freeRecords.pop_back();
    // Records are cleared when taken, not when given back, so those in the pool still hold their
    // old contents.
    record->Reset();
    return record;
}

void CHLOManager::GiveRecord(_HLODEF* record)
{
    if (record == nullptr) return;
    // The pool keeps at most kRecordPoolKeep records and deletes what comes beyond. Either way the
    // record no longer belongs to the caller.
    if (static_cast<int>(m_freeRecords.size()) >= kRecordPoolKeep) {
        delete record;
        return;
    }
    MEM_OWNER("HLOManager", "CHLOManager::GiveRecord");
    m_freeRecords.emplace_back(record);
}

void CHLOManager::Forget(CHLO* hlo)
{
    if (hlo == nullptr) return;
    // Takes the object out of the lists without deleting it, with the cursor fixed before the
    // unlinking as in Deactivate.
    ListsChanging();
    if (m_updateCursor == hlo) m_updateCursor = hlo->Next;
    Unlink(hlo);
    // The whole table is searched rather than the slot of the present identifier, which may differ
    // from the one the table was built with.
    for (CHLO*& slot : m_lookup)
        if (slot == hlo) slot = nullptr;
}

CHLO* CreateHLOFromEnvironment(_HLODEF* def)
{
    if (def == nullptr || g_pHLOManager == nullptr) return nullptr;
    return g_pHLOManager->CreateHLO(*def);
}

HLODefLease::HLODefLease()
    : m_record(g_pHLOManager != nullptr ? g_pHLOManager->TakeRecord() : nullptr), m_pooled(m_record != nullptr)
{
    // Without a manager the lease makes a record of its own, so m_record is set in both cases.
    if (m_record == nullptr) {
        MEM_OWNER("HLOManager", "HLODefLease::HLODefLease");
        m_record = new _HLODEF;
    }
}

HLODefLease::~HLODefLease()
{
    // A pooled record goes back only if a manager still exists; if it has gone in the meantime,
    // the lease deletes the record itself.
    if (m_pooled && g_pHLOManager != nullptr) {
        g_pHLOManager->GiveRecord(m_record);
    } else {
        delete m_record;
    }
}
