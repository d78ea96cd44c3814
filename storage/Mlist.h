// TMList: a doubly linked list with one cursor, holding the database list.
// The list owns its nodes, never the items they point at: freeing an item is
// its owner's task. Not thread-safe.
#pragma once

#include <cstdint>

template <class T>
class TMList {
 public:
  struct Node {
    T* Item = nullptr;
    Node* Next = nullptr;
    Node* Prev = nullptr;
  };

  TMList() = default;
  TMList(const TMList&) = delete;
  TMList& operator=(const TMList&) = delete;
  ~TMList() { Clear(); }

  // Appends a node after the tail. The cursor is not moved: an item added
  // while the cursor stands on the last node is not reached by Next.
  Node* Add(T* item) {
    Node* node = new Node{item, nullptr, Tail};
    if (Tail != nullptr) {
      Tail->Next = node;
    } else {
      Head = node;
    }
    Tail = node;
    ++NodeCount;
    ++Position;
    CurrentItemCopy = item;
    return node;
  }

  // The head's item, making the head the current node; nullptr on an empty
  // list, which changes nothing.
  T* First() {
    if (Head == nullptr) return nullptr;
    Visit(Head);
    Position = 0;
    return Head->Item;
  }

  // The item of the node after the current one; nullptr at the end, which
  // changes nothing (the index stays).
  T* Next() {
    if (CursorNext == nullptr) return nullptr;
    Visit(CursorNext);
    ++Position;
    return CurrentNode->Item;
  }

  std::int32_t Count() const { return NodeCount; }
  // Position of the node added or visited last; -1 when none since
  // construction or Clear.
  std::int32_t Index() const { return Position; }
  // The item of the node added or visited last.
  T* CurrentItem() const { return CurrentItemCopy; }

  // Frees every node; the items are left alone. Afterwards the list is as
  // after construction, so a walk in progress ends (Next gives nullptr).
  void Clear() {
    for (Node* node = Head; node != nullptr;) {
      Node* next = node->Next;
      delete node;
      node = next;
    }
    Head = Tail = CursorNext = CurrentNode = nullptr;
    CurrentItemCopy = nullptr;
    NodeCount = 0;
    Position = -1;
  }

 private:
  void Visit(Node* node) {
    CurrentNode = node;
    CursorNext = node->Next;
    CurrentItemCopy = node->Item;
  }

  Node* Head = nullptr;
  Node* Tail = nullptr;
  Node* CursorNext = nullptr;    // the node Next visits; nullptr at the end
  Node* CurrentNode = nullptr;   // visited last by First or Next
  T* CurrentItemCopy = nullptr;  // item of the node added or visited last
  std::int32_t NodeCount = 0;
  std::int32_t Position = -1;
};
