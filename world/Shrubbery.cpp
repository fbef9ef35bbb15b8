/*
 * Parses the garden section of a level's text into a table of shrub kinds and a set of shrub
 * lists, leaving out a share of the shrubs according to the density. Read works strictly forward
 * through the text: kinds first, then lists, then a search for the closing word. Each stored shrub
 * points into the kind table, so the table and the lists have to be replaced together. The sway
 * motions are static and shared by all gardens, and every read draws them afresh.
 */
#include "world/Shrubbery.h"

#include "Core/DebugMessage.h"
#include "Core/MemTrack.h"
#include "Core/RandomTables.h"
#include "Core/TextScan.h"
#include "world/EnvObject.h"
#include "world/Environment.h"

#include <cstring>

SwayMotion CShrubbery::s_motions[kSwayMotions];

namespace shrubbery {

constexpr size_t kWordSize = 64;
constexpr size_t kNameSize = 256;
// The shortest shrub record: five numbers of at least one character and a blank.
constexpr long kShortestShrub = 10;

// A count read from the text, bounded by what the text left can hold.
int32_t BoundedCount(int32_t count, const char* cursor, const char* end, long bytesEach, const char* what)
{
    // The division rounds down and the one added admits a last record with no blank after it: nine
    // characters left, as in "1 2 3 4 5", still give 9 / 10 + 1 = 1 shrub.
    const long room = (end - cursor) / bytesEach + 1;
    if (count >= 0 && count <= room) return count;
    DebugMessage("Shrubbery section: %d %s announced, the text holds at most %ld", count, what, room);
    return count < 0 ? 0 : static_cast<int32_t>(room);
}

}  // namespace shrubbery

void CShrubList::AllocateZones(int32_t newCount)
{
    FreeZones();
    if (newCount <= 0) return;
    MEM_OWNER("Shrubbery", "CShrubList::AllocateZones");
    nodes = new CShrubListNode[static_cast<size_t>(newCount)];
    count = newCount;
}

void CShrubList::FreeZones()
{
    // Deleting the nodes runs their destructors, which free each list's shrubs.
    delete[] nodes;
    nodes = nullptr;
    count = 0;
}

CShrubbery::~CShrubbery() { FreeKinds(); }

// Frees the table but not the environment objects it points to. Shrubs still in the lists hold
// pointers into this array, so the lists must be replaced before they are used again.
void CShrubbery::FreeKinds()
{
    delete[] m_kinds;
    m_kinds = nullptr;
    m_kindCount = 0;
}

const ShrubKind* CShrubbery::GetKind(int32_t index) const
{
    return index >= 0 && index < m_kindCount ? &m_kinds[index] : nullptr;
}

const CShrubListNode* CShrubbery::GetList(int32_t index) const
{
    return index >= 0 && index < m_lists.count ? &m_lists.nodes[index] : nullptr;
}

int CShrubbery::Read(const char** cursor, const char* end, int32_t version, float farFog)
{
    using namespace shrubbery;
    for (SwayMotion& m : s_motions) {
        m.phase = RandFloat(359.0f);
        m.rate = RandFloatRange(55.0f, 65.0f);
        m.amplitude = RandFloatRange(0.4f, 1.0f);
        const float r = RandFloat(1.0f);
        m.axis = FVEC3{r, 0.0f, 1.0f - r * r};
        m.offset = FVEC3{};
        // Alpha starts at FF and each colour channel gets its own draw, 0.96 * 255 cut to 244 at
        // the lowest, so plants differ slightly in shade.
        uint32_t tint = 0xFF000000u;
        for (int shift = 16; shift >= 0; shift -= 8)
            tint |= static_cast<uint32_t>(RandFloatRange(0.96f, 1.0f) * 255.0f) << shift;
        m.tint = tint;
    }
    char word[kWordSize];
    sscanf1(cursor, "%s", word);
    int32_t kindCount = 0, listCount = 0;
    sscanf1(cursor, "%d %d", &kindCount, &listCount);
    kindCount = BoundedCount(kindCount, *cursor, end, 2, "kinds");
    listCount = BoundedCount(listCount, *cursor, end, 2, "lists");

    FreeKinds();
    if (kindCount > 0) {
        MEM_OWNER("Shrubbery", "CShrubbery::Read");
        m_kinds = new ShrubKind[static_cast<size_t>(kindCount)];
        m_kindCount = kindCount;
    }
    for (int32_t k = 0; k < kindCount; ++k) {
        char name[kNameSize];
        name[0] = '\0';
        if (TextLeft(*cursor, end)) ReadLabelledString(cursor, nullptr, name, sizeof name);
        CEnvObject* object = nullptr;
        // An object already in the environment is reused and only an unknown name is loaded. A
        // kind without an object keeps its slot, so the kind numbers in the shrub records still
        // match.
        if (g_pEnvironment != nullptr && name[0] != '\0') {
            object = g_pEnvironment->FindEnvObject(name);
            if (object == nullptr) object = g_pEnvironment->LoadObjectByType(-1, name);
        }
        m_kinds[k].object = object;
        if (version >= 98) {
            sscanf1(cursor, "%f", &m_kinds[k].drawDistance);
        } else {
            m_kinds[k].drawDistance = farFog * 0.5f;
        }
    }

    m_lists.AllocateZones(listCount);
    // The remainder is carried from one list to the next, so short lists are thinned too. At
    // density 0.75 each shrub adds 0.25 and every fourth one is dropped.
    float remainder = 0.0f;
    const float dropShare = 1.0f - m_density;
    for (int32_t l = 0; l < listCount; ++l) {
        int32_t n = 0;
        if (TextLeft(*cursor, end)) sscanf1(cursor, "%d", &n);
        n = BoundedCount(n, *cursor, end, kShortestShrub, "shrubs");
        CShrubListNode& node = m_lists.nodes[l];
        // Predicts how many shrubs the loop below keeps. With a share of 0.25, ten shrubs and no
        // remainder give 10 - 2 = 8 and leave 0.5 over; ten more then give 10 - 3 = 7.
        int32_t room = n - static_cast<int32_t>(dropShare * static_cast<float>(n) + remainder);
        if (room < 0) room = 0;
        if (room > n) room = n;
        if (room > 0) {
            MEM_OWNER("Shrubbery", "CShrubbery::Read");
            node.shrubs = new CShrub[static_cast<size_t>(room)];
        }
        // Every record is parsed in full, even one that is then dropped, because the next record
        // starts where this one ends.
        for (int32_t i = 0; i < n && TextLeft(*cursor, end); ++i) {
            CShrub shrub;
            sscanf1(cursor, "%f %f %f", &shrub.position.x, &shrub.position.y, &shrub.position.z);
            if (version >= 56) {
                int32_t flags = 0;
                sscanf1(cursor, "%d", &flags);
                shrub.flags = static_cast<uint32_t>(flags);
            } else {
                shrub.flags = SHRUBF_SWAYS;
            }
            if (version >= 55) {
                sscanf1(cursor, "%f %f %f", &shrub.rotation.x, &shrub.rotation.y, &shrub.rotation.z);
            } else {
                sscanf1(cursor, "%f", &shrub.rotation.z);
            }
            int32_t kind = 0;
            sscanf1(cursor, "%f %d", &shrub.scale, &kind);
            // The low four bits from the file are replaced by a random motion number from 0 to 15.
            shrub.flags = (shrub.flags & ~SHRUBF_MOTION) | static_cast<uint32_t>(RandIntBelow(kSwayMotions));
            remainder += dropShare;
            if (remainder >= 1.0f) {
                remainder -= 1.0f;
                continue;
            }
            shrub.kind = GetKind(kind);
            if (shrub.kind == nullptr) {
                DebugMessage("Shrubbery section: kind %d is not in the table of %d; the shrub is dropped", kind,
                             m_kindCount);
                continue;
            }
            // Rounding can make a list keep one more than its room; never past it.
            if (node.count < room) node.shrubs[node.count++] = shrub;
        }
    }
    // Skips whatever is left when a count was cut down. Clearing the word before each read makes
    // the loop stop at the end of the text as well.
    do {
        word[0] = '\0';
        if (TextLeft(*cursor, end)) sscanf1(cursor, "%s", word);
    } while (word[0] != '\0' && std::strcmp(word, "ENDGARDEN") != 0);
    if (word[0] == '\0') DebugMessage("Shrubbery section: the text ends before \"ENDGARDEN\"");
    if (TextLeft(*cursor, end)) sscanf1(cursor, "%s", word);
    return 1;
}
