// One key of the per-user settings store, opened or created under a root, with the status of
// the last operation. Operations never raise errors: the result and the status tell the caller
// what happened, and callers fall back to their defaults.
#pragma once

#include "platform/os/Os.h"

#include <cstddef>
#include <cstdint>

class CRegistryKey {
public:
    enum Status : int {
        STATUS_OK = 1,
        STATUS_NOT_OPEN = -1,
        STATUS_OPEN_FAILED = -2,
        STATUS_CREATE_FAILED = -3,
        STATUS_READ_FAILED = -4,
        STATUS_WRITE_FAILED = -5,
    };
    // Longest key path kept; a longer one cannot name a key of the store.
    static constexpr size_t kPathSize = 256;

    CRegistryKey() = default;
    virtual ~CRegistryKey();
    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // Opens an existing key (closing any open one first). 1, or 0 with status -2.
    int Open(plat::RegRoot root, const char* path);
    // Opens the key, creating it and its parents when missing. 1, or 0 with status -3.
    int Create(plat::RegRoot root, const char* path);

    // 1 with the value, or 0 (status -4; -1 without a key) leaving the value untouched.
    int QueryDWORD(const char* name, uint32_t* value);
    // Reads a text of at most size bytes including its terminating 0; a longer text fails.
    int QueryString(const char* name, char* buffer, size_t size);
    int SetDWORD(const char* name, uint32_t value);
    int SetString(const char* name, const char* text);
    // 1, or 0 with status -1 when no key is open.
    int Close();

    int GetStatus() const { return m_status; }
    bool IsOpen() const { return m_open; }
    plat::RegRoot GetRoot() const { return m_root; }
    const char* GetPath() const { return m_path; }

private:
    int Fail(int status) { m_status = status; return 0; }
    bool StorePath(plat::RegRoot root, const char* path);

    plat::RegRoot m_root = plat::RegRoot::LocalMachine;
    // The original kept a pointer to the caller's text; a copy cannot dangle.
    char m_path[kPathSize] = {};
    bool m_open = false;
    int m_status = STATUS_NOT_OPEN;
};
