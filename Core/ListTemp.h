// The intrusive doubly linked list that managers keep their records in (texture pages,
// materials, regions, scenes). Each node owns one T, made with the node and deleted with it. A
// list is known by any of its nodes; its head is the node without a previous node.
//
// Nodes are made with a tracked new and handed to Append; DeleteList deletes every node of the
// list, the one it is called on included.
#pragma once

#include "Core/MemTrack.h"

template <typename T>
class ListNode {
public:
    ListNode() {
        MEM_OWNER("ListTemp", "ListNode<T>::__ctor");
        m_data = new T;
    }
    ~ListNode() {
        MEM_OWNER("ListTemp", "ListNode<T>::~__dtor");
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
            MEM_OWNER("ListTemp", "ListNode<T>::DeleteList");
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
