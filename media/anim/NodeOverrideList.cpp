/*
 * Hands out override entries in order from a fixed array and keys them by node name hash.
 */
#include "media/anim/NodeOverrideList.h"

#include "Core/DebugMessage.h"
#include "Core/Hash.h"

void CNodeOverride::SetName(const char* nodeName) { nodeHash = CalcHash(nodeName); }

int CNodeOverrideList::Add() {
    if (count >= kMaxEntries) {
        DebugMessage("Node override list is full (%d entries)", kMaxEntries);
        return -1;
    }
    // The entry is not reset: after Clear it still holds its earlier hash, flag and matrix.
    return count++;
}
