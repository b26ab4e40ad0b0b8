// Flex-panel test helpers: trees built from JSON descriptions, boxes read
// back in pre-order, and cleanup that deletes every node a test made so the
// node table holds no live node of one test when the next one starts.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/data/Json.h"
#include "engine/room/flex/FlexPanel.h"
#include "engine/value/ObjectBase.h"

// A tree made from a JSON description (null when the text does not parse).
inline CFlexNode* FlexTree(const char* json) {
  RValue description;
  description.flags = 0;
  RValue_InitUndefined(&description);
  if (!Json_Parse(&description, json)) return nullptr;
  CFlexNode* node = FlexPanel_CreateNode();
  FlexPanel_ApplyStruct(node, &description);
  RValue_Free(&description);
  return node;
}

// left, top, width, height of every node, the node first, then its children.
using FlexBoxes = std::vector<std::array<float, 4>>;
inline FlexBoxes FlexBoxesOf(const CFlexNode* root) {
  FlexBoxes out;
  std::vector<const CFlexNode*> stack{root};
  while (!stack.empty()) {
    const CFlexNode* n = stack.back();
    stack.pop_back();
    out.push_back({n->layout.left, n->layout.top, n->layout.width, n->layout.height});
    for (size_t i = n->children.size(); i-- > 0;) stack.push_back(n->children[i]);
  }
  return out;
}

// Deletes, at the end of each test, every node still alive from those made during it.
class FlexTest : public ::testing::Test {
 protected:
  void SetUp() override { m_firstId = FlexNode_Table.nextId; }
  void TearDown() override {
    for (int32_t id = m_firstId; id < FlexNode_Table.nextId; ++id) {
      if (CFlexNode* n = FlexPanel_NodeById(id)) {
        while (n->parent) n = n->parent;
        FlexPanel_DeleteNode(n, true);
      }
    }
  }
  int32_t m_firstId = 0;
};
