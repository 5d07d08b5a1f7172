#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/CardKinds.h"

TEST(CardKindsTest, EveryRowBuildsACardOfItsOwnKind) {
  std::set<int> seen;
  for (const CardKind& kind : CardKinds()) {
    SCOPED_TRACE(kind.pszName);
    EXPECT_TRUE(seen.insert(kind.nType).second) << "one row per kind";
    EXPECT_NE(kind.nType, CARD_EMPTY);
    EXPECT_EQ(FindCardKind(kind.nType), &kind);
    std::unique_ptr<CCard> card(CreateCardOfType(kind.nType));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetType(), kind.nType);
    EXPECT_EQ(card->GetMode(), 0);
  }
  EXPECT_EQ(FindCardKind(CARD_EMPTY), nullptr);
}
