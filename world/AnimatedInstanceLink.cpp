/*
 * Holds the link through which the world reaches animated instances, and two of the answers given
 * while none is installed. The pointer is looked up on each call of AnimatedInstanceLink, so
 * installing or removing a link takes effect at the next call. The list of reported objects is
 * separate and outlives a change of link.
 */
#include "world/AnimatedInstanceLink.h"

#include "Core/DebugMessage.h"
#include "Core/FastAllocator.h"
#include "Core/MemTrack.h"
#include "world/EnvObject.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace animlink {

CAnimatedInstanceLink s_defaults;
CAnimatedInstanceLink* s_installed = nullptr;
std::vector<const CEnvObject*> s_reported;

}  // namespace animlink

int CAnimatedInstanceLink::AllocatePool(const char* name, int /*defaultSize*/, uint32_t /*heapTag*/,
                                        const char** cursor, uint32_t /*alignment*/) {
    int size = 0;
    if (cursor != nullptr && *cursor != nullptr) FasReadPoolLine(cursor, name, &size);
    return 1;
}

int CAnimatedInstanceLink::DescribePool(char* out, size_t outSize) const {
    // No animated instance is made without animation: the level needs none.
    return std::snprintf(out, outSize, "\"%s\" %d\n", "UNKNOWN_RELEASE", 0);
}

CAnimatedInstanceLink& AnimatedInstanceLink() {
    return animlink::s_installed != nullptr ? *animlink::s_installed : animlink::s_defaults;
}

void SetAnimatedInstanceLink(CAnimatedInstanceLink* link) { animlink::s_installed = link; }

void ResetAnimatedInstanceReports() {
    animlink::s_reported.clear();
    // clear keeps the vector's memory; this asks for that to be given back too.
    animlink::s_reported.shrink_to_fit();
}

void ReportPlacedWithoutAnimation(const CEnvObject* object) {
    // Objects are told apart by address alone. Null counts as one more object, reported once as
    // "?".
    if (std::find(animlink::s_reported.begin(), animlink::s_reported.end(), object) != animlink::s_reported.end()) {
        return;
    }
    MEM_OWNER("AnimatedInstanceLink", "ReportPlacedWithoutAnimation");
    animlink::s_reported.push_back(object);
    DebugMessage("hierarchical object %s placed without animation", object != nullptr ? object->GetName().c_str() : "?");
}
