/*
 * Rewrites the cached render states in bulk, with no device calls.
 */
#include "render/StateCache.h"

void CStateCache::Reset() {
    for (uint32_t& value : m_values) value = kUnknown;
}

void CStateCache::Invert() {
    for (uint32_t& value : m_values) value = ~value;
}
