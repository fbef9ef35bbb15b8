/*
 * Fills the name table from a byte reader and finds names by a linear search in file order.
 */
#include "media/sound/InformationBank.h"

#include "Core/ByteStream.h"

bool CInformationBank::Load(ByteReader& file) {
    const uint32_t count = file.U32();
    // Each sample needs at least its id and its name length.
    if (file.Failed() || !file.CanRead(count, 8)) return false;
    m_samples.clear();
    m_samples.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        Sample sample;
        sample.id = file.U32();
        const uint32_t length = file.U32();
        // Checked before the resize, so a damaged length never sizes the string. Pairs read before
        // a failure stay in the table.
        if (file.Failed() || length > kMaxNameLength || length > file.Remaining()) return false;
        sample.name.resize(length);
        file.Bytes(sample.name.data(), length);
        m_samples.push_back(std::move(sample));
    }
    return file.Ok();
}

const char* CInformationBank::FindName(uint32_t sampleId) const {
    for (const Sample& sample : m_samples) {
        if (sample.id == sampleId) return sample.name.c_str();
    }
    return nullptr;
}
