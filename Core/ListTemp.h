// The intrusive doubly linked list that managers keep their records in (texture pages,
// materials, regions, scenes). Each node owns one T, made with the node and deleted with it. A
// list is known by any of its nodes; its head is the node without a previous node.
//
// Nodes are made with a tracked new and handed to Append; DeleteList deletes every node of the
// list, the one it is called on included.
#pragma once

#include "Core/MemTrack.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace list_temp {

// The name of T as the compiler spells it, taken from the function's own signature.
template <typename T>
constexpr std::string_view TypeName() {
    const std::string_view signature = __PRETTY_FUNCTION__;
    const size_t start = signature.find("T = ") + 4;
    const size_t end = signature.find_first_of(";]", start);
    return signature.substr(start, end - start);
}

// "ListNode<type>" followed by the method, so that "memory.log" tells the lists of different
// node types apart. One constant text per node type and method: the memory tracker keeps owner
// texts by their address.
template <typename T, size_t N>
constexpr std::array<char, 10 + TypeName<T>().size() + N> OwnerText(const char (&method)[N]) {
    std::array<char, 10 + TypeName<T>().size() + N> text{};
    size_t at = 0;
    for (char c : std::string_view("ListNode<")) text[at++] = c;
    for (char c : TypeName<T>()) text[at++] = c;
    text[at++] = '>';
    for (size_t i = 0; i < N; ++i) text[at++] = method[i];
    return text;
}

template <typename T> inline constexpr auto kCtorOwner = OwnerText<T>("::__ctor");
template <typename T> inline constexpr auto kDtorOwner = OwnerText<T>("::~__dtor");
template <typename T> inline constexpr auto kDeleteListOwner = OwnerText<T>("::DeleteList");

}  // namespace list_temp

template <typename T>
class ListNode {
public:
    ListNode() {
        MEM_OWNER("ListTemp", list_temp::kCtorOwner<T>.data());
        m_data = new T;
    }
    ~ListNode() {
        MEM_OWNER("ListTemp", list_temp::kDtorOwner<T>.data());
        delete m_data;
    }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    // Links this node after the tail of the list that anyNode belongs to. A node that is still
    // linked somewhere is taken out first, so a list never closes into a loop.
    void Append(ListNode* anyNode) {
        if (anyNode == nullptr || anyNode == this) return;
        Unlink();
        ListNode* tail = anyNode;
        while (tail->m_next != nullptr) tail = tail->m_next;
        tail->m_next = this;
        m_prev = tail;
        m_next = nullptr;
    }

    // The n-th node counted from the head (0 is the head); null when the list is shorter.
    ListNode* GetNth(int n) {
        if (n < 0) return nullptr;
        ListNode* node = GetHead();
        while (node != nullptr && n-- > 0) node = node->m_next;
        return node;
    }

    // Takes this node out of its list, joining its neighbours; the node keeps its T.
    void Unlink() {
        if (m_prev != nullptr) m_prev->m_next = m_next;
        if (m_next != nullptr) m_next->m_prev = m_prev;
        m_prev = nullptr;
        m_next = nullptr;
    }

    // Deletes every node of the list with its T, this node too.
    void DeleteList() {
        ListNode* node = GetHead();
        while (node != nullptr) {
            ListNode* next = node->m_next;
            MEM_OWNER("ListTemp", list_temp::kDeleteListOwner<T>.data());
            delete node;
            node = next;
        }
    }

    ListNode* GetHead() {
        ListNode* node = this;
        while (node->m_prev != nullptr) node = node->m_prev;
        return node;
    }
    ListNode* GetTail() {
        ListNode* node = this;
        while (node->m_next != nullptr) node = node->m_next;
        return node;
    }

    ListNode* Prev() const { return m_prev; }
    ListNode* Next() const { return m_next; }
    T* Data() const { return m_data; }

private:
    ListNode* m_prev = nullptr;
    ListNode* m_next = nullptr;
    T* m_data = nullptr;
};
