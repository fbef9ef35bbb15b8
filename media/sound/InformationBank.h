// The sample names of a ".sbk" file: (sample id, name) pairs that live only while the bank is
// loaded, to name missing samples in reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteReader;

class CInformationBank {
public:
    static constexpr uint32_t kMaxNameLength = 255;

    // Reads the sample count and the pairs. False for a short read, a name longer than 255
    // bytes, or a count that needs more bytes than the file has left.
    bool Load(ByteReader& file);
    // The first name with the id, or null.
    const char* FindName(uint32_t sampleId) const;
    size_t GetCount() const { return m_samples.size(); }

private:
    struct Sample {
        uint32_t id = 0;
        std::string name;
    };
    std::vector<Sample> m_samples;
};
