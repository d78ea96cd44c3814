/*
 * Checks TMList's cursor rules on four ints it only points at: an empty list, Add setting the
 * index and current item without moving the cursor, a full walk, Add during a walk, and Clear.
 */
#include "Mlist.h"

#include <gtest/gtest.h>

namespace {

class MlistTest : public ::testing::Test {
 protected:
  // Declared before List, so List is destroyed first; the list never frees them either way.
  int Items[4] = {10, 11, 12, 13};
  TMList<int> List;

  void AddItems(int count) {
    for (int i = 0; i < count; ++i) List.Add(&Items[i]);
  }
};

TEST_F(MlistTest, EmptyListChangesNothing) {
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.Index(), -1);
  EXPECT_EQ(List.First(), nullptr);
  EXPECT_EQ(List.Next(), nullptr);
  EXPECT_EQ(List.Index(), -1);
  EXPECT_EQ(List.CurrentItem(), nullptr);
}

TEST_F(MlistTest, AddAppendsWithoutMovingTheCursor) {
  TMList<int>::Node* node = List.Add(&Items[0]);
  EXPECT_EQ(node->Item, &Items[0]);
  // Add raises Position from -1 to 0 and makes its item current.
  EXPECT_EQ(List.Index(), 0);
  EXPECT_EQ(List.CurrentItem(), &Items[0]);
  EXPECT_EQ(List.Next(), nullptr) << "Add leaves the cursor where it was: nowhere";

  List.Add(&Items[1]);
  EXPECT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Index(), 1);
  EXPECT_EQ(List.CurrentItem(), &Items[1]);
  EXPECT_EQ(node->Next->Item, &Items[1]);
  EXPECT_EQ(node->Next->Prev, node);
}

TEST_F(MlistTest, WalkVisitsInOrderAndStopsAtTheEnd) {
  AddItems(3);
  std::vector<int> seen;
  std::vector<int> indexes;
  for (int* item = List.First(); item != nullptr; item = List.Next()) {
    seen.push_back(*item);
    indexes.push_back(List.Index());
    EXPECT_EQ(List.CurrentItem(), item);
  }
  EXPECT_EQ(seen, (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(List.Next(), nullptr) << "Next after the last item";
  EXPECT_EQ(List.Index(), 2) << "the index stays at the last item";
  EXPECT_EQ(List.CurrentItem(), &Items[2]);
}

TEST_F(MlistTest, AddDuringAWalk) {
  AddItems(2);
  List.First();
  List.Add(&Items[2]);  // the cursor is before the new node: Next reaches it
  EXPECT_EQ(List.Index(), 1) << "Add counts the index on from the visited position";
  // First left the cursor on the second node, so Next reaches 11 and then the node just added.
  EXPECT_EQ(List.Next(), &Items[1]);
  EXPECT_EQ(List.Next(), &Items[2]);

  List.Add(&Items[3]);  // the cursor stands on the last node: skipped
  // The Next that gave 12 set the cursor to nullptr, and Add does not reset it.
  EXPECT_EQ(List.Next(), nullptr);
  std::vector<int> seen;
  for (int* item = List.First(); item != nullptr; item = List.Next()) seen.push_back(*item);
  EXPECT_EQ(seen, (std::vector<int>{10, 11, 12, 13})) << "a new walk includes it";
}

TEST_F(MlistTest, ClearEndsAWalkAndLeavesTheItems) {
  AddItems(3);
  List.First();
  List.Clear();
  EXPECT_EQ(List.Next(), nullptr);
  EXPECT_EQ(List.First(), nullptr);
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.Index(), -1);
  EXPECT_EQ(List.CurrentItem(), nullptr);
  // Clear deleted only the nodes; the ints they pointed at are untouched.
  EXPECT_EQ(Items[0], 10);

  List.Add(&Items[3]);  // usable again, as after construction
  // Clear reset Position to -1, so the first Add gives 0 again.
  EXPECT_EQ(List.Index(), 0);
  EXPECT_EQ(List.First(), &Items[3]);
}

}  // namespace
