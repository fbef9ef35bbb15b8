/*
 * Reads and writes values of one settings key. No handle is kept: Open and Create store the root
 * and path and raise a flag, and each query or write passes that root and path to the platform
 * layer again. Queries and writes fail while the flag is down.
 */
#include "Core/RegistryKey.h"

#include <cstring>
#include <string>

CRegistryKey::~CRegistryKey()
{
    Close();
}

bool CRegistryKey::StorePath(plat::RegRoot root, const char* path)
{
    // A path of 255 characters is the longest that fits with its 0; a rejected one leaves the old
    // root and path in place.
    if (!path || std::strlen(path) >= kPathSize) return false;
    m_root = root;
    std::strcpy(m_path, path);
    return true;
}

int CRegistryKey::Open(plat::RegRoot root, const char* path)
{
    if (m_open) Close();
    // The path is stored before the key is looked up, so after a failed lookup GetPath gives the
    // new path while IsOpen is false.
    if (!StorePath(root, path) || !plat::RegKeyExists(root, m_path)) return Fail(STATUS_OPEN_FAILED);
    m_open = true;
    m_status = STATUS_OK;
    return 1;
}

int CRegistryKey::Create(plat::RegRoot root, const char* path)
{
    if (m_open) Close();
    if (!StorePath(root, path) || !plat::RegCreateKey(root, m_path)) return Fail(STATUS_CREATE_FAILED);
    m_open = true;
    m_status = STATUS_OK;
    return 1;
}

int CRegistryKey::QueryDWORD(const char* name, uint32_t* value)
{
    if (!m_open) return Fail(STATUS_NOT_OPEN);
    uint32_t read = 0;
    if (!name || !value || plat::RegQueryDword(m_root, m_path, name, read) != plat::RegResult::Ok)
        return Fail(STATUS_READ_FAILED);
    *value = read;
    m_status = STATUS_OK;
    return 1;
}

int CRegistryKey::QueryString(const char* name, char* buffer, size_t size)
{
    if (!m_open) return Fail(STATUS_NOT_OPEN);
    std::string text;
    if (!name || !buffer || plat::RegQueryString(m_root, m_path, name, text) != plat::RegResult::Ok)
        return Fail(STATUS_READ_FAILED);
    // Like the registry, a value that does not fit with its 0 is not read at all.
    if (text.size() + 1 > size) return Fail(STATUS_READ_FAILED);
    // A text of 4 characters needs a size of at least 5. The buffer is written only here, so a
    // failed query leaves it as it was.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    m_status = STATUS_OK;
    return 1;
}

int CRegistryKey::SetDWORD(const char* name, uint32_t value)
{
    if (!m_open) return Fail(STATUS_NOT_OPEN);
    if (!name || !plat::RegSetDword(m_root, m_path, name, value)) return Fail(STATUS_WRITE_FAILED);
    m_status = STATUS_OK;
    return 1;
}

int CRegistryKey::SetString(const char* name, const char* text)
{
    if (!m_open) return Fail(STATUS_NOT_OPEN);
    if (!name || !text || !plat::RegSetString(m_root, m_path, name, text))
        return Fail(STATUS_WRITE_FAILED);
    m_status = STATUS_OK;
    return 1;
}

int CRegistryKey::Close()
{
    if (!m_open) return Fail(STATUS_NOT_OPEN);
    // Root and path stay readable after closing; only the flag drops.
    m_open = false;
    m_status = STATUS_OK;
    return 1;
}
